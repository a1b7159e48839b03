// The recursive delete: a walk through directory descriptors (openat, fdopendir,
// unlinkat) that never follows a link and never changes a permission, and the
// information box and messages around it.
#include "fileops/delete_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>

#include "config/setup_file.h"
#include "text/format.h"
#include "ui/message_box.h"
#include "ui/window.h"

namespace vx {

namespace {

// Passes over one directory: a pass that removed something but left the directory not
// empty (a listing that skipped names removed under it, or names that appeared) is
// followed by another, up to this many.
constexpr int kMaxPasses = 4;

struct DirCloser {
    void operator()(DIR* d) const { closedir(d); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

// Opens a directory for a walk; the handle owns the descriptor.
DirHandle open_directory(int parent, const char* name, int flags) {
    const int fd = openat(parent, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | flags);
    if (fd < 0) return nullptr;
    DIR* d = fdopendir(fd);
    if (!d) {
        const int err = errno;
        close(fd);
        errno = err;
    }
    return DirHandle(d);
}

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

bool is_dot_or_dotdot(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

std::string child_path(const std::string& dir, std::string_view name) {
    std::string p;
    p.reserve(dir.size() + 1 + name.size());
    p = dir;
    if (p.empty() || p.back() != '/') p += '/';
    p += name;
    return p;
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

bool TreeDelete::stop() {
    if (!counts_.cancelled && hooks_.cancel && hooks_.cancel()) counts_.cancelled = true;
    return counts_.cancelled;
}

bool TreeDelete::same_file_system(int fd) {
    struct stat st {};
    if (fstat(fd, &st) != 0) return false;
    if (!device_) device_ = st.st_dev;
    return st.st_dev == *device_;
}

void TreeDelete::fail(DeleteFailure kind, const std::string& path, int error) {
    if (hooks_.failed) hooks_.failed(kind, path, error);
}

bool TreeDelete::remove_file_at(int parent, const char* name, unsigned char type,
                                const std::string& dir) {
    // Root may write anything on a writable mount, and on a read-only one the unlink
    // fails by itself: only other users need the access check.
    if (!hooks_.delete_read_only && !root_ && type != DT_LNK && read_only_at(parent, name)) {
        fail(DeleteFailure::File, child_path(dir, name), EACCES);
        return false;
    }
    if (unlinkat(parent, name, 0) != 0) {
        if (errno == ENOENT) return true;  // someone else was quicker
        fail(DeleteFailure::File, child_path(dir, name), errno);
        return false;
    }
    ++counts_.files;
    if (hooks_.progress) hooks_.progress(counts_);
    return true;
}

bool TreeDelete::remove_at(int parent, const char* name, unsigned char type,
                           const std::string& dir) {
    if (type == DT_UNKNOWN) {
        struct stat st {};
        if (fstatat(parent, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT) return true;
            fail(DeleteFailure::File, child_path(dir, name), errno);
            return false;
        }
        type = type_of(st.st_mode);
    }
    if (type == DT_DIR) return remove_directory_at(parent, name, dir);
    return remove_file_at(parent, name, type, dir);
}

TreeDelete::Pass TreeDelete::clear_directory(DIR* dir, const std::string& path,
                                             bool directories_only) {
    Pass pass;
    const int fd = dirfd(dir);
    for (;;) {
        errno = 0;
        const dirent* e = readdir(dir);
        if (!e) {
            if (errno != 0) pass.failed_any = true;
            break;
        }
        if (is_dot_or_dotdot(e->d_name)) continue;
        unsigned char type = e->d_type;
        if (directories_only && type == DT_UNKNOWN) {
            struct stat st {};
            if (fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
            type = type_of(st.st_mode);
        }
        if (directories_only && type != DT_DIR) continue;
        if (stop()) break;
        const bool gone = remove_at(fd, e->d_name, type, path);
        (gone ? pass.removed_any : pass.failed_any) = true;
        if (counts_.cancelled) break;
    }
    return pass;
}

bool TreeDelete::remove_directory_at(int parent, const char* name, const std::string& parent_path) {
    const std::string path = child_path(parent_path, name);
    const DirHandle dir = open_directory(parent, name, O_NOFOLLOW);
    if (!dir) {
        const int err = errno;
        if (err == ENOENT) return true;
        // Replaced by a link or a file since it was listed: that is what gets removed.
        if (err == ENOTDIR || err == ELOOP) {
            struct stat st {};
            if (fstatat(parent, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
            if (!S_ISDIR(st.st_mode))
                return remove_file_at(parent, name, type_of(st.st_mode), parent_path);
        }
        fail(DeleteFailure::Directory, path, err);
        return false;
    }
    if (!same_file_system(dirfd(dir.get()))) {
        fail(DeleteFailure::Directory, path, EXDEV);
        return false;
    }
    for (int pass = 0; pass < kMaxPasses; ++pass) {
        if (pass > 0) rewinddir(dir.get());
        const Pass done = clear_directory(dir.get(), path, false);
        if (counts_.cancelled) return false;
        if (done.failed_any) break;
        if (unlinkat(parent, name, AT_REMOVEDIR) == 0) {
            ++counts_.directories;
            if (hooks_.progress) hooks_.progress(counts_);
            return true;
        }
        const int err = errno;
        if (err == ENOENT) return true;
        if ((err == ENOTEMPTY || err == EEXIST) && done.removed_any) continue;
        fail(DeleteFailure::Directory, path, err);
        return false;
    }
    fail(DeleteFailure::Directory, path, ENOTEMPTY);
    return false;
}

bool TreeDelete::remove_tree(const std::string& path) {
    const Split s = split_path(path);
    if (nameless(s.name)) {
        fail(DeleteFailure::Directory, path, EINVAL);
        return false;
    }
    const Fd parent(open(s.parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (parent.get() < 0) {
        fail(DeleteFailure::Directory, path, errno);
        return false;
    }
    // A mount point can never be removed: its contents are not emptied for nothing.
    device_.reset();
    same_file_system(parent.get());
    struct stat st {};
    if (fstatat(parent.get(), s.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        fail(DeleteFailure::Directory, path, errno);
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        return remove_directory_at(parent.get(), s.name.c_str(), s.parent);
    }
    if (stop()) return false;
    return remove_file_at(parent.get(), s.name.c_str(), type_of(st.st_mode), s.parent);
}

bool TreeDelete::remove_file(const std::string& path) {
    const Split s = split_path(path);
    if (nameless(s.name)) {
        fail(DeleteFailure::File, path, EINVAL);
        return false;
    }
    const Fd parent(open(s.parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat st {};
    if (parent.get() < 0 || fstatat(parent.get(), s.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        fail(DeleteFailure::File, path, errno);
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        fail(DeleteFailure::File, path, EISDIR);
        return false;
    }
    return remove_file_at(parent.get(), s.name.c_str(), type_of(st.st_mode), s.parent);
}

bool TreeDelete::remove_subtrees(const std::string& dir) {
    // The directory itself is where the user stands: it may be reached through links.
    const DirHandle handle = open_directory(AT_FDCWD, dir.c_str(), 0);
    if (!handle) {
        fail(DeleteFailure::Directory, dir, errno);
        return false;
    }
    device_.reset();
    same_file_system(dirfd(handle.get()));
    for (int pass = 0; pass < kMaxPasses; ++pass) {
        if (pass > 0) rewinddir(handle.get());
        const Pass done = clear_directory(handle.get(), dir, true);
        if (counts_.cancelled || done.failed_any) return false;
        if (!done.removed_any) return true;
    }
    return true;
}

// ---- The screen forms --------------------------------------------------------------

namespace {

using Clock = std::chrono::steady_clock;
// At most 20 redraws a second, however fast the files go.
constexpr auto kRedrawInterval = std::chrono::milliseconds(50);

// The information box of a running delete: directories on row 1, files on row 2.
class DeleteBox {
public:
    DeleteBox() {
        const std::string blank(32, ' ');
        if (openInfoBox(slot_, blank + "\n" + blank) != 0) slot_.reset();
    }
    ~DeleteBox() { closeInfoBox(slot_); }
    DeleteBox(const DeleteBox&) = delete;
    DeleteBox& operator=(const DeleteBox&) = delete;

    void show(const DeleteCounts& c, bool now) {
        if (!slot_) return;
        const Clock::time_point t = Clock::now();
        if (!now && t - last_ < kRedrawInterval) return;
        last_ = t;
        Window* const before = currentWindow();
        selectWindow(slot_.get());
        const int last = slot_->width - 3;
        writeField(
            sformat(" %llu Directories deleted ! ", static_cast<unsigned long long>(c.directories)),
            1, 1, last, FieldPad);
        writeField(sformat(" %llu Files deleted ", static_cast<unsigned long long>(c.files)), 1, 2,
                   last, FieldPad);
        selectWindow(before);
    }

private:
    WindowSlot slot_;
    Clock::time_point last_{};
};

void report_failure(DeleteFailure kind, const std::string& path) {
    if (kind == DeleteFailure::File) {
        showMessagef("Error : File %s not deleted !", path.c_str());
    } else {
        showMessagef("Error : Dir  %s not deleted !", path.c_str());
    }
}

DeleteHooks screen_hooks(DeleteBox* box) {
    DeleteHooks hooks;
    hooks.delete_read_only = preference(Pref::DeleteReadOnly) != 0;
    hooks.cancel = [] { return breakIn(); };
    if (box) hooks.progress = [box](const DeleteCounts& c) { box->show(c, false); };
    hooks.failed = [](DeleteFailure kind, const std::string& path, int) {
        report_failure(kind, path);
    };
    return hooks;
}

void show_summary(const DeleteCounts& c) {
    showMessagef("%llu Files and %llu Directories deleted !",
                 static_cast<unsigned long long>(c.files),
                 static_cast<unsigned long long>(c.directories));
}

}  // namespace

TreeDeleteOutcome run_delete_tree(const std::string& dir, bool report) {
    TreeDeleteOutcome out;
    {
        DeleteBox box;
        TreeDelete session(screen_hooks(&box));
        box.show(session.counts(), true);
        out.gone = session.remove_tree(dir);
        out.counts = session.counts();
    }
    if (report) show_summary(out.counts);
    return out;
}

bool delete_tree(const std::string& dir, bool report) {
    return run_delete_tree(dir, report).gone;
}

DeleteCounts delete_subtrees(const std::string& dir) {
    DeleteCounts counts;
    {
        DeleteBox box;
        TreeDelete session(screen_hooks(&box));
        box.show(session.counts(), true);
        session.remove_subtrees(dir);
        counts = session.counts();
    }
    show_summary(counts);
    return counts;
}

bool delete_file_reported(const std::string& path, const std::string& shown) {
    DeleteHooks hooks;
    hooks.delete_read_only = preference(Pref::DeleteReadOnly) != 0;
    hooks.failed = [&shown](DeleteFailure, const std::string&, int) {
        report_failure(DeleteFailure::File, shown);
    };
    return TreeDelete(std::move(hooks)).remove_file(path);
}

}  // namespace vx
