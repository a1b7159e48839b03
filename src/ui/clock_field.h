// The clock's place on the screen: its field at the end of the first row, and whether
// the COMMANDER layout shows it. The editor and the viewer hide it there while they
// run (set_commander_clock_visible(false) on entry, true when they end); the clock
// itself lives in shell/clock_service.
#pragma once

#include <string_view>

namespace vx {

void set_commander_clock_visible(bool visible);
bool commander_clock_visible();

// Writes `text` right-aligned into the last `width` cells of the first row, in the menu
// bar's colour, padded with blanks on the left; flushed unless an update hold is on.
void draw_clock_field(std::string_view text, int width);

}  // namespace vx
