// Drawing a panel: one entry line in the short, full or long form, the columns of a
// list, the counter blocks that go with it, and byte counts shortened to a few cells.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "panels/panel.h"
#include "panels/selection.h"

namespace vx {

struct Window;

// The key layouts the drawing depends on (the setup's keyLayout value).
enum : int {  // the key layouts, as the setup stores them
    kKeyLayoutVormix = 0,
    kKeyLayoutCommander = 1,
    kKeyLayoutArbor = 2,
};

// What drawing needs from the settings and the main loop, passed in by the caller so
// that the same panel can be drawn for the main loop and for dialogs alike.
struct ViewOptions {
    int key_layout = kKeyLayoutVormix;
    bool wide_screen = false;        // the screen has more than 80 columns
    int loop_depth = 1;              // how many file loops run, shown as "[n]"
    bool wake_up_redraw = false;     // the automatic re-read redraws: no path line
    DirectoryPathFn directory_path;  // the directory of a recursive find list's entry
};

// Makes a window (the current one when null) current and holds screen updates for one
// drawing operation; then the previous window is current again and, unless an outer
// hold is still on, the drawn window goes out in one flush.
class WindowDrawScope {
public:
    explicit WindowDrawScope(Window* w);
    ~WindowDrawScope();
    WindowDrawScope(const WindowDrawScope&) = delete;
    WindowDrawScope& operator=(const WindowDrawScope&) = delete;
    Window* window() const { return window_; }

private:
    Window* previous_;
    Window* window_;
    bool holding_ = false;
};

// The display form bits of a panel (exactly one is set; Short when none is).
std::uint32_t display_form(const Panel& panel);

// The column width of a panel in a window `window_width` cells wide.
int column_width(const Panel& panel, int window_width, const ViewOptions& options);
// How many columns of width cw fit when the first starts at 1 and the right limit is
// `right_limit` (a further column only when it fits whole).
int visible_columns(int column_width, int right_limit);

// Draws one entry line at (x, y) of the panel's window (the current window when the
// panel has none) in the panel's form; `cursor` draws the cursor bar and mark.
void draw_entry(const Panel& panel, const EntryNode& node, int x, int y, int cw,
                std::uint8_t normal_colour, bool cursor, const ViewOptions& options);

// Fills the panel's window column by column from list position `first`, blanks what is
// left, and writes the cursor entry's path into the command window when one is given.
void draw_list(const Panel& panel, std::size_t first, int x, int y, int cw, int right_limit,
               int bottom_limit, Window* command_window, const ViewOptions& options);

// The whole list as the cursor fields place it: the top node found by stepping back from
// the cursor, the list from (1, 1), then the cursor bar. Uses panel.width, rows and
// column_width.
void draw_panel(const Panel& panel, Window* command_window, const ViewOptions& options);

// Which counter block goes with a panel: A an information column beside the list, B
// and C the last four rows of the panel window.
enum class CounterBlock { InfoColumn, Bottom, Commander };
CounterBlock counter_block(const Panel& panel, const ViewOptions& options);

// The labels of the counter block (drawn once per layout) and its values (after every
// change). The information column is drawn compact when it has fewer than 19 rows.
void draw_counter_labels(Window* window, const Panel& panel, const ViewOptions& options);
void draw_counters(Window* window, const EntryNode* cursor, const Panel& panel,
                   const ViewOptions& options);

// Byte counts in at most about `width` cells: dots between groups of three digits, or,
// when that does not fit, kB, MB or GB with one decimal ("12.3 MB"). format_size counts
// MB from 1,024,000 on, format_count from 1,000,000.
std::string format_count(std::uint64_t value, int width);
std::string format_size(double value, int width);

// Pieces of an entry line, shared with the list export.
// The one-character compare marker (blank for none) and the four-cell marker text.
char32_t marker_char(std::uint32_t marks);
std::string marker_text(std::uint32_t marks);
// "HSRA" with "." for each bit that is clear.
std::string attribute_letters(std::uint8_t attributes);
// The name as shown: upper case (a-z only) when the panel's name_case is 0.
std::string shown_name(const Panel& panel, const std::string& name);
// The entry's full path: its directory (a find list's own, else the panel's) and name.
std::string entry_path(const Panel& panel, const EntryNode& node, const ViewOptions& options);
// Whether the line shows the full path instead of the name (a find list in Long form).
bool shows_full_path(const Panel& panel);
// Whether a directory still shows its directory mark (its size was not computed).
bool shows_directory_mark(const EntryNode& node);

// The entry's date and time column, in the form the clock setting "24 hours display"
// asks for when it is drawn (see text/date_time.h; `wide` for the single list's export).
std::string entry_date_time(const FileEntry& entry, bool wide = false);

}  // namespace vx
