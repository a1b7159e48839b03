/*
 * Loads a file into an EditBuffer and writes a buffer back to disk, using POSIX calls throughout.
 * load_file checks the file type before opening, then reads in blocks through the buffer's
 * load_space and commit_bytes pair, reporting progress after each read. save_buffer resolves links
 * with save_target and streams the buffer through a PieceWriter into a temporary file made by
 * make_temp. It then syncs that file, optionally keeps a backup with make_backup, and either
 * renames the temporary over the target or copies it into the target in place. Failures travel as
 * errno values in LoadResult and SaveResult; an allocation failure during a load is caught and
 * reported as NoMemory.
 */
#include "editor/edit_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "platform/file_services.h"

namespace vx::editor {

namespace {

// A descriptor closed when it goes out of scope.
struct Fd {
    // -1 means no descriptor; reset and the destructor close only a non-negative one.
    int fd = -1;
    explicit Fd(int f = -1) : fd(f) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    void reset(int f = -1) {
        if (fd >= 0) ::close(fd);
        fd = f;
    }
    int release() {
        int f = fd;
        fd = -1;
        return f;
    }
};

// Keeps writing after short writes and after EINTR; returns 0 when all n bytes are out, else the
// errno of the failure, and EIO when write reports no progress so the loop cannot spin.
int write_all(int fd, const char* p, std::size_t n) {
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (w == 0) return EIO;
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return 0;
}

// Gathers the pieces of a buffer into writev calls: pieces that stay valid are written
// from where they lie, the others are copied into a staging block first.
class PieceWriter {
public:
    // The staging block of kStaging bytes is allocated once per writer and reused after every
    // flush.
    explicit PieceWriter(int fd) : fd_(fd), staging_(new char[kStaging]) {}

    // Trampoline for the buffer's callback: `self` is the PieceWriter passed alongside it, and a
    // false return stops the buffer's walk.
    static bool sink(void* self, const char* data, std::size_t size, bool stable) {
        return static_cast<PieceWriter*>(self)->add(data, size, stable);
    }

    // After a failure every later piece is refused at once. An unstable piece of up to 1 MiB is
    // copied into staging, flushing first when it would overflow, so its source may change after
    // the call. A larger one flushes what is queued and is written directly, keeping file order. A
    // stable piece is queued by address and must stay valid until the next flush.
    bool add(const char* data, std::size_t size, bool stable) {
        if (error_) return false;
        if (size == 0) return true;
        if (!stable && size <= kStaging) {
            if (staged_ + size > kStaging && !flush()) return false;
            std::memcpy(staging_.get() + staged_, data, size);
            push(staging_.get() + staged_, size);
            staged_ += size;
        } else if (!stable) {
            if (!flush()) return false;
            error_ = write_all(fd_, data, size);
            written_ += size;
            return error_ == 0;
        } else {
            push(data, size);
        }
        // Flushing at 1024 queued entries or 64 MiB pending bounds the iovec list and the memory
        // held by stable pieces.
        if (iov_.size() >= kMaxIov || pending_ >= kFlushBytes) return flush();
        return true;
    }

    // Sends the queue at most IOV_MAX entries per writev call; staging is reset only afterwards,
    // because staged entries point into it.
    bool flush() {
        std::size_t i = 0;
        while (i < iov_.size()) {
            int count = static_cast<int>(std::min<std::size_t>(iov_.size() - i, IOV_MAX));
            ssize_t w = ::writev(fd_, iov_.data() + i, count);
            if (w < 0) {
                if (errno == EINTR) continue;
                error_ = errno;
                return false;
            }
            if (w == 0) {
                error_ = EIO;
                return false;
            }
            written_ += static_cast<std::uint64_t>(w);
            std::size_t left = static_cast<std::size_t>(w);
            while (i < iov_.size() && left >= iov_[i].iov_len) left -= iov_[i++].iov_len;
            if (left > 0) {
                iov_[i].iov_base = static_cast<char*>(iov_[i].iov_base) + left;
                iov_[i].iov_len -= left;
            }
        }
        iov_.clear();
        staged_ = 0;
        pending_ = 0;
        return true;
    }

    int error() const { return error_; }

private:
    static constexpr std::size_t kStaging = std::size_t{1} << 20;
    static constexpr std::size_t kMaxIov = 1024;
    static constexpr std::size_t kFlushBytes = std::size_t{64} << 20;

    void push(const char* data, std::size_t size) {
        // A piece that continues the previous one in memory joins it.
        if (!iov_.empty()) {
            iovec& last = iov_.back();
            // Staged copies lie end to end in the staging block, so a run of small unstable pieces
            // becomes a single entry.
            if (static_cast<char*>(last.iov_base) + last.iov_len == data) {
                last.iov_len += size;
                pending_ += size;
                return;
            }
        }
        iov_.push_back({const_cast<char*>(data), size});
        pending_ += size;
    }

