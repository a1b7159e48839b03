// Placement of the main screen's bars and windows, and the zone table that follows it.
// Everything here is computed from the input alone, so a resize just calls it again.
#include "shell/screen_geometry.h"

#include <algorithm>
#include <array>
#include <string>

#include "platform/key_code.h"
#include "shell/user_keys.h"

namespace vx {
namespace {

constexpr int kMinColumns = 80, kMinRows = 24;
constexpr int kInfoColumnWidth = 15;   // 12 counter cells, a blank and the frame
constexpr int kSingleListMargin = 5;   // single list: list cells end 4 before the frame
constexpr int kCounterRows = 5;        // separator, three label rows, the frame row
constexpr int kDriveBarCells = 52;     // "?" and A..Z at every second column up to 51

// --- helpers --------------------------------------------------------------------------

bool present(const Rect& r) { return r.w > 0; }

// The rows inside a frame.
Rect interior(const Rect& r) { return {r.x + 1, r.y + 1, r.w - 2, r.h - 2}; }

bool is_commander(const GeometryInput& in) { return in.key_layout == KeyLayout::Commander; }

GeometryInput normalised(GeometryInput in) {
    in.columns = std::max(in.columns, kMinColumns);
    in.rows = std::max(in.rows, kMinRows);
    if (in.display_layout > kLayoutTwoLists) in.display_layout = kLayoutTwoLists;
    return in;
}

// --- placement ------------------------------------------------------------------------

// The OS text ends one cell before the right edge and keeps clear of the drive bar.
Rect os_text_rect(const GeometryInput& in) {
    const int length = std::min(in.os_text_length, in.columns - kDriveBarCells - 1);
    if (length <= 0) return {};
    return {in.columns - length - 1, 1, length + 1, 1};
}

// Bars of the first two rows; returns the first row left for the panels.
int place_top(ScreenGeometry& g, const GeometryInput& in) {
    if (in.key_layout == KeyLayout::Vormix) g.background = {0, 0, in.columns, in.rows};
    if (is_commander(in)) {
        if (!in.commander_menu_bar) return 0;
        g.menu_bar = {0, 0, in.columns, 1};
        return 1;
    }
    g.menu_bar = {0, 0, in.columns, 1};
    g.drive_bar = {0, 1, kDriveBarCells, 1};
    g.os_text = os_text_rect(in);
    return 2;
}

// Key bars and the command window at the bottom; returns the row below the panels.
int place_bottom(ScreenGeometry& g, const GeometryInput& in) {
    const int cols = in.columns, rows = in.rows;
    if (is_commander(in)) {
        // The command input line is always there, right above the one-row key bar.
        g.key_bar = {0, rows - 1, cols, 1};
        g.command_line = {0, rows - 2, cols, 1};
        g.command_window = in.command_window ? Rect{0, rows - 4, cols, 3} : g.command_line;
        return g.command_window.y;
    }
    g.key_bar = {0, rows - 2, cols, 2};
    if (in.user_function_keys) g.user_fkey_bar = g.key_bar;
    if (!in.command_window) return g.key_bar.y;
    g.command_window = {0, rows - 4, cols, 2};
    g.command_line = {0, rows - 3, cols, 1};
    return g.command_window.y;
}

// A panel window with its counter block (when the counters are not in the information
// column) and the list area above it.
void place_panel(const Rect& window, bool bottom_counters, int list_width, Rect& list,
                 Rect& counters) {
    list = {window.x + 1, window.y + 1, list_width, window.h - 2};
    if (!bottom_counters) return;
    counters = {window.x, window.y + window.h - kCounterRows, window.w, kCounterRows};
    list.h = counters.y - list.y;
}

void place_panels(ScreenGeometry& g, const GeometryInput& in, int top, int bottom) {
    const int cols = in.columns, h = bottom - top;
    switch (in.display_layout) {
    case kLayoutSingle: {
        // The information column keeps its width; a wider screen widens the list.
        const int w = cols - kInfoColumnWidth;
        g.panel1 = {0, top, w, h};
        g.info_column = {w, top, kInfoColumnWidth, h};
        place_panel(g.panel1, is_commander(in), w - kSingleListMargin, g.list1, g.counters1);
        return;
    }
    case kLayoutBesideTree:
    case kLayoutArbor: {
        // 50 of 80 columns for the list: three short columns of 16 cells fit.
        const int w = cols * 5 / 8;
        g.panel1 = {0, top, w, h};
        g.tree = {w, top, cols - w, h};
        g.tree_list = interior(g.tree);
        place_panel(g.panel1, true, w - 2, g.list1, g.counters1);
        return;
    }
    default: {
        const int w = cols / 2;
        g.panel1 = {0, top, w, h};
        g.panel2 = {w, top, cols - w, h};
        place_panel(g.panel1, true, w - 2, g.list1, g.counters1);
        place_panel(g.panel2, true, cols - w - 2, g.list2, g.counters2);
        return;
    }
    }
}

void place_overlays(ScreenGeometry& g, const GeometryInput& in) {
    if (in.tree_key_bar && is_tree_layout(in.display_layout))
        g.tree_key_bar = {0, in.rows - 2, in.columns, 2};
}

// --- zones ----------------------------------------------------------------------------

MouseZone zone(int x1, int y1, int x2, int y2, KeyCode left, KeyCode right = KeyCode()) {
    return MouseZone::cells(x1, y1, x2, y2, left, right);
}

struct TitleZone {
    int x1, x2;
    char letter;
};
// The titles " ^Window", " ^File", " Di^rectory", " ^Special ", " Se^tup" as the bar
// lays them out; the COMMANDER bar starts with the same five.
constexpr std::array<TitleZone, 5> kMenuTitles{
    {{2, 7, 'w'}, {10, 13, 'f'}, {16, 24, 'r'}, {27, 33, 's'}, {37, 41, 't'}}};

void add_menu_zones(std::vector<MouseZone>& out, const ScreenGeometry& g) {
    if (!present(g.menu_bar)) return;
    const int y = g.menu_bar.y;
    out.push_back(zone(0, y, 1, y, keys::Esc, keys::Esc));
    for (const TitleZone& t : kMenuTitles) out.push_back(zone(t.x1, y, t.x2, y, keys::Alt(t.letter)));
}

void add_drive_zones(std::vector<MouseZone>& out, const ScreenGeometry& g) {
    if (!present(g.drive_bar)) return;
    const int y = g.drive_bar.y;
    out.push_back(zone(0, y, 0, y, KeyCode('?'), keys::Backspace));
    for (char letter = 'a'; letter <= 'z'; ++letter) {
        const int x = 1 + 2 * (letter - 'a');
        out.push_back(zone(x, y, x, y, keys::Ctrl(letter)));
    }
}

// The fields of a one-row COMMANDER bar: each starts at its "^n" and runs up to the next.
std::vector<std::pair<int, int>> hotkey_fields(std::string_view bar) {
    std::vector<std::pair<int, int>> fields;
    int column = 0;
    bool after_hotkey = false;
    for (std::size_t i = 0; i < bar.size(); ++i, ++column) {
        const bool hotkey = bar[i] == '^' && i + 1 < bar.size();
        if (hotkey) {
            ++i;  // the caret takes no cell; "^1^0" is one field
            if (!after_hotkey) {
                if (!fields.empty()) fields.back().second = column - 1;
                fields.emplace_back(column, column);
            }
        }
        after_hotkey = hotkey;
    }
    if (!fields.empty()) fields.back().second = column - 1;
    return fields;
}

constexpr std::string_view kCommanderTreeBar =
    " ^1Help   ^2       ^3Read  ^4Search^5Expand^6Collaps ^7MkDir  ^8Delete  ^9PullDn  ^1^0    ";

// Fields that run past the screen's edge are cut there, like the bar's text.
void add_commander_bar_zones(std::vector<MouseZone>& out, std::string_view bar, int y,
                             int columns) {
    int n = 1;
    for (const auto& [x1, x2] : hotkey_fields(bar)) {
        const KeyCode key = keys::F(n++);
        if (x1 < columns) out.push_back(zone(x1, y, std::min(x2, columns - 1), y, key));
    }
}

constexpr std::array<int, 7> kUserKeyColumns{18, 27, 36, 45, 54, 63, 72};
constexpr int kUserKeyCells = 8;

void add_user_key_zones(std::vector<MouseZone>& out, const Rect& bar) {
    for (std::size_t i = 0; i < kUserKeyColumns.size(); ++i) {
        const KeyCode key = i + 1 < kUserKeyColumns.size() ? keys::F(5 + static_cast<int>(i))
                                                           : keys::Ins;
        const int x = kUserKeyColumns[i];
        out.push_back(zone(x, bar.y, x + kUserKeyCells - 1, bar.y + bar.h - 1, key));
    }
}

void add_key_bar_zones(std::vector<MouseZone>& out, const ScreenGeometry& g,
                       const GeometryInput& in) {
    const int bottom = g.rows;
    for (const KeyBarField& f : key_bar_fields()) {
        MouseZone z = zone(f.x1, bottom - f.row, f.x2, bottom - f.row, KeyCode(f.left_key),
                           KeyCode(f.right_key));
        // With the command window on, letters are typed into it: the letter row is off.
        z.switchedOff = f.row == 1 && in.command_window;
        out.push_back(z);
    }
}

void add_bottom_zones(std::vector<MouseZone>& out, const ScreenGeometry& g,
                      const GeometryInput& in) {
    if (is_commander(in)) {
        const std::string bar = present(g.tree_key_bar) ? std::string(kCommanderTreeBar)
                                : in.user_function_keys ? commander_key_bar_with({})
                                                        : std::string(kCommanderKeyBar);
        add_commander_bar_zones(out, bar, g.rows - 1, g.columns);
        return;
    }
    // The tree's own bar covers the key bar; its texts carry no zones.
    if (present(g.tree_key_bar)) return;
    if (present(g.user_fkey_bar)) add_user_key_zones(out, g.user_fkey_bar);
    else add_key_bar_zones(out, g, in);
}

// Paging zones in the right frame column beside the list rows, and for a file panel
// Left and Right at both ends of its last list row.
void add_frame_zones(std::vector<MouseZone>& out, const Rect& window, const Rect& list,
                     bool file_panel) {
    if (!present(window) || list.h <= 0) return;
    const int x = window.x + window.w - 1, top = list.y, last = list.y + list.h - 1;
    out.push_back(zone(x, top, x, top, keys::PgUp, keys::Up));
    if (list.h >= 4) {
        out.push_back(zone(x, top + 1, x, top + 1, keys::Home));
        out.push_back(zone(x, last - 1, x, last - 1, keys::End));
    }
    if (last != top) out.push_back(zone(x, last, x, last, keys::PgDn, keys::Down));
    if (!file_panel) return;
    out.push_back(zone(window.x + 1, last, window.x + 1, last, keys::Left));
    out.push_back(zone(x - 1, last, x - 1, last, keys::Right));
}

void add_list_zone(std::vector<MouseZone>& out, const Rect& list) {
    if (!present(list) || list.h <= 0) return;
    out.push_back(zone(list.x, list.y, list.x + list.w - 1, list.y + list.h - 1,
                       KeyCode(kListClickKey), KeyCode(kListSelectKey)));
}

}  // namespace

ScreenGeometry compute_geometry(const GeometryInput& raw) {
    const GeometryInput in = normalised(raw);
    ScreenGeometry g;
    g.columns = in.columns;
    g.rows = in.rows;
    int top = place_top(g, in);
    const int bottom = place_bottom(g, in);
    if (is_commander(in) && in.half_height) {
        const int middle = in.rows / 2;
        g.upper_area = {0, top, in.columns, middle - top};
        top = middle;
    }
    place_panels(g, in, top, bottom);
    place_overlays(g, in);
    return g;
}

const std::vector<KeyBarField>& key_bar_fields() {
    using namespace keys;
    static const std::vector<KeyBarField> fields{
        {"^Att", 1, 1, 3, 'A', 0},
        {"^Cop", 1, 5, 7, 'C', Alt('c').value()},
        {"^Del", 1, 9, 11, 'D', Alt('d').value()},
        {"^Ed", 1, 13, 14, 'E', Alt('e').value()},
        {"^Fed", 1, 16, 18, 'F', Alt('f').value()},
        {"^Go", 1, 20, 21, 'G', 0},
        {"f^Ind", 1, 23, 26, 'I', Alt('i').value()},
        {"^Move", 1, 28, 31, 'M', Alt('m').value()},
        {"^Inv", 1, 33, 35, 'N', 0},
        {"c^Om", 1, 37, 39, 'o', 0},
        {"^Qck", 1, 41, 43, 'q', 0},
        {"^Ren", 1, 45, 47, 'r', 0},
        {"^Sel", 1, 49, 51, 's', 0},
        {"^Tree", 1, 53, 56, 't', 0},
        {"^Unsel", 1, 58, 62, 'u', 0},
        {"^View", 1, 64, 67, 'v', Alt('v').value()},
        {"^Word", 1, 69, 72, 'w', 0},
        {"e^xe", 1, 74, 76, 'x', Alt('x').value()},
        {"F1=HELP", 2, 1, 8, F(1).value(), 0},
        {"ESC=End", 2, 10, 20, Esc.value(), 0},
        {"*", 2, 29, 29, '*', 0},
        {"Space", 2, 31, 35, Space.value(), 0},
        {"SH_F3", 2, 37, 41, ShiftF(3).value(), 0},
        {"Mas^k", 2, 44, 47, 'k', 0},
        {"#", 2, 57, 57, '#', 0},
        {".", 2, 59, 59, '.', 0},
        {"CTR^L", 2, 61, 65, 'L', 0},
        {"INSERT", 2, 72, 79, Ins.value(), 0},
        {"^Print", 2, 52, 57, 'p', 0},  // after "#": column 57 gives "#"
    };
    return fields;
}

std::vector<MouseZone> main_screen_zones(const ScreenGeometry& g, const GeometryInput& in) {
    std::vector<MouseZone> out;
    add_menu_zones(out, g);
    add_drive_zones(out, g);
    add_bottom_zones(out, g, in);
    // The small frame zones come before the list areas so that they win where they meet.
    add_frame_zones(out, g.panel1, g.list1, true);
    add_frame_zones(out, g.panel2, g.list2, true);
    add_frame_zones(out, g.tree, g.tree_list, false);
    add_list_zone(out, g.list1);
    add_list_zone(out, g.tree_list);
    add_list_zone(out, g.list2);
    out.push_back(MouseZone::end());
    return out;
}

}  // namespace vx
