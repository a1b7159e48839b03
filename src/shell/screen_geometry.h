// The main screen's geometry: one pure function places every bar and window for a screen
// size and the loop's switches, and the main screen's mouse zones are derived from it.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "panels/panel.h"
#include "platform/mouse_zone.h"
#include "platform/screen_image.h"
#include "shell/start_options.h"

namespace vx {

// What the placement depends on. Sizes below 80 x 24 are placed as 80 x 24 (the screen
// then shows the "larger window" line instead of the panels).
struct GeometryInput {
    int columns = 80;
    int rows = 25;
    std::uint32_t display_layout = kLayoutTwoLists;  // kLayoutSingle .. kLayoutTwoLists
    KeyLayout key_layout = KeyLayout::Vormix;
    bool command_window = false;
    bool half_height = false;         // COMMANDER only: panels in the lower half
    bool commander_menu_bar = false;  // COMMANDER only: preference 13 on, user screen hidden
    bool user_function_keys = false;  // a user function-key set is active
    bool tree_key_bar = false;        // the tree beside the list shows its key bar
    int os_text_length = 0;           // cells of the OS text in the second row; 0 = none
};

// Rectangles in 0-based cells; an absent one has w == 0. Windows include their frames.
struct ScreenGeometry {
    int columns = 0, rows = 0;

    Rect background;      // VORMIX key layout: full-screen backdrop under everything
    Rect menu_bar;        // row 0
    Rect drive_bar;       // row 1, columns 0-51 (VORMIX and ARBOR key layouts)
    Rect os_text;         // right end of row 1 (VORMIX and ARBOR key layouts)
    Rect upper_area;      // half-height mode: the rows above the panels (user screen)

    Rect panel1, panel2;      // panel windows; panel2 only with two lists
    Rect list1, list2;        // their list areas (the rows entries are drawn in)
    Rect counters1, counters2;  // counter block at the bottom of a panel window: its
                                // separator, three label rows and the frame row
    Rect tree, tree_list;     // tree window beside the list (layouts 1 and 2) and its rows
    Rect info_column;         // information column beside the single list

    Rect command_window;  // switched on, or the COMMANDER input line; holds command_line
    Rect command_line;    // the row the command is typed in
    Rect key_bar;         // bottom bars: two rows (VORMIX, ARBOR) or one (COMMANDER)
    Rect user_fkey_bar;   // bar of the active user function-key set, over the key bar
    Rect tree_key_bar;    // the tree's key bar, over the bottom two rows
};

ScreenGeometry compute_geometry(const GeometryInput& in);

// One zone of the two-row key bar of the VORMIX and ARBOR key layouts, in the columns of
// the 80-column bar; `row` counts from the bottom (1 = last row). In the VORMIX layout the
// label of the command-window key of the same name stands over the zone.
struct KeyBarField {
    std::string_view label;
    int row;
    int x1, x2;
    std::uint32_t left_key, right_key;
};
const std::vector<KeyBarField>& key_bar_fields();

// The main screen's zone table, ending with a terminator. Rows are absolute: a resize
// recomputes the geometry and installs a new table. Zones of the letter row of the key
// bar are switched off while the command window is on.
std::vector<MouseZone> main_screen_zones(const ScreenGeometry& g, const GeometryInput& in);

// Zone keys of the list areas: left button moves the cursor, right button selects.
inline constexpr std::uint32_t kListClickKey = kClickKey;
inline constexpr std::uint32_t kListSelectKey = kRightClickKey;

}  // namespace vx
