// The marked block: a range of whole lines that is copied, moved, deleted, shifted and
// written. At most one block exists among the edited files; it may lie in another buffer
// than the one shown, so copies and moves work across files. Each command works on the
// list of edited files and the buffer shown, tells the user through message boxes why
// it did nothing, and returns what the editor must draw again.
#pragma once

#include "editor/edit_buffer.h"

namespace vx::editor {

enum class BlockRedraw {
    Nothing,  // the buffer shown did not change
    Window,   // the buffer shown changed: draw its window again
};

// Alt+L: starts the block at the cursor line or stretches it there (a block in another
// buffer is unmarked first). Nothing on the header line.
BlockRedraw mark_line(EditedFiles& files, EditBuffer& current);
// Right click (after the cursor moved to the clicked line): the same, refused with
// "Block already marked in other File" when the block lies in another buffer.
BlockRedraw mark_line_by_mouse(EditedFiles& files, EditBuffer& current);
// Alt+U.
BlockRedraw unmark_block(EditedFiles& files, EditBuffer& current);
// Alt+C and Alt+M: the block's lines inserted after the cursor line ("Mark required !",
// " Source-Destination conflict " onto a block line other than its last). A move then
// deletes the block where it was.
BlockRedraw copy_block(EditedFiles& files, EditBuffer& current);
BlockRedraw move_block(EditedFiles& files, EditBuffer& current);
// Alt+D: only in the buffer shown ("Block delete in another file not allowed !").
BlockRedraw delete_block(EditedFiles& files, EditBuffer& current);
// Ctrl+Right / Ctrl+Left: a blank put before each non-empty block line, or the first
// blank or tab of each line taken away.
BlockRedraw shift_block(EditedFiles& files, EditBuffer& current, bool right);
// Alt+W: the block's lines to a file the user names.
BlockRedraw write_block(EditedFiles& files, EditBuffer& current);

}  // namespace vx::editor
