// Main screen geometry: every size, layout and bar combination keeps its windows apart
// and its zones inside them; exact rectangles and zone keys for the 80 x 25 screen.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "platform/key_code.h"
#include "shell/screen_geometry.h"

namespace vx {
namespace {

using Box = std::array<int, 4>;  // x, y, w, h: readable in failure messages
// Turns a Rect into a plain array so that a failed EXPECT_EQ prints all four numbers, x, y, width
// and height.
Box box(const Rect& r) { return {r.x, r.y, r.w, r.h}; }

// A zero width means the layout has no such window; the exact table below gives absent windows as
// {0, 0, 0, 0}.
bool present(const Rect& r) { return r.w > 0; }
// Right and bottom edges are exclusive, so touching the outer edge still counts. Example: list1
// {1, 3, 38, 15} against the interior {1, 3, 38, 19} of panel1 gives 1 + 38 = 39 <= 39 and 3 + 15
// = 18 <= 22.
bool inside(const Rect& inner, const Rect& outer) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
           inner.y + inner.h <= outer.y + outer.h;
}
// Half-open intervals, so windows that only touch do not overlap: panel1 {0, 2, 40, 21} and panel2
// {40, 2, 40, 21} fail 40 < 40.
bool overlap(const Rect& a, const Rect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}
// Zones hold inclusive corner cells, hence the +1. Example: x1 = 1, x2 = 38 gives a width of 38.
Rect zone_rect(const MouseZone& z) { return {z.x1, z.y1, z.x2 - z.x1 + 1, z.y2 - z.y1 + 1}; }
// Strips a one-cell frame on every side: panel1 {0, 2, 40, 21} becomes {1, 3, 38, 19}.
Rect interior(const Rect& r) { return {r.x + 1, r.y + 1, r.w - 2, r.h - 2}; }

// Label for SCOPED_TRACE that appends only the flags that are set, e.g. "80x25 layout 3 keys 0
// cmd".
std::string describe(const GeometryInput& in) {
    return std::to_string(in.columns) + "x" + std::to_string(in.rows) + " layout " +
           std::to_string(in.display_layout) + " keys " +
           std::to_string(static_cast<int>(in.key_layout)) + (in.command_window ? " cmd" : "") +
           (in.half_height ? " half" : "") + (in.commander_menu_bar ? " menu" : "") +
           (in.user_function_keys ? " ufk" : "") + (in.tree_key_bar ? " treebar" : "");
}

// Windows that sit side by side and must never share a cell. The background lies under
// all of them; the user function-key bar and the tree's key bar are opened over the
// bottom bars on purpose; list, counter and command-line areas lie inside their windows.
std::vector<std::pair<const char*, Rect>> tiles(const ScreenGeometry& g) {
    // The key bar is a tile, so in the row check below it alone owns the bottom rows, even where
    // an overlay is drawn over it.
    return {{"menu", g.menu_bar},       {"drives", g.drive_bar}, {"os", g.os_text},
            {"upper", g.upper_area},    {"panel1", g.panel1},    {"panel2", g.panel2},
            {"tree", g.tree},           {"info", g.info_column}, {"cmd", g.command_window},
            {"keys", g.key_bar}};
}

// Every size, display layout 0 to 3, key layout 0 to 2 and all 32 settings of the five flags: 4 *
// 4 * 3 * 32 = 1536 inputs.
std::vector<GeometryInput> all_inputs() {
    const std::vector<std::pair<int, int>> sizes{{80, 24}, {80, 25}, {132, 50}, {200, 60}};
    std::vector<GeometryInput> out;
    for (const auto& [cols, rows] : sizes)
        for (std::uint32_t layout = 0; layout <= 3; ++layout)
            for (int keys = 0; keys <= 2; ++keys)
                for (int bits = 0; bits < 32; ++bits) {
                    GeometryInput in;
                    in.columns = cols;
                    in.rows = rows;
                    in.display_layout = layout;
                    in.key_layout = static_cast<KeyLayout>(keys);
                    // One bit per flag; bits = 5, for instance, sets command_window and
                    // commander_menu_bar and clears the rest.
                    in.command_window = bits & 1;
                    in.half_height = bits & 2;
                    in.commander_menu_bar = bits & 4;
                    in.user_function_keys = bits & 8;
                    in.tree_key_bar = bits & 16;
                    // The same OS text length for every input, so the drive bar and OS text widths
                    // vary only with the screen size.
                    in.os_text_length = 20;
                    out.push_back(in);
                }
    return out;
}

// Which windows exist for each input. Example: Commander without the menu-bar flag has no menu
// bar, no drive bar and no OS text, always has a command window, and has a one-row key bar.
void check_presence(const ScreenGeometry& g, const GeometryInput& in) {
    const bool commander = in.key_layout == KeyLayout::Commander;
    // Layouts 1 and 2 show the tree, 3 shows a second panel and 0 shows the information column.
    const bool tree_layout = in.display_layout == 1 || in.display_layout == 2;
    EXPECT_EQ(present(g.background), in.key_layout == KeyLayout::Vormix);
    EXPECT_EQ(present(g.menu_bar), !commander || in.commander_menu_bar);
    EXPECT_EQ(present(g.drive_bar), !commander);
    EXPECT_EQ(present(g.os_text), !commander);
    EXPECT_EQ(present(g.upper_area), commander && in.half_height);
    EXPECT_EQ(present(g.panel2), in.display_layout == 3);
    EXPECT_EQ(present(g.tree), tree_layout);
    EXPECT_EQ(present(g.info_column), in.display_layout == 0);
    EXPECT_EQ(present(g.command_window), commander || in.command_window);
    EXPECT_EQ(present(g.user_fkey_bar), !commander && in.user_function_keys);
    EXPECT_EQ(present(g.tree_key_bar), tree_layout && in.tree_key_bar);
    // Checked by height rather than presence: every input has a key bar, with two rows in the
    // non-Commander layouts.
    EXPECT_EQ(g.key_bar.h, commander ? 1 : 2);
}

// Rectangle rules shared by every input: tiles on screen and disjoint, each row owned once, the
// panel band filled, areas nested and overlays placed.
void check_rectangles(const ScreenGeometry& g) {
    const Rect screen{0, 0, g.columns, g.rows};
    const auto t = tiles(g);
    // Pairs start at j = i + 1, so each pair of tiles is tested once.
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (!present(t[i].second)) continue;
        EXPECT_TRUE(inside(t[i].second, screen)) << t[i].first;
        for (std::size_t j = i + 1; j < t.size(); ++j)
            EXPECT_FALSE(overlap(t[i].second, t[j].second)) << t[i].first << " / " << t[j].first;
    }
    // Every row belongs to exactly one tile: nothing is left uncovered at the left edge.
    for (int y = 0; y < g.rows; ++y) {
        // Probes the single cell at column 0 of row y and counts the present tiles that cover it.
        int owners = 0;
        for (const auto& [name, r] : t) owners += present(r) && inside({0, y, 1, 1}, r);
        EXPECT_EQ(owners, 1) << "row " << y;
    }
    // The panel band's windows share their rows and fill the width in order.
    int x = 0;
    // Absent windows are skipped, and each present one must start where the previous one ended.
    // Example: layout 0 at 80 columns has panel1 at 0 with width 65, then the information column
    // at 65 with width 15, so x ends at 80.
    for (const Rect& r : {g.panel1, g.tree, g.panel2, g.info_column}) {
        if (!present(r)) continue;
        EXPECT_EQ(r.x, x);
        // Only y and h are compared, so x and w are zeroed on both sides.
        EXPECT_EQ(box({0, r.y, 0, r.h}), box({0, g.panel1.y, 0, g.panel1.h}));
        x += r.w;
    }
    EXPECT_EQ(x, g.columns);
    // Areas inside their windows, lists apart from the counters.
    const std::pair<Rect, Rect> nested[] = {
        {g.list1, interior(g.panel1)}, {g.list2, interior(g.panel2)},
        {g.tree_list, interior(g.tree)}, {g.counters1, g.panel1}, {g.counters2, g.panel2},
        {g.command_line, g.command_window}};
    // Absent areas are skipped, such as counters1 in layout 0, which the exact table gives as {0,
    // 0, 0, 0}.
    for (const auto& [in, out] : nested) {
        if (!present(in)) continue;
        EXPECT_TRUE(inside(in, out)) << ::testing::PrintToString(box(in));
    }
    // The first list has at least one row in every combination, even with half height and a
    // command window.
    EXPECT_GT(g.list1.h, 0);
    EXPECT_FALSE(overlap(g.list1, g.counters1));
    EXPECT_FALSE(overlap(g.list2, g.counters2));
    // The overlays take the bottom two rows.
    for (const Rect& r : {g.user_fkey_bar, g.tree_key_bar}) {
        if (!present(r)) continue;
        // An overlay covers exactly the bottom two rows at full width, the same cells as the
        // two-row key bar it is drawn over.
        EXPECT_EQ(box(r), box({0, g.rows - 2, g.columns, 2}));
    }
}

