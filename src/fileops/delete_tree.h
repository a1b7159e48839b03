// The one recursive delete every command uses: an engine without screen code that walks a
// tree through directory descriptors (never following a link, never changing a
// permission), and the screen forms with the information box, the counters and the
// messages.
#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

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

    // Removes `path` with everything below it. A path that is not a directory (a file, a
    // link, even a link to a directory) is removed itself. True when it is gone.
    bool remove_tree(const std::string& path);
    // Removes every directory below `dir` with its tree, keeping `dir`, its files and its
    // links. True when no subdirectory is left.
    bool remove_subtrees(const std::string& dir);
    // Removes one non-directory by the read-only rule. True when it is gone.
    bool remove_file(const std::string& path);

    const DeleteCounts& counts() const { return counts_; }

    // At most this many directories of one walk are open at a time, however deep the
    // tree: a directory closed on the way down is opened again through ".." of its child
    // on the way back up, and must still be the same directory.
    static constexpr std::size_t kMaxOpenDirectories = 16;

private:
    struct Frame;
    bool stop();
    bool remove_file_at(int parent, const char* name, unsigned char type, const std::string& path);
    bool remove_directory_at(int parent, const char* name, const std::string& parent_path);
    // Empties the directory open in `root` (below `parent`, which stays open) and, with
    // `remove_root`, removes it; with `directories_only` its own files and links stay.
    bool walk(int parent, Frame root, std::string path, bool remove_root, bool directories_only);
    void fail(DeleteFailure kind, const std::string& path, int error);
    // The walk stays on the file system it started on: a directory mounted inside the
    // tree is reported, never entered.
    bool same_file_system(int fd, struct stat* st = nullptr);

    DeleteHooks hooks_;
    DeleteCounts counts_;
    bool root_ = false;            // root may write anything on a writable mount: no access check
    std::optional<dev_t> device_;  // the file system the current walk started on
};

// The tree delete command: clears the counters, shows " %d Directories deleted ! " and
// " %d Files deleted " in an information box while it runs (Esc asks " Cancel operation
// ? "), reports each failure, and with `report` ends with "%d Files and %d Directories
// deleted !". True when `dir` is gone.
bool delete_tree(const std::string& dir, bool report);

// The same, telling also what was done and whether the user cancelled.
struct TreeDeleteOutcome {
    bool gone = false;
    DeleteCounts counts;
};
TreeDeleteOutcome run_delete_tree(const std::string& dir, bool report);

// The tree window's delete: every directory below `dir` with its tree, in the same box,
// then the summary message. Returns what was done.
DeleteCounts delete_subtrees(const std::string& dir);

// Deletes one file (or link) with the " Delete also readonly files" rule, reporting
// "Error : File %s not deleted !" with `shown` when it stays. True when it is gone.
bool delete_file_reported(const std::string& path, const std::string& shown);

}  // namespace vx
