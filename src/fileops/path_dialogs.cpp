// The path question and the messages of directory creation.
#include "fileops/path_dialogs.h"

#include <cerrno>

#include "config/settings_tables.h"
#include "config/setup_file.h"
#include "fileops/path_check.h"
#include "platform/file_services.h"
#include "platform/key_code.h"
#include "platform/screen.h"
#include "ui/input_dialogs.h"
#include "ui/message_box.h"
#include "ui/window.h"

namespace vx {

namespace {

// The length limit passed to inputBox for the path line.
constexpr int kPathInputMax = 4097;
// The width the path is shortened to, from the left, in the creation question.
constexpr int kShownName = 45;

void show_no_access() {
    showMessage("Access kritisch");
}

}  // namespace

bool create_directory_path_reported(const std::string& path) {
    const OpResult r = create_directory_path(path);
    // The messages show full_path of the argument, not the path carried in the result.
    const std::string shown = fs::full_path(path);
    if (r.failed()) {
        // Only a check failure with EACCES ("/" cannot be listed) shows the access message first.
        // Every failure then shows the critical error.
        if (r.step == OpStep::check_path && r.error == EACCES) show_no_access();
        showMessagef("\nCritical error creating directory %s", shown.c_str());
        return false;
    }
    // An existing directory still returns true, after its message.
    if (r.is(OpStatus::skipped)) showMessagef("\nDirectory %s exists ", shown.c_str());
    return true;
}

PathAnswer ask_path(std::string& buffer, std::string_view prompt) {
    const int width = screen().columns() - 4;
    // The input edits a copy, so the caller's buffer changes only when a path is taken.
    std::string text = buffer;
    const KeyCode key = inputBox(text, prompt, 2, screen().rows() / 2 - 2, width, kPathInputMax);
    if (key == keys::Esc) return PathAnswer::escaped;
    if (key != keys::Enter || text.empty()) return PathAnswer::failed;
    std::string path = text;
    const int state = check_path(path);
    if (state == kPathDirectory) {
        buffer = path;
        return PathAnswer::taken;
    }
    if (state == kPathNoAccess) show_no_access();
    if (state != kPathMissing) return PathAnswer::failed;
    // With the preference off, the path is created without asking. Any answer but 'Y' refuses.
    if (preference(Pref::ConfirmMakeDirectory) != 0 &&
        askYesNof(1, "Create path '%s' ? ", shortenLeft(path, kShownName).c_str()) != 'Y') {
        return PathAnswer::failed;
    }
    if (!create_directory_path_reported(path)) return PathAnswer::failed;
    buffer = path;
    return PathAnswer::taken;
}

// Both escaped and failed become 0.
int ask_create_path(std::string& buffer, std::string_view prompt) {
    return ask_path(buffer, prompt) == PathAnswer::taken ? 1 : 0;
}

}  // namespace vx