// Keys of the scroll zones that must sit on a panel's or the tree's right frame column.
bool is_frame_key(std::uint32_t k) {
    return k == keys::PgUp.value() || k == keys::Home.value() || k == keys::End.value() ||
           k == keys::PgDn.value();
}

// Zone rules: a closing terminator, every other zone inside a window, frame zones on a frame, no
// shared cells, and list zones matching the list areas.
void check_zones(const ScreenGeometry& g, const std::vector<MouseZone>& zones) {
    ASSERT_FALSE(zones.empty());
    // The loops stop at i + 1 < size, so the terminator itself is never checked as a zone.
    EXPECT_TRUE(zones.back().terminator);
    const Rect owners[] = {g.menu_bar, g.drive_bar, g.key_bar, g.user_fkey_bar,
                           g.tree_key_bar, g.panel1, g.panel2, g.tree};
    std::vector<Box> lists;
    for (std::size_t i = 0; i + 1 < zones.size(); ++i) {
        const MouseZone& z = zones[i];
        EXPECT_FALSE(z.stops_scan());
        const Rect r = zone_rect(z);
        // List zones are checked apart from the rest; their rectangles are collected in table
        // order and compared at the end.
        if (z.leftKey == kListClickKey) {
            EXPECT_EQ(z.rightKey, kListSelectKey);
            lists.push_back(box(r));
            continue;
        }
        bool owned = false;
        // Each other zone must lie fully inside at least one present window among the bars, panels
        // and tree.
        for (const Rect& o : owners) owned = owned || (present(o) && inside(r, o));
        EXPECT_TRUE(owned) << "zone " << i << " " << ::testing::PrintToString(box(r));
        // Example at 80 x 25, layout 3: panel1 ends at column 39, which is where the PgUp/Up and
        // Home zones sit in the click table below.
        if (is_frame_key(z.leftKey)) {
            const bool on_frame = z.x1 == g.panel1.x + g.panel1.w - 1 ||
                                  z.x1 == g.panel2.x + g.panel2.w - 1 ||
                                  z.x1 == g.tree.x + g.tree.w - 1;
            EXPECT_TRUE(on_frame) << "frame zone at column " << z.x1;
        }
        // Apart from the list areas only "#" and "^Print" share cells ("#" comes first).
        for (std::size_t j = i + 1; j + 1 < zones.size(); ++j) {
            const MouseZone& o = zones[j];
            // Zones that are switched off may overlap anything, so they are left out of the
            // pairwise check.
            if (o.leftKey == kListClickKey || z.switchedOff || o.switchedOff) continue;
            // Only the ordered pair "#" then "p" is excused, so with the order reversed the
            // overlap would fail.
            if (z.leftKey == '#' && o.leftKey == 'p') continue;
            EXPECT_FALSE(overlap(r, zone_rect(o))) << "zones " << i << " and " << j;
        }
    }
    // List zones must appear in panel1, tree, panel2 order, with the same rectangles as the list
    // areas.
    std::vector<Box> expected;
    for (const Rect& r : {g.list1, g.tree_list, g.list2})
        if (present(r)) expected.push_back(box(r));
    EXPECT_EQ(lists, expected);
}

