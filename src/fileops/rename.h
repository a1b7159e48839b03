// Renaming: the engine that never replaces an existing name. The panel's rename command
// with its two-line input is in rename_dialog.h.
#pragma once

#include <cstddef>
#include <string>

#include "fileops/op_result.h"

namespace vx {

// Renames `from` to `to` only when `to` does not exist (EEXIST otherwise): atomically
// with renameat2(RENAME_NOREPLACE), or where a file system refuses that flag, by link and
// unlink for files, else by rename right after checking that `to` is absent. A link is
// renamed itself. A change of case only, on a file system that ignores case (where the
// new name already finds the same file), renames the file.
// A failure is step rename on `from` with the errno.
OpResult rename_no_replace(const std::string& from, const std::string& to);

// A rename typed for the entry `old_name` of directory `dir`: `typed` is a new name, or
// a path relative to `dir` or absolute (the entry then moves there, inside one file
// system). Nothing is ever replaced.
struct RenameOutcome {
    OpResult status;              // done also when the name stays the same
    std::string target;           // the full new path
    std::string new_name;         // its last component
    bool same_directory = false;  // the entry stays in `dir`
};
RenameOutcome rename_in_directory(const std::string& dir, const std::string& old_name,
                                  const std::string& typed);

}  // namespace vx

