// The recursive delete: a walk through directory descriptors (openat, fdopendir,
// unlinkat) that never follows a link and never changes a permission. It draws nothing;
// the information box and messages around it are in delete_dialogs.cpp.
#include "fileops/delete_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/file_services.h"
#include "platform/signals.h"

namespace vx {

namespace {

// Passes over one directory: a pass that removed something but left the directory not
// empty (a listing that skipped names removed under it, or names that appeared) is
// followed by another, up to this many.
constexpr int kMaxPasses = 4;

using fs::DirHandle;

// Opens a directory for a walk; the handle owns the descriptor.
DirHandle open_directory(int parent, const char* name, int flags) {
    return fs::dir_from_fd(openat(parent, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | flags));
}

bool is_dot_or_dotdot(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

unsigned char type_of(mode_t mode) {
    if (S_ISDIR(mode)) return DT_DIR;
    if (S_ISLNK(mode)) return DT_LNK;
    return DT_REG;
}

// The user may not write the file: the kernel's answer for the effective user, which
// counts ACLs and read-only mounts. Links have no permissions of their own.
bool read_only_at(int parent, const char* name) {
    if (faccessat(parent, name, W_OK, AT_EACCESS) == 0) return false;
    return errno == EACCES || errno == EPERM || errno == EROFS;
}

// A path split into the directory that holds it and its last name. Trailing slashes go;
// "/", "." and ".." have no name of their own.
struct Split {
    std::string parent;
    std::string name;
};
Split split_path(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {".", path};
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

bool nameless(const std::string& name) {
    return name.empty() || name == "." || name == ".." || name == "/";
}

}  // namespace

TreeDelete::TreeDelete(DeleteHooks hooks) : hooks_(std::move(hooks)), root_(geteuid() == 0) {}

// One directory of a walk.
struct TreeDelete::Frame {
    std::string name;          // its name in the directory above
    std::size_t path_len = 0;  // the length of the walk's path above it
    dev_t dev = 0;
    ino_t ino = 0;
    DirHandle dir;  // null while closed to keep the descriptors few
    bool removed_any = false;
    bool failed_any = false;
    int passes = 0;
    // Names that stay (their failure has been reported): a directory read again from its
    // start after being closed does not try them twice.
    std::vector<std::string> kept;

    void next_pass() {
        rewinddir(dir.get());
        removed_any = failed_any = false;
        kept.clear();
    }
    void settled(const char* entry, bool gone) {
        if (gone) {
            removed_any = true;
        } else {
            failed_any = true;
            kept.emplace_back(entry);
        }
    }
};

bool TreeDelete::stop() {
    // A program shutting down stops at once, without the break-in question.
    if (!counts_.cancelled &&
        (signals::terminate_requested() || (hooks_.cancel && hooks_.cancel())))
        counts_.cancelled = true;
    return counts_.cancelled;
}

bool TreeDelete::same_file_system(int fd, struct stat* out) {
    struct stat st {};
    if (fstat(fd, &st) != 0) return false;
    if (!device_) device_ = st.st_dev;
    if (out) *out = st;
    return st.st_dev == *device_;
}

void TreeDelete::note(const std::string& path, int error) {
    if (!failure_) failure_ = OpResult::failure(OpStep::remove, path, error);
}

void TreeDelete::fail(DeleteFailure kind, const std::string& path, int error) {
    note(path, error);
    if (hooks_.failed) hooks_.failed(kind, path, error);
}

void TreeDelete::begin() {
    failure_.reset();
}

OpResult TreeDelete::finish(bool gone, const std::string& path) {
    if (gone) return {};
    if (counts_.cancelled) return OpResult::cancel(OpStep::cancel_check, path);
    if (failure_) return *failure_;
    return OpResult::failure(OpStep::remove, path, EIO);
}

bool TreeDelete::remove_file_at(int parent, const char* name, unsigned char type,
                                const std::string& dir) {
    // Root may write anything on a writable mount, and on a read-only one the unlink
    // fails by itself: only other users need the access check.
    if (!hooks_.delete_read_only && !root_ && type != DT_LNK && read_only_at(parent, name)) {
        fail(DeleteFailure::File, fs::join(dir, name), EACCES);
        return false;
    }
    if (unlinkat(parent, name, 0) != 0) {
        if (errno == ENOENT) return true;  // someone else was quicker
        fail(DeleteFailure::File, fs::join(dir, name), errno);
        return false;
    }
    ++counts_.files;
    if (hooks_.progress) hooks_.progress(counts_);
    return true;
}

bool TreeDelete::remove_directory_at(int parent, const char* name, const std::string& parent_path) {
    const std::string path = fs::join(parent_path, name);
    DirHandle dir = open_directory(parent, name, O_NOFOLLOW);
    if (!dir) {
        const int err = errno;
        if (err == ENOENT) return true;
        // Replaced by a link or a file since it was listed: that is what gets removed.
        if (err == ENOTDIR || err == ELOOP) {
            struct stat st {};
            if (fstatat(parent, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
                if (errno == ENOENT) return true;
                note(path, errno);
                return false;
            }
            if (!S_ISDIR(st.st_mode))
                return remove_file_at(parent, name, type_of(st.st_mode), parent_path);
        }
        fail(DeleteFailure::Directory, path, err);
        return false;
    }
    struct stat st {};
    if (!same_file_system(dirfd(dir.get()), &st)) {
        fail(DeleteFailure::Directory, path, EXDEV);
        return false;
    }
    Frame root;
    root.name = name;
    root.dev = st.st_dev;
    root.ino = st.st_ino;
    root.dir = std::move(dir);
    return walk(parent, std::move(root), path, true, false);
}

// One walk: the frames from its directory down to the one being read, how many of them
// are open, and the path of the deepest.
struct TreeDelete::Walk {
    int parent = AT_FDCWD;  // holds the walk's own directory, and stays open
    std::string path;
    bool remove_root = true;
    bool directories_only = false;
    std::vector<Frame> stack;
    std::size_t open_count = 1;

    // One more directory is open: past the limit the shallowest open one below the
    // deepest is closed.
    void opened() {
        if (++open_count <= kMaxOpenDirectories) return;
        for (std::size_t i = 0; i + 1 < stack.size(); ++i) {
            if (stack[i].dir) {
                stack[i].dir.reset();
                --open_count;
                return;
            }
        }
    }
};

// Depth first without recursion. Only the deepest directories stay open; one closed on
// the way down is opened again through ".." when its last child is done, and must be
// the directory that was left (device and inode), or the walk ends there.
bool TreeDelete::walk(int parent, Frame root, std::string path, bool remove_root,
                      bool directories_only) {
    Walk w;
    w.parent = parent;
    w.path = std::move(path);
    w.remove_root = remove_root;
    w.directories_only = directories_only;
    w.stack.push_back(std::move(root));
    for (;;) {
        Frame& f = w.stack.back();
        errno = 0;
        if (const dirent* e = readdir(f.dir.get())) {
            if (!visit_entry(w, e->d_name, e->d_type)) return false;
            continue;
        }
        if (errno != 0) {
            note(w.path, errno);
            f.failed_any = true;
        }
        if (const std::optional<bool> end = end_of_pass(w)) return *end;
    }
}

// One name of the deepest directory: a file is removed, a directory entered. False when
// the cancel check stops the walk.
bool TreeDelete::visit_entry(Walk& w, const char* name, unsigned char type) {
    Frame& f = w.stack.back();
    const bool at_root = w.stack.size() == 1;
    const int fd = dirfd(f.dir.get());
    if (is_dot_or_dotdot(name)) return true;
    if (!f.kept.empty() && std::find(f.kept.begin(), f.kept.end(), name) != f.kept.end())
        return true;
    if (type == DT_UNKNOWN) {
        struct stat st {};
        if (fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (at_root && w.directories_only) return true;
            if (stop()) return false;
            const int err = errno;
            if (err != ENOENT) fail(DeleteFailure::File, fs::join(w.path, name), err);
            f.settled(name, err == ENOENT);
            return true;
        }
        type = type_of(st.st_mode);
    }
    if (at_root && w.directories_only && type != DT_DIR) return true;
    if (stop()) return false;
    if (type != DT_DIR) {
        f.settled(name, remove_file_at(fd, name, type, w.path));
        return true;
    }
    DirHandle child = open_directory(fd, name, O_NOFOLLOW);
    if (!child) {
        // As for the walk's own directory: gone, or no longer a directory.
        f.settled(name, remove_directory_at(fd, name, w.path));
        return true;
    }
    struct stat st {};
    if (!same_file_system(dirfd(child.get()), &st)) {
        fail(DeleteFailure::Directory, fs::join(w.path, name), EXDEV);
        f.settled(name, false);
        return true;
    }
    Frame next;
    next.name = name;
    next.path_len = w.path.size();
    next.dev = st.st_dev;
    next.ino = st.st_ino;
    next.dir = std::move(child);
    fs::append_name(w.path, name);
    w.stack.push_back(std::move(next));  // `f` is not used after this
    w.opened();
    return true;
}

// The directory above the deepest, opened again through ".." when it was closed; it
// must still be the directory that was left. Its descriptor, or -1 (reported).
int TreeDelete::reopen_parent(Walk& w) {
    Frame& f = w.stack.back();
    Frame& up = w.stack[w.stack.size() - 2];
    if (!up.dir) {
        const std::string up_path = w.path.substr(0, f.path_len);
        DirHandle again = open_directory(dirfd(f.dir.get()), "..", O_NOFOLLOW);
        struct stat st {};
        if (!again || fstat(dirfd(again.get()), &st) != 0 || st.st_dev != up.dev ||
            st.st_ino != up.ino) {
            fail(DeleteFailure::Directory, up_path, again ? ESTALE : errno);
            return -1;
        }
        up.dir = std::move(again);
        w.opened();
    }
    return dirfd(up.dir.get());
}

// One pass over the deepest directory is complete: it is read again when names were
// removed under the listing, else removed (unless it is the kept root) and left. The
// walk's result when it ends here, else nullopt.
std::optional<bool> TreeDelete::end_of_pass(Walk& w) {
    Frame& f = w.stack.back();
    const bool at_root = w.stack.size() == 1;
    if (at_root && !w.remove_root) {
        if (f.failed_any) return false;
        if (!f.removed_any || ++f.passes >= kMaxPasses) return true;
        f.next_pass();
        return std::nullopt;
    }
    int parent_fd = w.parent;
    if (!at_root) {
        parent_fd = reopen_parent(w);
        if (parent_fd < 0) return false;
    }
    bool gone = false;
    if (f.failed_any) {
        fail(DeleteFailure::Directory, w.path, ENOTEMPTY);
    } else if (unlinkat(parent_fd, f.name.c_str(), AT_REMOVEDIR) == 0) {
        ++counts_.directories;
        if (hooks_.progress) hooks_.progress(counts_);
        gone = true;
    } else {
        const int err = errno;
        const bool not_empty = err == ENOTEMPTY || err == EEXIST;
        if (err == ENOENT) {
            gone = true;
        } else if (not_empty && f.removed_any && ++f.passes < kMaxPasses) {
            f.next_pass();  // names removed under the listing, or new ones
            return std::nullopt;
        } else {
            fail(DeleteFailure::Directory, w.path, not_empty ? ENOTEMPTY : err);
        }
    }
    if (at_root) return gone;
    const std::string name = std::move(f.name);
    w.path.resize(f.path_len);
    w.stack.pop_back();
    --w.open_count;
    w.stack.back().settled(name.c_str(), gone);
    return std::nullopt;
}

OpResult TreeDelete::remove_tree(const std::string& path) {
    begin();
    return finish(remove_tree_here(path), path);
}

bool TreeDelete::remove_tree_here(const std::string& path) {
    const Split s = split_path(path);
    if (nameless(s.name)) {
        fail(DeleteFailure::Directory, path, EINVAL);
        return false;
    }
    const fs::File parent(open(s.parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (parent.fd() < 0) {
        fail(DeleteFailure::Directory, path, errno);
        return false;
    }
    // A mount point can never be removed: its contents are not emptied for nothing.
    device_.reset();
    same_file_system(parent.fd());
    struct stat st {};
    if (fstatat(parent.fd(), s.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        fail(DeleteFailure::Directory, path, errno);
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        return remove_directory_at(parent.fd(), s.name.c_str(), s.parent);
    }
    if (stop()) return false;
    return remove_file_at(parent.fd(), s.name.c_str(), type_of(st.st_mode), s.parent);
}

OpResult TreeDelete::remove_file(const std::string& path) {
    begin();
    return finish(remove_file_here(path), path);
}

bool TreeDelete::remove_file_here(const std::string& path) {
    const Split s = split_path(path);
    if (nameless(s.name)) {
        fail(DeleteFailure::File, path, EINVAL);
        return false;
    }
    const fs::File parent(open(s.parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat st {};
    if (parent.fd() < 0 || fstatat(parent.fd(), s.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        fail(DeleteFailure::File, path, errno);
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        fail(DeleteFailure::File, path, EISDIR);
        return false;
    }
    return remove_file_at(parent.fd(), s.name.c_str(), type_of(st.st_mode), s.parent);
}

OpResult TreeDelete::remove_subtrees(const std::string& dir) {
    begin();
    return finish(remove_subtrees_here(dir), dir);
}

bool TreeDelete::remove_subtrees_here(const std::string& dir) {
    // The directory itself is where the user stands: it may be reached through links.
    DirHandle handle = open_directory(AT_FDCWD, dir.c_str(), 0);
    if (!handle) {
        fail(DeleteFailure::Directory, dir, errno);
        return false;
    }
    device_.reset();
    struct stat st {};
    same_file_system(dirfd(handle.get()), &st);
    Frame root;
    root.dev = st.st_dev;
    root.ino = st.st_ino;
    root.dir = std::move(handle);
    return walk(AT_FDCWD, std::move(root), dir, false, true);
}

}  // namespace vx