// Applies all three checkers to each of the 1536 inputs, tagged by describe().
TEST(GeometryTable, EveryCombinationKeepsWindowsApartAndZonesInside) {
    for (const GeometryInput& in : all_inputs()) {
        SCOPED_TRACE(describe(in));
        const ScreenGeometry g = compute_geometry(in);
        check_presence(g, in);
        check_rectangles(g);
        check_zones(g, main_screen_zones(g, in));
    }
}

// The list-area columns of the zone table: fixed at 80 columns; wider, the two lists
// split evenly and the single list keeps its information column.
TEST(GeometryTable, ListColumnsAt80AndWider) {
    // One row per display layout, in order 0 to 3, so rows[in.display_layout] picks the row for an
    // input.
    struct Row {
        std::uint32_t layout;
        std::vector<std::pair<int, int>> columns;  // first and last column of each list area
    };
    const Row rows[] = {{0, {{1, 60}}}, {1, {{1, 48}, {51, 78}}}, {2, {{1, 48}, {51, 78}}},
                        {3, {{1, 38}, {41, 78}}}};
    for (const GeometryInput& in : all_inputs()) {
        SCOPED_TRACE(describe(in));
        const ScreenGeometry g = compute_geometry(in);
        // At 80 columns the list columns are the same for every key layout and flag. Example:
        // layout 3's {1, 38} is list1 at x = 1, w = 38, so x2 = 1 + 38 - 1.
        if (in.columns == 80) {
            std::vector<std::pair<int, int>> seen;
            for (const MouseZone& z : main_screen_zones(g, in))
                if (z.leftKey == kListClickKey) seen.emplace_back(z.x1, z.x2);
            EXPECT_EQ(seen, rows[in.display_layout].columns);
        } else if (in.display_layout == 3) {
            // Wider screens split the two panels to within one column, and list2 ends one column
            // short of the edge, leaving its right frame.
            EXPECT_LE(std::abs(g.panel1.w - g.panel2.w), 1);
            EXPECT_EQ(g.list2.x + g.list2.w, in.columns - 1);
        } else if (in.display_layout == 0) {
            // Example at 80 columns: panel1 is 65 wide and list1 60, as the exact table shows, and
            // the information column takes the last 15 columns.
            EXPECT_EQ(box(g.info_column), box({in.columns - 15, g.panel1.y, 15, g.panel1.h}));
            EXPECT_EQ(g.list1.w, g.panel1.w - 5);
        }
    }
}

