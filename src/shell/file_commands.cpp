// The file commands: each calls the operation of the file-operations layer for the
// cursor entry or the selection, and says what the loop has to read again.
#include "shell/file_commands.h"

#include <algorithm>
#include <string>

#include "config/setup_file.h"
#include "fileops/attributes_dialog.h"
#include "fileops/copy_dialogs.h"
#include "fileops/delete_commands.h"
#include "fileops/path_dialogs.h"
#include "fileops/rename_dialog.h"
#include "panels/directory_reader.h"
#include "shell/batch_driver.h"
#include "shell/command_registry.h"
#include "ui/menu_tables.h"
#include "ui/pulldown.h"
#include "ui/window.h"
#include "shell/tree_service.h"

namespace vx {

namespace {

// The entry under the cursor, unless it is ".." or the placeholder of an empty list.
EntryNode* cursor_entry(Panel& panel) {
    EntryNode* node = panel.cursor_node();
    if (!node || node->is_placeholder() || node->is_parent()) return nullptr;
    return node;
}

DeleteCommandHooks delete_hooks() {
    DeleteCommandHooks hooks;
    hooks.entry_path = [](const Panel& p, const EntryNode& e) { return entry_path(p, e); };
    hooks.directory_removed = [](const std::string& path) { tree_directory_removed(path); };
    return hooks;
}

FileChange attributes_here(Panel& panel) {
    if (!panel.source->allows(SourceAction::Attributes)) return FileChange::Nothing;
    EntryNode* node = cursor_entry(panel);
    if (!node) return FileChange::Nothing;
    attribute_dialog(entry_path(panel, *node), node->entry.attributes);
    restat_entry(panel, static_cast<std::size_t>(panel.cursor_index));
    return FileChange::Entry;
}

// ALT_A: the attribute dialog for every selected entry, one after the other.
FileChange attributes_selected(Panel& panel) {
    if (!panel.source->allows(SourceAction::Attributes)) return FileChange::Nothing;
    BatchOperation op;
    op.number = 12;
    op.verb = "Attributes ";
    op.directories = false;  // directories take part only in copy, move, delete, commands and compare
    op.step = [](const std::string& path, EntryNode& entry, bool, const BatchWindows&) {
        attribute_dialog(path, entry.entry.attributes);
        return BatchStep::Done;
    };
    return run_batch(panel, op).ran ? FileChange::ReadThis : FileChange::Nothing;
}

FileChange make_directory(Panel& panel) {
    if (!panel.source->allows(SourceAction::MakeDirectory)) return FileChange::Nothing;
    std::string buffer;
    if (ask_create_path(buffer, "Create path :") != 1) return FileChange::Nothing;
    tree_directory_added(buffer);
    return FileChange::ReadThis;
}

FileChange deleted(const DeleteResult& r) {
    if (!r.changed) return FileChange::Nothing;
    return r.emptied ? FileChange::ReadThis : FileChange::ThisList;
}

}  // namespace

FileChange run_file_command(CommandId id, Panel& active) {
    switch (id) {
        case CommandId::Attributes: return attributes_here(active);
        case CommandId::AttributesSelected: return attributes_selected(active);
        case CommandId::Copy:
        case CommandId::CopyWithSubdirs:
            return copy_entry(active) ? FileChange::ReadBoth : FileChange::Nothing;
        case CommandId::CopySelected:
            return group_copy(active) ? FileChange::ReadBoth : FileChange::Nothing;
        case CommandId::Move:
            return move_entry_command(active) ? FileChange::ReadBoth : FileChange::Nothing;
        case CommandId::MoveSelected:
            return group_move(active) ? FileChange::ReadBoth : FileChange::Nothing;
        case CommandId::Delete:
            if (!cursor_entry(active)) return FileChange::Nothing;
            return deleted(delete_entry(active, static_cast<std::size_t>(active.cursor_index), delete_hooks()));
        case CommandId::DeleteSelected: return deleted(group_delete(active, delete_hooks()));
        case CommandId::Rename:
            if (!cursor_entry(active)) return FileChange::Nothing;
            return rename_entry(active, static_cast<std::size_t>(active.cursor_index)) ? FileChange::Entry
                                                                                        : FileChange::Nothing;
        case CommandId::MakeDirectory: return make_directory(active);
        default: return FileChange::Nothing;
    }
}

namespace {

// What a file command changed decides what is read again: a copy or move target may be
// the other list, and the tree beside the list may have lost or gained directories.
Refresh after_file_command(CommandContext& ctx, FileChange change) {
    switch (change) {
        case FileChange::Nothing: return Refresh::None;
        case FileChange::Entry:
            ctx.draw_list(ctx.active_index());
            return Refresh::None;
        case FileChange::ThisList: {
            Panel& p = ctx.active();
            recount(p);
            place_cursor_at(p, static_cast<std::size_t>(std::max(p.cursor_index, 0)));
            return Refresh::Redraw;
        }
        case FileChange::ReadThis: return Refresh::ReRead;
        case FileChange::ReadBoth: return Refresh::BothPanels;
    }
    return Refresh::None;
}

Refresh file_command(CommandContext& ctx, const Command& c, KeyCode) {
    return after_file_command(ctx, run_file_command(c.id, ctx.active()));
}

// A small menu beside the cursor entry.
PulldownResult menu_at_cursor(const Panel& p, Pulldown& menu, int width, int height) {
    const PopupPlace at = clampPopup(p.x + p.cursor_x + 4, p.y + p.cursor_row + 1, width, height);
    menu.x = at.x;
    menu.y = at.y;
    return runPulldown(menu);
}

// "0": " ^Copy", " ^Delete", " ^Move" at the cursor; the choice runs like the menu entry.
Refresh quick_file_menu(CommandContext& ctx, const Command&, KeyCode) {
    const PulldownResult r = menu_at_cursor(ctx.active(), quickFileMenu(), 16, 6);
    if (r.outcome == MenuOutcome::Chosen && !r.command.none()) ctx.run_code(r.command);
    return Refresh::None;
}

// COMMANDER F6: " ^Rename" or " ^Move" (the selected files when there are any).
Refresh rename_or_move(CommandContext& ctx, const Command&, KeyCode) {
    Panel& p = ctx.active();
    const PulldownResult r = menu_at_cursor(p, renameOrMoveMenu(), 16, 5);
    if (r.outcome != MenuOutcome::Chosen) return Refresh::None;
    if (r.command == KeyCode('r')) return after_file_command(ctx, run_file_command(CommandId::Rename, p));
    if (r.command == KeyCode('m'))
        return after_file_command(
            ctx, run_file_command(p.selected_count > 0 ? CommandId::MoveSelected : CommandId::Move, p));
    return Refresh::None;
}

}  // namespace

void register_file_commands(CommandRegistry& r) {
    using C = CommandId;
    for (CommandId id : {C::Attributes, C::AttributesSelected, C::Copy, C::CopySelected, C::CopyWithSubdirs,
                         C::Move, C::MoveSelected, C::Delete, C::DeleteSelected, C::Rename, C::MakeDirectory})
        r.add(id, file_command);
    r.add(C::QuickFileMenu, quick_file_menu);
    r.add(C::RenameOrMoveMenu, rename_or_move);
}

}  // namespace vx