    int fd_;
    std::unique_ptr<char[]> staging_;
    std::size_t staged_ = 0;
    std::size_t pending_ = 0;
    std::vector<iovec> iov_;
    int error_ = 0;
    std::uint64_t written_ = 0;
};

// umask can only be read by setting it, so a placeholder 022 is set and the old mask is put back
// at once.
mode_t current_umask() {
    mode_t m = ::umask(022);
    ::umask(m);
    return m;
}

// Copies all of `from` (from its start) to `to` at its start.
int copy_contents(int from, int to) {
    // Both offsets are reset because the descriptors were used before. `to` is not truncated, so a
    // longer old file keeps its tail unless the caller truncates it.
    if (::lseek(from, 0, SEEK_SET) < 0 || ::lseek(to, 0, SEEK_SET) < 0) return errno;
    std::vector<char> block(std::size_t{1} << 20);
    for (;;) {
        ssize_t r = ::read(from, block.data(), block.size());
        if (r < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (r == 0) return 0;
        if (int e = write_all(to, block.data(), static_cast<std::size_t>(r))) return e;
    }
}

// Makes a rename in `dir` durable; a directory that cannot be opened is skipped without an error.
void sync_directory(const std::string& dir) {
    Fd d(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (d.fd >= 0) ::fsync(d.fd);
}

// A temporary file beside `target`, hidden, with a name no other file has.
int make_temp(const std::string& target, std::string& name) {
    std::string dir = fs::parent_path(target);
    // The name is ".<base>.vx-XXXXXX" in the target's directory, and mkostemp fills in the six Xs;
    // when that name is too long, ".vx-save-XXXXXX" is tried. `name` is set only when a descriptor
    // is returned.
    std::string pattern = fs::join(dir, "." + std::string(fs::base_name(target)) + ".vx-XXXXXX");
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    int fd = ::mkostemp(buf.data(), O_CLOEXEC);
    if (fd < 0 && errno == ENAMETOOLONG) {
        pattern = fs::join(dir, ".vx-save-XXXXXX");
        buf.assign(pattern.begin(), pattern.end());
        buf.push_back('\0');
        fd = ::mkostemp(buf.data(), O_CLOEXEC);
    }
    if (fd >= 0) name = buf.data();
    return fd;
}

bool writable(const std::string& path) {
    // AT_EACCESS checks with the effective user and group ids, the ones the save's own opens use.
    return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Loading

LoadResult load_file(EditBuffer& buffer, const std::string& path, const LoadProgress& progress) {
    LoadResult result;
    struct stat st {};
    // Devices, FIFOs and sockets are never opened (opening some has effects of its own);
    // O_NONBLOCK keeps one that takes the name in between from hanging the open.
    const bool special = !path.empty() && ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
    // The open is skipped for an empty path or a special file. Otherwise the fstat below checks
    // the type again on the opened descriptor, since the name may point elsewhere by then.
    Fd fd(path.empty() || special ? -1 : ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (path.empty()) {
        result.outcome = LoadOutcome::OpenFailed;
        result.error = ENOENT;
    } else if (special) {
        result.outcome = LoadOutcome::OpenFailed;
        result.error = S_ISDIR(st.st_mode) ? EISDIR : ENODEV;
    } else if (fd.fd < 0 || ::fstat(fd.fd, &st) != 0) {
        result.outcome = LoadOutcome::OpenFailed;
        result.error = errno;
    } else if (!S_ISREG(st.st_mode)) {
        result.outcome = LoadOutcome::OpenFailed;
        result.error = S_ISDIR(st.st_mode) ? EISDIR : ENODEV;
    }
    // Every open failure leaves the buffer empty through an empty load.
    if (result.outcome == LoadOutcome::OpenFailed) {
        buffer.begin_load(0);
        buffer.finish_load(true);
        return result;
    }
    ::fcntl(fd.fd, F_SETFL, 0);
    // The fcntl above cleared O_NONBLOCK so reads wait normally. `total` is the size at open; it
    // sizes the buffer and the reads.
    const std::uint64_t total = static_cast<std::uint64_t>(st.st_size);
    try {
        buffer.begin_load(static_cast<std::size_t>(total));
        std::uint64_t done = 0;
        for (;;) {
            // Blocks of kLoadBlock up to the size the file had, then small reads to its end.
            const std::size_t want = done < total ? static_cast<std::size_t>(std::min<std::uint64_t>(kLoadBlock, total - done))
                                                  : std::size_t{65536};
            // For a 10 MiB file, reads ask for 4, 4 and 2 MiB, then 65536 bytes at a time until
            // read returns 0, so text added after the fstat is still loaded.
            char* space = buffer.load_space(want);
            ssize_t r = ::read(fd.fd, space, want);
            if (r < 0) {
                if (errno == EINTR) continue;
                result.outcome = LoadOutcome::ReadFailed;
                result.error = errno;
                break;
            }
            if (r == 0) break;
            buffer.commit_bytes(static_cast<std::size_t>(r));
            done += static_cast<std::uint64_t>(r);
            // The total passed is never below `done`, so a file that grew never reports more than
            // all of it.
            if (progress && !progress(done, std::max(total, done))) {
                result.outcome = LoadOutcome::Cancelled;
                break;
            }
        }
        // A cancel or a read error passes false, and the lines read so far stay in the buffer.
        buffer.finish_load(result.outcome == LoadOutcome::Loaded);
    } catch (const std::bad_alloc&) {
        // A fresh empty load drops whatever was read before the allocation failed.
        buffer.begin_load(0);
        buffer.finish_load(true);
        result.outcome = LoadOutcome::NoMemory;
        result.error = ENOMEM;
        return result;
    }
    // The identity comes from the fstat at open, also after a cancel or a read error, so
    // changed_on_disk later compares against the file as it was opened.
    buffer.disk = disk_identity(st);
    buffer.modified = false;
    return result;
}

// ---------------------------------------------------------------------------------------
// Saving

std::string save_target(const std::string& path) {
    std::string target = path;
    // Follows at most 40 links; a missing name, a non-link or an unreadable link ends the walk
    // with the name reached so far.
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return target;
        // readlink gets one byte more than the link's reported size, or PATH_MAX plus one when the
        // size reads as 0.
        std::vector<char> buf(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1);
        ssize_t n = ::readlink(target.c_str(), buf.data(), buf.size());
        if (n < 0) return target;
        std::string link(buf.data(), static_cast<std::size_t>(n));
        // The link text goes to fs::full_path together with the directory of the link that held
        // it.
        target = fs::full_path(link, fs::parent_path(target));
    }
    return target;
}

std::pair<std::string, std::string> backup_names(const std::string& path) {
    // For "/d/notes.txt" this gives "/d/notes.txt.BAK" and "/d/notes.BAK"; "Makefile" (no dot) and
    // ".profile" (dot at 0) give the appended name twice.
    std::string appended = path + ".BAK";
    std::string_view base = fs::base_name(path);
    std::size_t dot = base.rfind('.');
    std::string replaced;
    if (dot == std::string_view::npos || dot == 0) replaced = path + ".BAK";
    else replaced = path.substr(0, path.size() - (base.size() - dot)) + ".BAK";
    return {appended, replaced};
}

SaveResult make_backup(const std::string& path) {
    SaveResult result;
    struct stat st {};
    // A missing file gives Done, and no backup is made.
    if (::stat(path.c_str(), &st) != 0) return result;  // nothing to keep
    if (!S_ISREG(st.st_mode) || !writable(path)) {
        result.step = SaveStep::NotWritable;
        result.error = S_ISREG(st.st_mode) ? EACCES : ENODEV;
        return result;
    }
    auto [appended, replaced] = backup_names(path);
    // Each attempt first removes an old file of that backup name. A single-named file gets the
    // backup as a second hard link, copying nothing; the save then renames a new file over `path`,
    // and the link keeps the old text.
    auto keep_as = [&](const std::string& bak) -> int {
        ::unlink(bak.c_str());
        if (st.st_nlink == 1 && ::link(path.c_str(), bak.c_str()) == 0) return 0;
        // A copy: for a file with other names (they are written in place) and where the
        // file system has no second names.
        Fd in(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
        if (in.fd < 0) return errno;
        Fd out(::open(bak.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 07777));
        if (out.fd < 0) return errno;
        int e = copy_contents(in.fd, out.fd);
        if (e == 0 && ::fsync(out.fd) != 0) e = errno;
        if (e != 0) ::unlink(bak.c_str());
        return e;
    };
    if (keep_as(appended) == 0) return result;
    // Only the failure of the replaced name is reported, together with that name.
    int e = keep_as(replaced);
    if (e == 0) return result;
    result.step = SaveStep::Backup;
    result.error = e;
    result.backup_from = path;
    result.backup_to = replaced;
    return result;
}

bool changed_on_disk(const EditBuffer& buffer, const std::string& path) {
    if (!buffer.disk.known) return false;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    return !(disk_identity(st) == buffer.disk);
}

SaveResult save_buffer(const EditBuffer& buffer, const std::string& path, const SaveOptions& options) {
    SaveResult result;
    const std::string target = save_target(path);
    result.written_path = target;
    struct stat old {};
    // `old` holds the resolved target's stat for the type check, the mode and owner copy and the
    // in-place choice.
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (exists && (!S_ISREG(old.st_mode) || !writable(target))) {
        result.step = SaveStep::NotWritable;
        result.error = S_ISREG(old.st_mode) ? EACCES : ENODEV;
        return result;
    }

    std::string temp;
    Fd fd(make_temp(target, temp));
    // A directory that takes no new names (the file itself is writable): the copy is made
    // in the temporary directory and the file written in place from it.
    bool in_place = exists && old.st_nlink > 1;
    // errno still comes from the failed make_temp; only permission and read-only failures fall
    // back to TMPDIR, or /tmp when it is unset or empty.
    if (fd.fd < 0 && exists && (errno == EACCES || errno == EPERM || errno == EROFS)) {
        const char* tmp = std::getenv("TMPDIR");
        fd.reset(make_temp(fs::join(tmp && *tmp ? tmp : "/tmp", fs::base_name(target)), temp));
        in_place = true;
    }
    if (fd.fd < 0) {
        result.step = SaveStep::Create;
        result.error = errno;
        return result;
    }
    // Every failure after the temporary exists removes it before returning.
    auto fail = [&](SaveStep step, int error) {
        ::unlink(temp.c_str());
        result.step = step;
        result.error = error;
        return result;
    };
    // The old file's mode, owner and group; a new file gets what creating it would give.
    mode_t mode = exists ? (old.st_mode & 07777) : (0666 & ~current_umask());
    // Acts only when the owner or group differs from the saving process. If setting both fails,
    // the group alone is tried, and a failure of that is ignored.
    if (exists && (old.st_uid != ::geteuid() || old.st_gid != ::getegid())) {
        if (::fchown(fd.fd, old.st_uid, old.st_gid) != 0) (void)!::fchown(fd.fd, static_cast<uid_t>(-1), old.st_gid);
    }
    ::fchmod(fd.fd, mode);

    {
        PieceWriter writer(fd.fd);
        bool ok;
        // first and last both 0 select the whole buffer; otherwise write_lines writes the range
        // with its last argument true.
        if (options.first == 0 && options.last == 0)
            ok = buffer.write_pieces(&PieceWriter::sink, &writer);
        else
            ok = buffer.write_lines(options.first, options.last, &PieceWriter::sink, &writer, true);
        // The final flush sends what the writer still holds; a failure without an errno is
        // reported as EIO.
        if (ok) ok = writer.flush();
        if (!ok) return fail(SaveStep::Write, writer.error() ? writer.error() : EIO);
    }
    // The new text is on disk before any backup is made or the old file is touched.
    if (::fsync(fd.fd) != 0) return fail(SaveStep::Write, errno);

    // The backup is taken only after the new text is complete. A failed backup removes the
    // temporary and returns with the target unchanged.
    if (exists && options.backup) {
        SaveResult b = make_backup(target);
        if (b.step != SaveStep::Done) {
            ::unlink(temp.c_str());
            b.written_path = target;
            return b;
        }
    }

    if (in_place) {
        // Other names share the file (or its directory takes no new ones): write it in
        // place from the finished copy.
        Fd out(::open(target.c_str(), O_WRONLY | O_CLOEXEC));
        int e = out.fd < 0 ? errno : copy_contents(fd.fd, out.fd);
        // The copy leaves the temporary's offset at its end; SEEK_END gives its size, to which the
        // target is cut so the tail of a longer old text goes.
        off_t size = ::lseek(fd.fd, 0, SEEK_END);
        if (e == 0 && ::ftruncate(out.fd, size) != 0) e = errno;
        if (e == 0 && ::fsync(out.fd) != 0) e = errno;
        // When the target cannot be opened it is untouched, so the temporary is removed. Once
        // writing has started the target may be partly rewritten, so the complete temporary is
        // kept and named in kept_copy.
        if (e != 0) {
            if (out.fd < 0) return fail(SaveStep::Write, e);
            result.step = SaveStep::InPlace;
            result.error = e;
            result.kept_copy = temp;
            return result;
        }
        ::unlink(temp.c_str());
    } else {
        // rename replaces the target in one step, and sync_directory then makes the new name
        // durable.
        if (::rename(temp.c_str(), target.c_str()) != 0) return fail(SaveStep::Write, errno);
        sync_directory(fs::parent_path(target));
    }
    struct stat now {};
    // When this stat fails, result.disk keeps its default value.
    if (::stat(target.c_str(), &now) == 0) result.disk = disk_identity(now);
    return result;
}

}  // namespace vx::editor
