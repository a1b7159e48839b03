// The path check and directory creation shared by the copy destination and make
// directory.
#include "fileops/path_check.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cctype>
#include <cerrno>

#include "platform/file_services.h"

namespace vx {

namespace {

// A drive letter followed by a colon and nothing else, such as "C:". The cast to unsigned char
// keeps bytes above 127 valid input for isalpha.
bool bare_drive(std::string_view path) {
    return path.size() == 2 && path[1] == ':' &&
           std::isalpha(static_cast<unsigned char>(path[0])) != 0;
}

// stat follows links, so a link to a directory counts as a directory. A failed stat counts as no
// directory.
bool is_directory(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

// The bare-drive test runs on the text as typed, before normalisation. An empty full_path result
// is also unusable. Only "/" gets the listing test.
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
        return kPathNoAccess;
    }
    return is_directory(path) ? kPathDirectory : kPathMissing;
}

OpResult create_directory_path(const std::string& path) {
    std::string full = path;
    const int state = check_path(full);
    if (state == kPathDirectory) return {OpStatus::skipped, OpStep::make_directory, full, EEXIST};
    if (state != kPathMissing) {
        return OpResult::failure(OpStep::check_path, full,
                                 state == kPathNoAccess ? EACCES : EINVAL);
    }
    // The search starts at index 1, so the leading "/" yields no empty prefix. For "/a/b/c" this
    // makes "/a", then "/a/b", and leaves "/a/b/c" for the final mkdir.
    for (std::size_t pos = full.find('/', 1); pos != std::string::npos;
         pos = full.find('/', pos + 1)) {
        const std::string prefix = full.substr(0, pos);
        // Existing directory prefixes are kept. A file at a prefix makes mkdir fail, with that
        // prefix reported.
        if (!is_directory(prefix) && mkdir(prefix.c_str(), 0777) != 0) {
            return OpResult::failure(OpStep::make_directory, prefix, errno);
        }
    }
    if (mkdir(full.c_str(), 0777) != 0)
        return OpResult::failure(OpStep::make_directory, full, errno);
    return {};
}

}  // namespace vx
