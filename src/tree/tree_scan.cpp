// The tree scan works on directory file descriptors (openat, fdopendir, d_type) so it
// never changes the process's current directory, never follows a link and can tell by
// st_dev where the drive's file system ends. It draws nothing and reads no key: what the
// caller shows and asks comes through its hooks.
#include "tree/tree_scan.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>
#include <vector>

#include "panels/sort.h"
#include "platform/file_services.h"
#include "text/format.h"
#include "tree/tree_cache.h"

namespace vx {

namespace {

// True only for "." and "..".
bool is_dot_name(const char* n) {
    return n[0] == '.' && (n[1] == '\0' || (n[1] == '.' && n[2] == '\0'));
}

// Appends each subdirectory it finds right after last_, depth first. After a child's recursive
// scan, last_ is the final node of that child's subtree, so the next sibling lands after it and
// the chain stays in tree order. Counts and the first unreadable path collect in result_.
class Scanner {
public:
    Scanner(TreeNode& start, const ScanLimits& limits, const TreeHooks& hooks)
        : hooks_(hooks), limits_(limits), last_(&start) {
        // Example: starting at level 2, recursive, with depth_limit 3, the limit is 5, so levels 3
        // and 4 are entered and level 5 is only listed. When not recursive, the start's children
        // are listed but not entered. A depth_limit of 0 means going down to kMaxTreeLevel.
        const int levels = limits.recursive ? limits.depth_limit : 1;
        const int limit = levels == 0 ? kMaxTreeLevel : start.level + levels;
        descend_below_ = std::min(limit, kMaxTreeLevel);
    }

    // Scans the directory open at `fd` (taken over) whose node has `level`.
    void scan(int fd, const std::string& path, int level) {
        // Level 255 is the deepest a tree holds; fd is closed here because this call owns it.
        if (level >= kMaxTreeLevel) {  // its subdirectories would be deeper than a tree goes
            ::close(fd);
            return;
        }
        const fs::DirHandle dir = fs::dir_from_fd(fd);
        if (!dir) {
            // errno is read right after the failed call, before anything can change it.
            unreadable(path, errno);
            return;
        }
        // All names are read before any child is entered, and sorting with compare_names fixes the
        // order of siblings in the chain.
        std::vector<std::string> names = subdirectories(dir.get());
        std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
            return compare_names(a, b) < 0;
        });

        const int child_level = level + 1;
        const bool descend = child_level < descend_below_;
        for (std::string& name : names) {
            // Checked before each child, so after a cancel every enclosing scan returns at its own
            // next check.
            if (stopped()) return;
            last_ = &insert_after(*last_, std::move(name), static_cast<std::uint16_t>(child_level));
            ++result_.directories;
            if (hooks_.progress) hooks_.progress(result_.directories);
            // The node is listed but not entered, so it stays a leaf.
            if (!descend) continue;

            const std::string child_path = fs::join(path, last_->name);
            // Opened relative to the parent's descriptor with O_NOFOLLOW, so a link put in place
            // of the directory makes the open fail instead of being followed.
            const int child = ::openat(::dirfd(dir.get()), last_->name.c_str(),
                                       O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            // The node stays in the tree as a leaf and is counted as unreadable.
            if (child < 0) {
                unreadable(child_path, errno);
                continue;
            }
            // A directory on another file system, such as a mount point below the drive, stays a
            // leaf.
            if (!same_file_system(child)) {
                ::close(child);
                continue;
            }
            scan(child, child_path, child_level);
        }
    }

    bool same_file_system(int fd) const {
        struct stat st {};
        // A failed fstat also counts as another file system, so that directory is not entered.
        return ::fstat(fd, &st) == 0 && st.st_dev == limits_.device;
    }

    void unreadable(const std::string& path, int error) {
        // Every call is counted, but only the first stores its path and error, because the
        // post-increment still reads 0 then.
        if (result_.unreadable++ > 0) return;
        result_.first_unreadable = path;
        result_.first_error = error;
    }