TEST(GeometryTable, ExactRectanglesAt80x25) {
    // Columns and rows stay at GeometryInput's defaults; the key bar at {0, 23, 80, 2} below shows
    // they give 80 x 25.
    auto input = [](std::uint32_t layout, KeyLayout keys, bool cmd, bool half, bool menu) {
        GeometryInput in;
        in.display_layout = layout;
        in.key_layout = keys;
        in.command_window = cmd;
        in.half_height = half;
        in.commander_menu_bar = menu;
        in.os_text_length = 20;
        return in;
    };
    using G = ScreenGeometry;
    struct Row {
        GeometryInput in;
        // Member pointers let each row name only the fields it checks; an expected {0, 0, 0, 0}
        // asserts the window is absent.
        std::vector<std::pair<Rect G::*, Box>> expected;
    };
    // Example trace: Vormix with the command window shrinks panel1 from 21 to 19 rows (2 to 20),
    // puts the command window on rows 21 and 22 with its line on 22, and keeps the key bar on 23
    // and 24. Commander with half height takes row 0 for the menu, rows 1 to 11 for the upper
    // area, 12 to 20 for the panel, 21 to 23 for the command window and 24 for the key bar.
    const Row rows[] = {
        {input(3, KeyLayout::Vormix, false, false, false),
         {{&G::drive_bar, {0, 1, 52, 1}}, {&G::os_text, {59, 1, 21, 1}},
          {&G::panel1, {0, 2, 40, 21}}, {&G::panel2, {40, 2, 40, 21}},
          {&G::list1, {1, 3, 38, 15}}, {&G::counters2, {40, 18, 40, 5}},
          {&G::key_bar, {0, 23, 80, 2}}, {&G::command_window, {0, 0, 0, 0}}}},
        {input(3, KeyLayout::Vormix, true, false, false),
         {{&G::panel1, {0, 2, 40, 19}}, {&G::command_window, {0, 21, 80, 2}},
          {&G::command_line, {0, 22, 80, 1}}, {&G::key_bar, {0, 23, 80, 2}}}},
        {input(0, KeyLayout::Vormix, false, false, false),
         {{&G::panel1, {0, 2, 65, 21}}, {&G::info_column, {65, 2, 15, 21}},
          {&G::list1, {1, 3, 60, 19}}, {&G::counters1, {0, 0, 0, 0}}}},
        {input(2, KeyLayout::Arbor, false, false, false),
         {{&G::background, {0, 0, 0, 0}}, {&G::panel1, {0, 2, 50, 21}},
          {&G::tree, {50, 2, 30, 21}}, {&G::tree_list, {51, 3, 28, 19}}}},
        {input(0, KeyLayout::Commander, true, true, true),
         {{&G::menu_bar, {0, 0, 80, 1}}, {&G::upper_area, {0, 1, 80, 11}},
          {&G::panel1, {0, 12, 65, 9}}, {&G::list1, {1, 13, 60, 3}},
          {&G::counters1, {0, 16, 65, 5}}, {&G::command_window, {0, 21, 80, 3}},
          {&G::command_line, {0, 23, 80, 1}}, {&G::key_bar, {0, 24, 80, 1}}}},
        {input(3, KeyLayout::Commander, false, false, false),
         {{&G::menu_bar, {0, 0, 0, 0}}, {&G::panel1, {0, 0, 40, 23}},
          {&G::command_window, {0, 23, 80, 1}}, {&G::key_bar, {0, 24, 80, 1}}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(describe(row.in));
        const ScreenGeometry g = compute_geometry(row.in);
        for (const auto& [field, want] : row.expected) EXPECT_EQ(box(g.*field), want);
    }
}

// Looks up single clicks through an installed zone table and checks the left and right keys,
// including cells that have no zone.
TEST(GeometryZones, ClicksAt80x25GiveTheTableKeys) {
    using namespace keys;
    struct Row {
        std::uint32_t layout;
        KeyLayout keys;
        bool cmd, user_keys, tree_bar;
        int x, y;
        std::uint32_t left, right;  // 0, 0: no zone
    };
    // Short names for the list-area keys so that table rows stay on one line.
    const std::uint32_t list = kListClickKey, select = kListSelectKey;
    const auto V = KeyLayout::Vormix, C = KeyLayout::Commander;
    const Row rows[] = {
        {3, V, false, false, false, 0, 0, Esc.value(), Esc.value()},
        {3, V, false, false, false, 3, 0, Alt('w').value(), 0},
        {3, V, false, false, false, 41, 0, Alt('t').value(), 0},
        {3, V, false, false, false, 0, 1, '?', Backspace.value()},
        {3, V, false, false, false, 5, 1, Ctrl('c').value(), 0},
        {3, V, false, false, false, 51, 1, Ctrl('z').value(), 0},
        {3, V, false, false, false, 57, 23, '#', 0},
        {3, V, false, false, false, 52, 23, 'p', 0},
        {3, V, false, false, false, 79, 23, Ins.value(), 0},
        {3, V, false, false, false, 6, 24, 'C', Alt('c').value()},
        {3, V, false, false, false, 75, 24, 'x', Alt('x').value()},
        {3, V, false, false, false, 10, 5, list, select},
        {3, V, false, false, false, 60, 17, list, select},
        {3, V, false, false, false, 39, 3, PgUp.value(), Up.value()},
        {3, V, false, false, false, 39, 4, Home.value(), 0},
        {3, V, false, false, false, 79, 17, PgDn.value(), Down.value()},
        {3, V, false, false, false, 1, 17, Left.value(), 0},
        {3, V, false, false, false, 38, 17, Right.value(), 0},
        {3, V, false, false, false, 10, 19, 0, 0},  // counters
        {0, V, false, false, false, 63, 21, Right.value(), 0},
        {0, V, false, false, false, 64, 3, PgUp.value(), Up.value()},
        {0, V, false, false, false, 70, 5, 0, 0},  // information column
        {1, V, false, false, false, 60, 10, list, select},
        {1, V, false, false, false, 49, 3, PgUp.value(), Up.value()},
        {1, V, false, false, false, 79, 21, PgDn.value(), Down.value()},
        {3, V, true, false, false, 2, 24, 0, 0},  // letter row off with the command window
        {3, V, true, false, false, 3, 23, F(1).value(), 0},
        {3, V, true, false, false, 10, 15, list, select},
        {3, V, false, true, false, 20, 24, F(5).value(), 0},
        {3, V, false, true, false, 70, 23, F(10).value(), 0},
        {3, V, false, true, false, 75, 24, Ins.value(), 0},
        {3, V, false, true, false, 2, 24, 0, 0},
        {1, V, false, false, true, 2, 24, 0, 0},  // the tree's bar hides the letter row
        {3, C, false, false, false, 1, 24, F(1).value(), 0},
        {3, C, false, false, false, 8, 24, F(1).value(), 0},
        {3, C, false, false, false, 9, 24, F(2).value(), 0},
        {3, C, false, false, false, 78, 24, F(10).value(), 0},
        {3, C, false, false, false, 3, 0, 0, 0},  // no menu bar: the panel's frame
        {3, C, false, true, false, 31, 24, F(5).value(), 0},
        {3, C, false, true, false, 79, 24, F(9).value(), 0},
        {1, C, false, false, true, 33, 24, F(5).value(), 0},
        {1, C, false, false, true, 44, 24, F(6).value(), 0},
    };
    for (const Row& r : rows) {
        GeometryInput in;
        in.display_layout = r.layout;
        in.key_layout = r.keys;
        in.command_window = r.cmd;
        in.user_function_keys = r.user_keys;
        in.tree_key_bar = r.tree_bar;
        SCOPED_TRACE(describe(in) + " at " + std::to_string(r.x) + "," + std::to_string(r.y));
        MouseZoneTable table;
        // The table is filled from the zone list together with the screen's row count before any
        // lookup.
        table.install(main_screen_zones(compute_geometry(in), in), in.rows);
        const MouseZone* z = table.lookup(r.x, r.y);
        // A cell without a zone makes lookup return null, which the rows write as 0, 0.
        EXPECT_EQ(z ? z->leftKey : 0, r.left);
        EXPECT_EQ(z ? z->rightKey : 0, r.right);
    }
}

}  // namespace
}  // namespace vx
