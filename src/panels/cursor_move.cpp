// Cursor movement over a list shown in columns. The visible part always starts a whole
// number of columns away from where it started, so it moves by one column's height at
// a time, as the list's drawing from the cursor fields expects.
#include "panels/cursor_move.h"

#include <algorithm>
#include <array>
#include <utility>

#include "panels/panel_view.h"

namespace vx {

namespace {

// Left and PgUp, like Right and PgDn, share one move.
constexpr std::array<std::pair<KeyCode, CursorMove>, 8> kMoveKeys{{
    {keys::Up, CursorMove::Up},
    {keys::Down, CursorMove::Down},
    {keys::Left, CursorMove::ColumnBack},
    {keys::PgUp, CursorMove::ColumnBack},
    {keys::Right, CursorMove::ColumnForward},
    {keys::PgDn, CursorMove::ColumnForward},
    {keys::Home, CursorMove::Home},
    {keys::End, CursorMove::End},
}};

// The position the move asks for, or -1 when there is none (Up on the first entry,
// Down on the last).
int target_of(CursorMove move, int index, int count, int rows) {
    switch (move) {
        case CursorMove::Up:
            // Up on index 0 gives -1: no move.
            return index - 1;
        case CursorMove::Down:
            return index + 1 < count ? index + 1 : -1;
        case CursorMove::ColumnBack:
            // A column step that would leave the list stops at its first or last entry.
            return std::max(index - rows, 0);
        case CursorMove::ColumnForward:
            return std::min(index + rows, count - 1);
        case CursorMove::Home:
            return 0;
        case CursorMove::End:
            return count - 1;
    }
    return -1;
}

}  // namespace

std::optional<CursorMove> cursor_move_for_key(KeyCode key) {
    for (const auto& [k, move] : kMoveKeys) {
        if (k == key) return move;
    }
    return std::nullopt;
}

CursorChange move_list_cursor(ListCursor& cursor, const ListGeometry& geometry, CursorMove move) {
    // An empty list never moves.
    if (geometry.count <= 0) return CursorChange::None;
    const int rows = std::max(geometry.rows, 1);
    const int cw = std::max(geometry.column_width, 1);
    // Zero rows, width or columns are raised to 1 so the division and clamps below stay valid.
    const int page = rows * std::max(geometry.columns, 1);
    const int index = std::clamp(cursor.index, 0, geometry.count - 1);
    // The cursor's place inside the visible part: x = 1 + 2cw, row 3 and 10 rows give slot 2*10 +
    // 2 = 22.
    const int slot = std::clamp((cursor.x - 1) / cw * rows + cursor.row - 1, 0, page - 1);
    // The visible part's first index follows from the cursor's index and slot.
    const int top = std::max(index - slot, 0);

    const int target = target_of(move, index, geometry.count, rows);
    if (target < 0) return CursorChange::None;
    // The visible part scrolls a column height at a time until the target shows: with 10 rows and
    // 2 columns, Down from 19 at top 0 moves top to 10.
    int new_top = move == CursorMove::Home ? 0 : top;
    while (target < new_top) new_top = std::max(new_top - rows, 0);
    while (target >= new_top + page) new_top += rows;

    const int new_slot = target - new_top;
    // Row and column follow from the slot: slot 10 with 10 rows gives row 1 at x 1 + cw.
    cursor = ListCursor{target, new_slot % rows + 1, 1 + new_slot / rows * cw};
    // A scroll is reported even when the index also changed, since it needs the larger redraw.
    if (new_top != top) return CursorChange::Scrolled;
    return target != index ? CursorChange::Moved : CursorChange::None;
}

ListGeometry panel_geometry(const Panel& panel) {
    ListGeometry g;
    g.count = static_cast<int>(panel.entries.size());
    g.rows = panel.rows;
    g.column_width = panel.column_width;
    g.columns = visible_columns(panel.column_width, panel.width);
    return g;
}

CursorChange move_cursor(Panel& panel, CursorMove move) {
    // The panel keeps its cursor in three separate fields that move_list_cursor reads and writes
    // together.
    ListCursor cursor{panel.cursor_index, panel.cursor_row, panel.cursor_x};
    const CursorChange change = move_list_cursor(cursor, panel_geometry(panel), move);
    panel.cursor_index = cursor.index;
    panel.cursor_row = cursor.row;
    panel.cursor_x = cursor.x;
    return change;
}

void place_cursor_at(Panel& panel, std::size_t index) {
    // Starting from the top and replaying Down moves gives the same visible part a user's own
    // moves would.
    panel.cursor_index = 0;
    panel.cursor_row = 1;
    panel.cursor_x = 1;
    // An empty list yields index 0, so no move is made.
    index = std::min(index, panel.entries.empty() ? 0 : panel.entries.size() - 1);
    for (std::size_t i = 0; i < index; ++i) move_cursor(panel, CursorMove::Down);
}

void place_cursor_on(Panel& panel, std::string_view name) {
    for (std::size_t i = 0; i < panel.entries.size(); ++i) {
        if (panel.entries[i].name() == name) return place_cursor_at(panel, i);
    }
    // Without a matching name the cursor goes to the first entry.
    place_cursor_at(panel, 0);
}

}  // namespace vx
