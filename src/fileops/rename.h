// Renaming: the engine that never replaces an existing name, and the panel's rename
// command with its two-line input.
#pragma once

#include <cstddef>
#include <string>

#include "panels/panel.h"
#include "platform/file_services.h"

namespace vx {

// Renames `from` to `to` only when `to` does not exist (EEXIST otherwise): atomically
// with renameat2(RENAME_NOREPLACE), or where a file system refuses that flag, by link and
// unlink for files, else by rename right after checking that `to` is absent. A link is
// renamed itself. A change of case only, on a file system that ignores case (where the
// new name already finds the same file), renames the file.
fs::Status rename_no_replace(const std::string& from, const std::string& to);

// A rename typed for the entry `old_name` of directory `dir`: `typed` is a new name, or
// a path relative to `dir` or absolute (the entry then moves there, inside one file
// system). Nothing is ever replaced.
struct RenameOutcome {
    fs::Status status;
    std::string target;           // the full new path
    std::string new_name;         // its last component
    bool same_directory = false;  // the entry stays in `dir`
};
RenameOutcome rename_in_directory(const std::string& dir, const std::string& old_name,
                                  const std::string& typed);

// The rename command for the entry at `cursor` (not in archive panels or find lists):
// " Rename File : %-13s\n New Name    : " at column 10, ten rows below the current
// window's top; after Enter the entry is renamed, or "Rename Error  %s -> %s " shows and
// nothing changes. The entry keeps its place in the list with its new name (an entry
// moved into another directory leaves the list). True when the list changed.
bool rename_entry(Panel& panel, std::size_t cursor);

}  // namespace vx
