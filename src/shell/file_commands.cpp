// The file commands: each calls the operation of the file-operations layer for the
// cursor entry or the selection, and says what the loop has to read again.
#include "shell/file_commands.h"

#include <string>

#include "config/setup_file.h"
#include "fileops/attributes.h"
#include "fileops/copy_dialogs.h"
#include "fileops/delete_commands.h"
#include "fileops/path_check.h"
#include "fileops/rename.h"
#include "panels/directory_reader.h"
#include "shell/batch_driver.h"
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
    if (panel.archive_mode != 0) return FileChange::Nothing;
    EntryNode* node = cursor_entry(panel);
    if (!node) return FileChange::Nothing;
    attribute_dialog(entry_path(panel, *node), node->entry.attributes);
    restat_entry(panel, static_cast<std::size_t>(panel.cursor_index));
    return FileChange::Entry;
}

// ALT_A: the attribute dialog for every selected entry, one after the other.
FileChange attributes_selected(Panel& panel) {
    if (panel.archive_mode != 0) return FileChange::Nothing;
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
    if (panel.archive_mode != 0) return FileChange::Nothing;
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

}  // namespace vx
