// The path check and directory creation shared by the copy destination and make
// directory.
#include "fileops/path_check.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cctype>

#include "config/settings_tables.h"
#include "config/setup_file.h"
#include "platform/file_services.h"
#include "platform/key_code.h"
#include "platform/screen.h"
#include "ui/input_dialogs.h"
#include "ui/message_box.h"
#include "ui/window.h"

namespace vx {

namespace {

constexpr int kPathInputMax = 4097;
constexpr int kShownName = 45;

bool bare_drive(std::string_view path) {
    return path.size() == 2 && path[1] == ':' &&
           std::isalpha(static_cast<unsigned char>(path[0])) != 0;
}

bool is_directory(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

int check_path(std::string& path) {
    if (path.empty()) return kPathUnusable;
    if (bare_drive(path)) return kPathBareDrive;
    path = fs::full_path(path);
    if (path.empty()) return kPathUnusable;
    if (path == "/") {
        if (DIR* d = opendir("/")) {
            closedir(d);
            return kPathDirectory;
        }
        showMessage("Access kritisch");
        return kPathUnusable;
    }
    return is_directory(path) ? kPathDirectory : kPathMissing;
}

int create_directory_path(const std::string& path) {
    std::string full = path;
    const int state = check_path(full);
    if (state == kPathDirectory) return kCreateExists;
    if (state != kPathMissing) return kCreateFailed;
    for (std::size_t pos = full.find('/', 1); pos != std::string::npos;
         pos = full.find('/', pos + 1)) {
        const std::string prefix = full.substr(0, pos);
        if (!is_directory(prefix) && mkdir(prefix.c_str(), 0777) != 0) return kCreateFailed;
    }
    return mkdir(full.c_str(), 0777) == 0 ? kCreateDone : kCreateFailed;
}

int create_directory_path_reported(const std::string& path) {
    const int r = create_directory_path(path);
    const std::string shown = fs::full_path(path);
    if (r == kCreateFailed) {
        showMessagef("\nCritical error creating directory %s", shown.c_str());
        return kCreateFailed;
    }
    if (r == kCreateExists) showMessagef("\nDirectory %s exists ", shown.c_str());
    return kCreateDone;
}

PathAnswer ask_path(std::string& buffer, std::string_view prompt) {
    const int width = screen().columns() - 4;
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
    if (state != kPathMissing) return PathAnswer::failed;
    if (preference(Pref::ConfirmMakeDirectory) != 0 &&
        askYesNof(1, "Create path '%s' ? ", shortenLeft(path, kShownName).c_str()) != 'Y') {
        return PathAnswer::failed;
    }
    if (create_directory_path_reported(path) != kCreateDone) return PathAnswer::failed;
    buffer = path;
    return PathAnswer::taken;
}

int ask_create_path(std::string& buffer, std::string_view prompt) {
    return ask_path(buffer, prompt) == PathAnswer::taken ? 1 : 0;
}

}  // namespace vx
