// The delete commands of a panel: one entry with its questions, and the selected entries
// with the confirmation mode, the status line and the break-in question.
#include "fileops/delete_commands.h"

#include <optional>
#include <utility>
#include <vector>

#include "config/setup_file.h"
#include "fileops/delete_dialogs.h"
#include "panels/cursor_move.h"
#include "platform/file_services.h"
#include "platform/screen.h"
#include "platform/signals.h"
#include "ui/colors.h"
#include "ui/message_box.h"
#include "ui/window.h"

namespace vx {

namespace {

constexpr int kFileNameShown = 50;
constexpr const char* kAllSelected = "all selected Files";

std::optional<std::string> entry_path(const Panel& panel, const EntryNode& node,
                                      const DeleteCommandHooks& hooks) {
    if (hooks.entry_path) return hooks.entry_path(panel, node);
    if (panel.source->many_directories()) return std::nullopt;  // the name alone does not say where
    return fs::join(panel.path, node.name());
}

// A directory deleted with its tree. A link is a file here, whatever it points to.
bool is_tree(const EntryNode& node) {
    return node.is_directory() && !node.entry.is_link;
}

bool deletable(const EntryNode& node) {
    return !node.is_placeholder() && !node.is_parent();
}

bool only_parent_left(const Panel& panel) {
    for (const EntryNode& node : panel.entries) {
        if (deletable(node)) return false;
    }
    return true;
}

// The cursor on list position `index`, scrolled as the user's own moves would.
void place_cursor(Panel& panel, std::size_t index) {
    panel.cursor_index = 0;
    panel.cursor_row = 1;
    panel.cursor_x = 1;
    if (panel.entries.empty()) return;
    index = std::min(index, panel.entries.size() - 1);
    for (std::size_t i = 0; i < index; ++i) move_cursor(panel, CursorMove::Down);
}

std::string shown_directory(const std::string& path) {
    return shortenLeft(path, screen().columns() - 10);
}

bool ask_file(const std::string& name) {
    if (!preference(Pref::ConfirmDelete)) return true;
    return askYesNof(0, " Delete ' %s ' ? ", shortenLeft(name, kFileNameShown).c_str()) == 'Y';
}

bool ask_directory(const std::string& path) {
    const std::string shown = shown_directory(path);
    if (askYesNof(0, " Delete all directories below \n'%s' ? ", shown.c_str()) != 'Y') return false;
    if (!preference(Pref::ConfirmDeleteSubdirectories)) return true;
    return askYesNof(0, " ATTENTION, ALL FILES AND DIRECTORIES BELOW \n'%s'\n WILL BE DELETED !",
                     shown.c_str()) == 'Y';
}

// One entry without questions. `cancelled` is set when the user stopped a tree delete.
bool delete_one(Panel& panel, const EntryNode& node, const DeleteCommandHooks& hooks, bool report,
                bool& cancelled) {
    if (panel.source->allows(SourceAction::DeleteMembers))
        return hooks.archive_member && hooks.archive_member(panel, node);
    const std::optional<std::string> path = entry_path(panel, node, hooks);
    if (!path) return false;
    if (!is_tree(node)) return delete_file_reported(*path, node.name());
    const TreeDeleteOutcome out = run_delete_tree(*path, report);
    cancelled = out.counts.cancelled;
    if (out.gone && hooks.directory_removed) hooks.directory_removed(*path);
    return out.gone;
}

// The status line of the group delete: the caller's, or a window of three rows across
// the bottom of the screen.
class StatusLine {
public:
    explicit StatusLine(const DeleteCommandHooks& hooks) : hook_(hooks.status) {
        if (hook_) return;
        const std::uint8_t c = colour(ColorRole::Info);
        if (openWindow(slot_, 1, screen().rows() - 2, screen().columns(), 3, c, c, FrameSingle) !=
            0)
            slot_.reset();
    }
    ~StatusLine() {
        if (slot_) destroyWindow(slot_);
    }
    StatusLine(const StatusLine&) = delete;
    StatusLine& operator=(const StatusLine&) = delete;

    void show(const std::string& text) {
        if (hook_) return hook_(text);
        if (!slot_) return;
        Window* const before = currentWindow();
        selectWindow(slot_.get());
        writeField(text, 1, 1, slot_->width - 3, FieldPad);
        selectWindow(before);
    }

private:
    std::function<void(std::string_view)> hook_;
    WindowSlot slot_;
};

}  // namespace

void remove_cursor_entry(Panel& panel, std::size_t index) {
    const std::size_t next = remove_entry(panel, index);
    if (next == index) {
        panel.cursor_index = static_cast<int>(next);  // the next entry took its row
    } else {
        place_cursor(panel, next);
    }
}

DeleteResult delete_entry(Panel& panel, std::size_t cursor, const DeleteCommandHooks& hooks) {
    if (cursor >= panel.entries.size() || !deletable(panel.entries[cursor])) return {};
    const EntryNode& node = panel.entries[cursor];
    const bool members = panel.source->allows(SourceAction::DeleteMembers);
    if (members && !hooks.archive_member) return {};
    if (!members && is_tree(node)) {
        const std::optional<std::string> path = entry_path(panel, node, hooks);
        if (!path || !ask_directory(*path)) return {};
    } else if (!ask_file(node.name())) {
        return {};
    }
    bool cancelled = false;
    if (!delete_one(panel, node, hooks, true, cancelled)) return {};

    remove_cursor_entry(panel, cursor);
    return {true, only_parent_left(panel)};
}

DeleteResult group_delete(Panel& panel, const DeleteCommandHooks& hooks) {
    if (panel.selected_count == 0) return {};
    if (preference(Pref::ConfirmDeleteMultiple) &&
        askYesNof(0, " Delete ' %s ' ? ", kAllSelected) != 'Y')
        return {};

    // The cursor leaves the selection, so that it survives the delete.
    const std::size_t from = static_cast<std::size_t>(std::max(panel.cursor_index, 0));
    const std::optional<std::size_t> keep = first_unselected(panel.entries, from);
    if (keep) place_cursor(panel, *keep);

    const char mode = askYesNo(1, " With confirmation ? ");
    if (mode == 0) return {};
    const bool confirm = mode == 'Y';

    std::vector<bool> gone(panel.entries.size(), false);
    bool any = false;
    {
        StatusLine status(hooks);
        for (std::size_t i = 0; i < panel.entries.size(); ++i) {
            const EntryNode& node = panel.entries[i];
            if (!node.selected() || !deletable(node)) continue;
            status.show("Delete " + node.name());
            // A program shutting down asks nothing more and stops between entries.
            if (signals::terminate_requested() || (confirm && !askContinue())) break;
            bool cancelled = false;
            gone[i] = delete_one(panel, node, hooks, false, cancelled);
            any = any || gone[i];
            if (cancelled || signals::terminate_requested() || breakIn()) break;
        }
    }
    if (!any) return {};

    // Deleted entries leave the list in one sweep; the cursor follows its node.
    const std::size_t cursor = keep ? *keep : panel.entries.size();
    std::optional<std::size_t> new_cursor;
    EntryList kept;
    kept.reserve(panel.entries.size());
    for (std::size_t i = 0; i < panel.entries.size(); ++i) {
        if (gone[i]) continue;
        if (i == cursor) new_cursor = kept.size();
        kept.push_back(std::move(panel.entries[i]));
    }
    if (kept.empty()) kept.push_back(EntryNode{parent_entry()});
    panel.entries = std::move(kept);
    recount(panel);
    place_cursor(panel, new_cursor.value_or(0));
    return {true, only_parent_left(panel)};
}

}  // namespace vx
