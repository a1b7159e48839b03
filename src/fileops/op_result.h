// The result every file-operation engine returns: what happened, at which step, on
// which path, with which errno. The engines word nothing; the dialogs beside them turn a
// result into the user's text, and headless callers (find, compare, directory size,
// archive extraction) read it as it is.
#pragma once

#include <cerrno>
#include <string>

namespace vx {

enum class OpStatus {
    done,       // the operation is complete
    skipped,    // nothing was done, by an answer; the caller goes on
    cancelled,  // stopped by an answer, the cancel check or a shutdown
    failed,     // a step failed: `step`, `path` and `error` say which, where and why
};

// The step an operation ended at. For skipped and cancelled results it says what
// decided it.
enum class OpStep {
    none,
    skip_answer,    // the overwrite question was answered Skip
    no_answer,      // ... answered No
    cancel_answer,  // ... answered Cancel
    cancel_check,   // the cancel check (or a shutdown) stopped the work
    check_source,   // looking at the source: missing or not reachable
    open_source,
    list_source,    // listing a directory, or no name matched a mask
    check_path,     // looking at a path: unusable, or "/" cannot be listed
    check_target,   // the target cannot be written to (an empty path, "/")
    same_file,      // source and target are one file
    cycle,          // the target lies inside the source tree
    read_only,      // a read-only target that is not to be replaced
    create_target,  // the target file (or the directory for it) could not be made
    free_space,     // the target's file system has no room for the file
    read,
    write,
    make_node,      // a link, FIFO or device node made anew
    make_directory,
    rename,
    remove,
    set_attributes,
    set_time,
    move,  // a move as a whole; `error` is the errno of its last failure
};

struct OpResult {
    OpStatus status = OpStatus::done;
    OpStep step = OpStep::none;
    std::string path;  // the path the step was working on
    int error = 0;     // errno of the failure; 0 when there was none

    // The path is taken by reference so that an `errno` argument is read before
    // anything is allocated.
    static OpResult failure(OpStep step, const std::string& path, int error) {
        return {OpStatus::failed, step, path, error};
    }
    static OpResult skip(OpStep why, const std::string& path = {}) {
        return {OpStatus::skipped, why, path, 0};
    }
    static OpResult cancel(OpStep why, const std::string& path = {}) {
        return {OpStatus::cancelled, why, path, 0};
    }

    bool ok() const { return status == OpStatus::done; }
    explicit operator bool() const { return ok(); }
    bool is(OpStatus s) const { return status == s; }
    bool failed() const { return status == OpStatus::failed; }
    bool unsupported() const { return failed() && error == ENOTSUP; }
};

}  // namespace vx