    ScanResult& result() { return result_; }

private:
    // The names of the directory's subdirectories, links and "." and ".." left out.
    static std::vector<std::string> subdirectories(DIR* dir) {
        std::vector<std::string> names;
        while (const dirent* e = ::readdir(dir)) {
            if (is_dot_name(e->d_name)) continue;
            // Some file systems leave d_type unset; fstatat without following links then decides,
            // and a failed stat drops the entry.
            if (e->d_type == DT_UNKNOWN) {
                struct stat st {};
                if (::fstatat(::dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 ||
                    !S_ISDIR(st.st_mode)) {
                    continue;
                }
            } else if (e->d_type != DT_DIR) {
                // Links and all other non-directories are left out.
                continue;
            }
            names.emplace_back(e->d_name);
        }
        return names;
    }

    bool stopped() {
        // Once the scan is cancelled, the hook is not asked again.
        if (!result_.cancelled && hooks_.cancel && hooks_.cancel()) result_.cancelled = true;
        return result_.cancelled;
    }

    // The hooks and limits are held by reference, so they must outlive the Scanner, as they do
    // within scan_directory.
    const TreeHooks& hooks_;
    const ScanLimits& limits_;
    TreeNode* last_;
    int descend_below_ = kMaxTreeLevel;  // children of this level or deeper are not entered
    ScanResult result_;
};

void report(const TreeHooks& hooks, const std::string& text) {
    if (hooks.message) hooks.message(text);
}

// Scans the node's directory with the hooks' box around it and reports what could not
// be read.
void scan_with_box(TreeNode& node, const std::string& path, const ScanLimits& limits,
                   const TreeHooks& hooks) {
    if (hooks.begin) hooks.begin();
    const ScanResult result = scan_directory(node, path, limits, hooks);
    if (hooks.end) hooks.end();
    if (result.unreadable > 0) report(hooks, unreadable_text(result));
}

void save_cache(const std::string& file, const TreeNode& root, const TreeHooks& hooks) {
    if (file.empty()) return;
    // Only a failed write is reported; a skipped write (a name too long for a record) passes
    // silently.
    if (write_tree_file(file, root) == CacheWrite::failed) {
        report(hooks, sformat("File open error %s \n", file.c_str()));
    }
}

dev_t device_of(const std::string& path) {
    struct stat st {};
    // Gives 0 when stat fails.
    return ::stat(path.c_str(), &st) == 0 ? st.st_dev : 0;
}

}  // namespace

ScanResult scan_directory(TreeNode& node, const std::string& path, const ScanLimits& limits,
                          const TreeHooks& hooks) {
    Scanner scanner(node, limits, hooks);
    // The drive root may be reached through a link in its path; below it, never.
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (node.level > 0 ? O_NOFOLLOW : 0);
    const int fd = ::open(path.c_str(), flags);
    // A start directory that cannot be opened is reported like any unreadable child.
    if (fd < 0) {
        scanner.unreadable(path, errno);
    } else if (!scanner.same_file_system(fd)) {
        ::close(fd);
    } else {
        scanner.scan(fd, path, node.level);
    }
    return std::move(scanner.result());
}

std::string unreadable_text(const ScanResult& result) {
    // Example: three unreadable directories give "Cant change to <first path> and 2 more".
    std::string text = sformat("Cant change to %s", result.first_unreadable.c_str());
    if (result.unreadable > 1) text += sformat(" and %d more", result.unreadable - 1);
    return text;
}

void load_tree(TreeNode& root, const std::string& mount_point, TreeLoad how, TreeOptions& opts) {
    const std::string file = tree_cache_file(opts.cache_dir, mount_point);
    if (how == TreeLoad::save_only) {
        save_cache(file, root, opts.hooks);
        return;
    }
    // The cache is used only when it was asked for, could be read and was made for this mount
    // point; otherwise the drive is scanned anew.
    const bool cached = how == TreeLoad::cached && !file.empty() && read_tree_file(file, root) &&
                        root.name == mount_point;
    if (!cached) {
        // A cache of another mount may have been read in full, so it is freed and the root reset
        // before scanning.
        free_tree(root);
        root.prev = nullptr;
        root.level = 0;
        root.name = mount_point;
        ScanLimits limits;
        // The mount point's device limits the scan to the drive's own file system.
        limits.device = device_of(mount_point);
        limits.recursive = opts.recursive;
        scan_with_box(root, mount_point, limits, opts.hooks);
        save_cache(file, root, opts.hooks);
    }
    // The cache holds only names and levels, so parents and prefixes are derived on every load.
    link_parents(root);
    build_prefixes(root, opts.ascii);
}

TreeNode& refresh_subtree(TreeNode& node, int depth_limit, TreeOptions& opts) {
    TreeNode& root = *tree_root(&node);
    // node_path below follows parent links, so they are linked first.
    link_parents(root);
    remove_subtree(node);
    // Leaves opts.recursive set to true for the caller's later calls.
    opts.recursive = true;

    ScanLimits limits;
    limits.device = device_of(root.name);
    limits.depth_limit = depth_limit;
    // Rescans into node, so the new subtree follows it in the chain.
    scan_with_box(node, node_path(&node), limits, opts.hooks);
    save_cache(tree_cache_file(opts.cache_dir, root.name), root, opts.hooks);
    // The new nodes change parents and sibling lines, so both are rebuilt for the whole tree.
    link_parents(root);
    build_prefixes(root, opts.ascii);
    return node;
}

}  // namespace vx
