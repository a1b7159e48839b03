// The one recursive delete every command uses: an engine without screen code that walks a
// tree through directory descriptors (never following a link, never changing a
// permission). The screen forms with the information box, the counters and the
// messages are in delete_dialogs.h.
#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "fileops/op_result.h"

namespace vx {

// What a delete has done so far.
struct DeleteCounts {
    std::uint64_t files = 0;        // files (and links, FIFOs ...) removed
    std::uint64_t directories = 0;  // directories removed
    bool cancelled = false;         // the cancel check said stop
};

enum class DeleteFailure { File, Directory };

// What the engine asks its caller. Every member may be left empty.
struct DeleteHooks {
    // " Delete also readonly files": without it a file the user may not write (by the
    // kernel's access check) is left alone and reported. With it the file goes when its
    // directory allows it. Permissions are never changed either way.
    bool delete_read_only = false;
    // Asked before each entry; true stops the walk (what is gone stays gone).
    std::function<bool()> cancel;
    // After each removal, with the counts so far. Called per entry: throttle there.
    std::function<void(const DeleteCounts&)> progress;
    // A file or directory that could not be removed, with the errno of the last try.
    std::function<void(DeleteFailure, const std::string& path, int error)> failed;
};

// One delete session; the counts run across its calls.
class TreeDelete {
public:
    explicit TreeDelete(DeleteHooks hooks);

    // Each call ends done (gone), cancelled (the cancel check said stop, path = the
    // call's path) or failed, with the first failure of the call: the path that stayed,
    // step remove, and its errno (every failure also goes to the `failed` hook).

    // Removes `path` with everything below it. A path that is not a directory (a file, a
    // link, even a link to a directory) is removed itself. Done when it is gone.
    OpResult remove_tree(const std::string& path);
    // Removes every directory below `dir` with its tree, keeping `dir`, its files and its
    // links. Done when no subdirectory is left.
    OpResult remove_subtrees(const std::string& dir);
    // Removes one non-directory by the read-only rule. Done when it is gone.
    OpResult remove_file(const std::string& path);

    const DeleteCounts& counts() const { return counts_; }

    // At most this many directories of one walk are open at a time, however deep the
    // tree: a directory closed on the way down is opened again through ".." of its child
    // on the way back up, and must still be the same directory.
    static constexpr std::size_t kMaxOpenDirectories = 16;

private:
    struct Frame;
    bool remove_tree_here(const std::string& path);
    bool remove_subtrees_here(const std::string& dir);
    bool remove_file_here(const std::string& path);
    void begin();
    OpResult finish(bool gone, const std::string& path);
    bool stop();
    bool remove_file_at(int parent, const char* name, unsigned char type, const std::string& path);
    bool remove_directory_at(int parent, const char* name, const std::string& parent_path);
    // Empties the directory open in `root` (below `parent`, which stays open) and, with
    // `remove_root`, removes it; with `directories_only` its own files and links stay.
    bool walk(int parent, Frame root, std::string path, bool remove_root, bool directories_only);
    struct Walk;
    bool visit_entry(Walk& w, const char* name, unsigned char type);
    int reopen_parent(Walk& w);
    std::optional<bool> end_of_pass(Walk& w);
    void fail(DeleteFailure kind, const std::string& path, int error);
    // Keeps the call's first failure for its result, without telling the hook.
    void note(const std::string& path, int error);
    // The walk stays on the file system it started on: a directory mounted inside the
    // tree is reported, never entered.
    bool same_file_system(int fd, struct stat* st = nullptr);

    DeleteHooks hooks_;
    DeleteCounts counts_;
    bool root_ = false;            // root may write anything on a writable mount: no access check
    std::optional<dev_t> device_;  // the file system the current walk started on
    std::optional<OpResult> failure_;  // the first failure of the current call
};

}  // namespace vx

