// The panel's rename command: the two-line input, the error message and the list update.
#include "fileops/rename_dialog.h"

#include <algorithm>
#include <string>

#include "fileops/delete_commands.h"
#include "fileops/rename.h"
#include "platform/file_services.h"
#include "platform/key_code.h"
#include "platform/screen.h"
#include "ui/input_dialogs.h"
#include "ui/message_box.h"
#include "ui/window.h"

namespace vx {

namespace {

constexpr int kFieldWidth = 30;
constexpr int kMaxName = 261;  // 260 characters and the terminator

}  // namespace

bool rename_entry(Panel& panel, std::size_t cursor) {
    // The panel's source decides whether renaming is allowed at all.
    if (!panel.source->allows(SourceAction::Rename)) return false;
    if (cursor >= panel.entries.size()) return false;
    const EntryNode& node = panel.entries[cursor];
    // The placeholder and the ".." entry cannot be renamed.
    if (node.is_placeholder() || node.is_parent()) return false;
    const std::string old_name = node.name();

    const Window* w = currentWindow();
    const int top = w ? w->top + 1 : 1;
    // Ten rows below the window's top, held between row 1 and four rows above the screen's bottom:
    // with top 5 on a 25-row screen the prompt sits on row 16.
    const int y = std::max(1, std::min(top + 10, screen().rows() - 4));
    // The field starts out holding the old name for editing.
    std::string typed = old_name;
    const KeyCode key = formatPromptBox(typed, 10, y, kFieldWidth, kMaxName, 16, 2,
                                        " Rename File : %-13s\n New Name    : ", old_name.c_str());
    // Any other key ends the prompt with nothing changed.
    if (key != keys::Enter) return false;

    const RenameOutcome r = rename_in_directory(panel.path, old_name, typed);
    if (!r.status) {
        showMessagef("Rename Error  %s -> %s ", old_name.c_str(), typed.c_str());
        return false;
    }
    // rename_in_directory reports success without renaming when the path is unchanged; the list
    // then stays as it is.
    if (r.target == fs::full_path(old_name, fs::full_path(panel.path))) return false;
    if (r.same_directory) {
        // Only the name changes in place, so the list is not re-sorted.
        panel.entries[cursor].entry.name = r.new_name;
        return true;
    }
    remove_cursor_entry(panel, cursor);
    return true;
}

}  // namespace vx
