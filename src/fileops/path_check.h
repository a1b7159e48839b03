// The path check and directory creation that the copy destination question and the
// make-directory command share. Both are silent; the questions and messages around them
// are in path_dialogs.h.
#pragma once

#include <string>
#include <string_view>

#include "fileops/op_result.h"

namespace vx {

// check_path results.
inline constexpr int kPathMissing = 0;    // no such directory (also when a file has the name)
inline constexpr int kPathDirectory = 2;  // an existing directory
inline constexpr int kPathUnusable = 3;   // empty or unusable
inline constexpr int kPathBareDrive = 4;  // "X:"
inline constexpr int kPathNoAccess = 5;   // "/", and it cannot be listed

// Normalises `path` in place (absolute, no trailing "/" except for "/") and says what it
// names.
int check_path(std::string& path);

// Creates every missing directory of the path, from the left. Done when it made the
// last one; skipped (step make_directory, EEXIST) when the directory was there already;
// failed at step check_path for a path that is no directory name (EINVAL, or EACCES when
// "/" cannot be listed), else at step make_directory with the component that could not
// be made and its errno. `path` of a skip or a check failure is the normalised path.
OpResult create_directory_path(const std::string& path);

}  // namespace vx

