// Moving the cursor of a file list shown in columns: one entry, one column (or page), or
// to either end, keeping the cursor's row and column and the visible part of the list in
// step. The main loop and the file selection dialog both move their cursors with it.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "panels/panel.h"
#include "platform/key_code.h"

namespace vx {

enum class CursorMove {
    Up,             // previous entry
    Down,           // next entry
    ColumnBack,     // Left, PgUp: one column (a page in the one-column forms) back
    ColumnForward,  // Right, PgDn: one column (or page) forward
    Home,           // first entry
    End,            // last entry
};

// Up, Down, Left, PgUp, Right, PgDn, Home and End; nothing for other keys.
std::optional<CursorMove> cursor_move_for_key(KeyCode key);

// Where the cursor is: its list position, its row (1-based) and the x of its column
// (1, 1 + cw, 1 + 2 cw ...), as a panel keeps them.
struct ListCursor {
    int index = 0;
    int row = 1;
    int x = 1;
};

// The shape of the list: how many entries, rows per column, column width and how many
// columns are visible.
struct ListGeometry {
    int count = 0;
    int rows = 1;
    int column_width = 1;
    int columns = 1;
};

// What the caller has to redraw: nothing, the old and new cursor lines, or the whole
// list because the visible part moved.
enum class CursorChange { None, Moved, Scrolled };

// Moves the cursor. At the edge of the visible part the list scrolls by one column's
// height; a column step nearer than a column to either end stops at that end. A move
// that cannot go anywhere gives None (on the first entry, Left and PgUp then go to the
// parent directory in the main loop).
CursorChange move_list_cursor(ListCursor& cursor, const ListGeometry& geometry, CursorMove move);

// The same for a panel: its list, rows, column_width and width, and its cursor_index,
// cursor_row and cursor_x.
ListGeometry panel_geometry(const Panel& panel);
CursorChange move_cursor(Panel& panel, CursorMove move);

// Puts the cursor on list position `index` (the last entry when past the end), scrolling
// the way a user's moves would.
void place_cursor_at(Panel& panel, std::size_t index);
// The same for the first entry called `name`; the first entry when there is none.
void place_cursor_on(Panel& panel, std::string_view name);

}  // namespace vx
