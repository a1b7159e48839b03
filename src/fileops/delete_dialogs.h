// The screen forms of the recursive delete: the information box with the counters, the
// failure messages and the summary around a TreeDelete.
#pragma once

#include <string>

#include "fileops/delete_tree.h"

namespace vx {

// The tree delete command: clears the counters, shows " %d Directories deleted ! " and
// " %d Files deleted " in an information box while it runs (Esc asks " Cancel operation
// ? "), reports each failure, and with `report` ends with "%d Files and %d Directories
// deleted !". True when `dir` is gone.
bool delete_tree(const std::string& dir, bool report);

// The same, telling also what was done and whether the user cancelled.
struct TreeDeleteOutcome {
    bool gone = false;
    DeleteCounts counts;
    OpResult result;  // the engine's result
};
TreeDeleteOutcome run_delete_tree(const std::string& dir, bool report);

// The tree window's delete: every directory below `dir` with its tree, in the same box,
// then the summary message. Returns what was done.
DeleteCounts delete_subtrees(const std::string& dir);

// Deletes one file (or link) with the " Delete also readonly files" rule, reporting
// "Error : File %s not deleted !" with `shown` when it stays. True when it is gone.
bool delete_file_reported(const std::string& path, const std::string& shown);

// The message for one path the delete left: "Error : File %s not deleted !" or
// "Error : Dir  %s not deleted !".
std::string delete_failure_text(DeleteFailure kind, const std::string& path);

}  // namespace vx
