// Cursor movement over the three display forms: one table of keys with the cursor
// fields before and after, at the top, in the middle and at the bottom of a list.
#include "panels/cursor_move.h"

#include <gtest/gtest.h>

#include <string>

#include "panels/panel_view.h"

namespace vx {
namespace {

// 30 entries in a 40-cell window with 4 rows a column: the short form of the two-list
// layout shows 3 columns of 13 cells (12 entries), the full and long forms one column.
Panel panel_in(std::uint32_t form) {
    Panel panel;
    panel.layout = kLayoutTwoLists;
    panel.display_flags = form;
    panel.width = 40;
    panel.rows = 4;
    panel.column_width = column_width(panel, panel.width, ViewOptions{});
    for (int i = 0; i < 30; ++i) {
        EntryNode node;
        node.entry.name = "f" + std::to_string(i);
        panel.entries.push_back(node);
    }
    return panel;
}

struct Fields {
    int index, row, x;
};

TEST(CursorMove, KeysMoveTheCursorAndScrollByColumns) {
    struct Case {
        std::uint32_t form;
        Fields from;
        const char* key;
        Fields to;
        CursorChange change;
    };
    constexpr std::uint32_t S = kDisplayShort, F = kDisplayFull, L = kDisplayLong;
    const Case cases[] = {
        // Short form: the top of the list.
        {S, {0, 1, 1}, "Up", {0, 1, 1}, CursorChange::None},
        {S, {0, 1, 1}, "Left", {0, 1, 1}, CursorChange::None},  // the caller goes up instead
        {S, {3, 4, 1}, "Down", {4, 1, 14}, CursorChange::Moved},
        {S, {2, 3, 1}, "PgUp", {0, 1, 1}, CursorChange::Moved},  // nearer than a column
        {S, {6, 3, 14}, "Left", {2, 3, 1}, CursorChange::Moved},
        {S, {9, 2, 27}, "Right", {13, 2, 27}, CursorChange::Scrolled},
        {S, {11, 4, 27}, "Down", {12, 1, 27}, CursorChange::Scrolled},
        {S, {4, 1, 1}, "Up", {3, 4, 1}, CursorChange::Scrolled},  // list starts at 4
        {S, {0, 1, 1}, "End", {29, 2, 27}, CursorChange::Scrolled},
        // Short form: the bottom of the list (it starts at 20).
        {S, {29, 2, 27}, "Down", {29, 2, 27}, CursorChange::None},
        {S, {28, 1, 27}, "PgDn", {29, 2, 27}, CursorChange::Moved},  // nearer than a column
        {S, {29, 2, 27}, "Home", {0, 1, 1}, CursorChange::Scrolled},
        {S, {21, 2, 1}, "Home", {0, 1, 1}, CursorChange::Scrolled},
        // Full form: one column, so a column is a page.
        {F, {0, 1, 1}, "Up", {0, 1, 1}, CursorChange::None},
        {F, {1, 2, 1}, "Down", {2, 3, 1}, CursorChange::Moved},
        {F, {3, 4, 1}, "Down", {4, 1, 1}, CursorChange::Scrolled},
        {F, {4, 1, 1}, "Up", {3, 4, 1}, CursorChange::Scrolled},
        {F, {1, 2, 1}, "PgDn", {5, 2, 1}, CursorChange::Scrolled},
        {F, {5, 2, 1}, "Right", {9, 2, 1}, CursorChange::Scrolled},
        {F, {5, 2, 1}, "PgUp", {1, 2, 1}, CursorChange::Scrolled},
        {F, {0, 1, 1}, "End", {29, 2, 1}, CursorChange::Scrolled},
        {F, {29, 2, 1}, "Down", {29, 2, 1}, CursorChange::None},
        // Long form: the same single column.
        {L, {29, 2, 1}, "Up", {28, 1, 1}, CursorChange::Moved},
        {L, {28, 1, 1}, "Up", {27, 4, 1}, CursorChange::Scrolled},
        {L, {2, 3, 1}, "Left", {0, 1, 1}, CursorChange::Moved},
        {L, {29, 2, 1}, "End", {29, 2, 1}, CursorChange::None},
    };
    for (const Case& c : cases) {
        Panel panel = panel_in(c.form);
        panel.cursor_index = c.from.index;
        panel.cursor_row = c.from.row;
        panel.cursor_x = c.from.x;
        const auto key = KeyCode::from_name(c.key);
        ASSERT_TRUE(key);
        const auto move = cursor_move_for_key(*key);
        ASSERT_TRUE(move) << c.key;
        const std::string what = std::string(c.key) + " from " + std::to_string(c.from.index) +
                                 " in form " + std::to_string(c.form);
        EXPECT_EQ(move_cursor(panel, *move), c.change) << what;
        EXPECT_EQ(panel.cursor_index, c.to.index) << what;
        EXPECT_EQ(panel.cursor_row, c.to.row) << what;
        EXPECT_EQ(panel.cursor_x, c.to.x) << what;
    }
}

TEST(CursorMove, OtherKeysAndEmptyListsDoNotMove) {
    EXPECT_FALSE(cursor_move_for_key(keys::Enter));
    EXPECT_FALSE(cursor_move_for_key(KeyCode::unicode(U'a')));

    Panel panel = panel_in(kDisplayShort);
    panel.entries.resize(1);
    panel.entries[0] = EntryNode{};
    panel.entries[0].marks = kMarkPlaceholder;
    for (const CursorMove m : {CursorMove::Down, CursorMove::End, CursorMove::ColumnForward}) {
        EXPECT_EQ(move_cursor(panel, m), CursorChange::None);
        EXPECT_EQ(panel.cursor_index, 0);
    }
}

}  // namespace
}  // namespace vx
