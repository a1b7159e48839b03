// The clock's field and its visibility in the COMMANDER layout.
#include "ui/clock_field.h"

#include <mutex>
#include <string>

#include "platform/screen.h"
#include "text/width.h"
#include "ui/colors.h"

namespace vx {

namespace {

// Starts true, so the COMMANDER layout shows the clock until something hides it.
bool g_commander_visible = true;

}  // namespace

void set_commander_clock_visible(bool visible) {
    g_commander_visible = visible;
}

bool commander_clock_visible() {
    return g_commander_visible;
}

void draw_clock_field(std::string_view text, int width) {
    Screen& s = screen();
    std::lock_guard lock(s.output_lock());
    // The field's first column: on 80 columns a width of 8 starts it at column 72; a width above
    // the screen's, or of zero or less, draws nothing.
    const int x = s.columns() - width;
    if (x < 0 || width <= 0) return;
    std::string field(text);
    const int cells = text::display_width(field);
    // Pads by display cells, not bytes; a text already as wide as the field is written unpadded.
    if (cells < width) field.insert(0, static_cast<std::size_t>(width - cells), ' ');
    s.image().put_text(x, 0, field, colour(ColorRole::Pulldown));
    if (s.hold() == 0) s.flush_run(x, 0, width);
}

}  // namespace vx
