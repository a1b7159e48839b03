/*
 * Every command first finds the block's owner, which is the buffer the edited-file list reports as
 * holding a block, else the buffer shown, and compares it with the buffer shown to decide what is
 * allowed. Marking sets kLineMarked on the lines from block_first to block_last. Copying inserts
 * the copies one line at a time after the cursor through insert_copy_after. A move is a copy
 * followed by erasing the source range, and the buffer's own erase keeps cursor and block ends in
 * step.
 */
#include "editor/edit_block.h"

#include <new>
#include <utility>

#include "editor/edit_file_dialogs.h"
#include "ui/message_box.h"

namespace vx::editor {

namespace {

bool has_block(const EditBuffer& b) { return b.block_first != 0 && b.block_last != 0; }

// The buffer holding the block; the buffer shown when none has one.
EditBuffer& block_owner(EditedFiles& files, EditBuffer& current) {
    EditBuffer* b = files.block_buffer();
    return b ? *b : current;
}

// A zero first means no block. The end is clamped to the last line, so a block 3..7 in a buffer of
// five lines (line_count 6) marks only 3..5.
void set_marks(EditBuffer& b, std::size_t first, std::size_t last, bool on) {
    if (first == 0) return;
    last = std::min(last, b.line_count() - 1);
    for (std::size_t i = first; i <= last; ++i) {
        std::uint8_t f = b.flags(i);
        b.set_flags(i, on ? (f | kLineMarked) : (f & ~kLineMarked));
    }
}

void clear_block(EditBuffer& b) {
    set_marks(b, b.block_first, b.block_last, false);
    b.block_first = b.block_last = 0;
}

// The marking steps shared by the key and the mouse.
BlockRedraw mark_here(EditBuffer& b) {
    if (b.current == 0 || b.current >= b.line_count()) return BlockRedraw::Nothing;
    if (!has_block(b)) {
        b.block_first = b.block_last = b.current;
    } else {
        set_marks(b, b.block_first, b.block_last, false);
        if (b.current > b.block_first) b.block_last = b.current;
        else b.block_first = b.current;
        if (b.block_first > b.block_last) std::swap(b.block_first, b.block_last);
    }
    set_marks(b, b.block_first, b.block_last, true);
    return BlockRedraw::Window;
}

// Inserts copies of the block's lines after the cursor line; false when nothing may be
// copied (the user has been told why) or memory ran out part way.
bool insert_copies(EditedFiles& files, EditBuffer& current) {
    EditBuffer& owner = block_owner(files, current);
    if (!has_block(owner)) {
        showMessage("Mark required !");
        return false;
    }
    // Within one buffer, copies put after a block line other than the last would land inside the
    // block: for block 4..6 the cursor on 4 or 5 is refused, and on 6 the copies follow the block.
    if (&owner == &current && current.current >= owner.block_first && current.current < owner.block_last) {
        showMessage(" Source-Destination conflict ");
        return false;
    }
    const std::size_t count = owner.block_last - owner.block_first + 1;
    std::size_t at = current.current;
    try {
        for (std::size_t k = 0; k < count; ++k) {
            // Inserting before the block moves it down: its ends are read afresh.
            at = current.insert_copy_after(at, owner, owner.block_first + k);
        }
    } catch (const std::bad_alloc&) {
        // Copies made before the failure stay in the buffer, so it is marked modified and the
        // callers redraw on that flag.
        current.modified = true;
        return false;
    }
    current.modified = true;
    return true;
}

// Where the cursor goes when its line is about to be deleted with the block.
void step_out_of_block(EditBuffer& b) {
    if (b.current >= b.block_first && b.current <= b.block_last)
        b.current = b.block_first - 1;  // the line before (the header at worst)
}

}  // namespace

// Clearing a block in another buffer first keeps at most one block among the files.
BlockRedraw mark_line(EditedFiles& files, EditBuffer& current) {
    EditBuffer& owner = block_owner(files, current);
    if (&owner != &current) clear_block(owner);
    return mark_here(current);
}

BlockRedraw mark_line_by_mouse(EditedFiles& files, EditBuffer& current) {
    if (&block_owner(files, current) != &current) {
        showMessage("Block already marked in other File");
        return BlockRedraw::Nothing;
    }
    return mark_here(current);
}

BlockRedraw unmark_block(EditedFiles& files, EditBuffer& current) {
    EditBuffer& owner = block_owner(files, current);
    clear_block(owner);
    return &owner == &current ? BlockRedraw::Window : BlockRedraw::Nothing;
}

BlockRedraw copy_block(EditedFiles& files, EditBuffer& current) {
    const bool done = insert_copies(files, current);
    // Window also when copying stopped part way, or when the buffer was modified before.
    return done || current.modified ? BlockRedraw::Window : BlockRedraw::Nothing;
}

BlockRedraw move_block(EditedFiles& files, EditBuffer& current) {
    EditBuffer& owner = block_owner(files, current);
    if (!insert_copies(files, current)) return current.modified ? BlockRedraw::Window : BlockRedraw::Nothing;
    // The copies are made before the source lines go. When source and target are one buffer,
    // inserts that landed before the block have already moved its ends, so the erase removes the
    // original lines.
    owner.modified = true;
    step_out_of_block(owner);
    owner.erase(owner.block_first, owner.block_last);
    owner.block_first = owner.block_last = 0;
    return BlockRedraw::Window;
}

BlockRedraw delete_block(EditedFiles& files, EditBuffer& current) {
    EditBuffer& owner = block_owner(files, current);
    if (&owner != &current) {
        showMessage("Block delete in another file not allowed !");
        return BlockRedraw::Nothing;
    }
    if (!has_block(current)) {
        showMessage("Mark required !");
        return BlockRedraw::Nothing;
    }
    step_out_of_block(current);
    current.erase(current.block_first, current.block_last);
    current.block_first = current.block_last = 0;
    return BlockRedraw::Window;
}

BlockRedraw shift_block(EditedFiles& files, EditBuffer& current, bool right) {
    EditBuffer& owner = block_owner(files, current);
    if (&owner != &current) {
        showMessage("Block delete in another file not allowed !");
        return BlockRedraw::Nothing;
    }
    if (!has_block(current)) return BlockRedraw::Nothing;
    // Each changed line goes through replace, which keeps its kLineMarked flag, so the block stays
    // marked: a right shift turns "x" into " x", a left shift turns "\tx" into "x".
    for (std::size_t i = current.block_first; i <= current.block_last; ++i) {
        std::string_view t = current.text(i);
        if (right && !t.empty()) {
            std::string s;
            s.reserve(t.size() + 1);
            s.push_back(' ');
            s.append(t);
            current.replace(i, std::move(s));
        } else if (!right && !t.empty() && (t[0] == ' ' || t[0] == '\t')) {
            current.replace(i, std::string(t.substr(1)));
        }
    }
    current.modified = true;
    return BlockRedraw::Window;
}

BlockRedraw write_block(EditedFiles& files, EditBuffer& current) {
    EditBuffer& owner = block_owner(files, current);
    if (!has_block(owner)) {
        showMessage("Mark required !");
        return BlockRedraw::Nothing;
    }
    write_marked_lines(owner, owner.block_first);
    return BlockRedraw::Nothing;
}

}  // namespace vx::editor
