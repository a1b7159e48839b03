// File services over POSIX: how Vormix lists directories, judges attributes and times,
// and creates, moves and removes files, with every failure returned as an errno.
#include "platform/file_services.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <linux/msdos_fs.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <limits>
#include <memory>
#include <system_error>
#include <thread>

namespace vx::fs {
namespace {

// The attribute bits a caller may change. The directory bit and any other bits are left out, so
// set_attributes ignores them and set_fat_attributes keeps whatever the volume stores for them.
constexpr std::uint8_t kChangeable = kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrArchive;
constexpr DosDateTime kFirstDosMoment{0x21, 0};  // 1980-01-01 00:00:00
// The packed fields at their largest. The date holds years since 1980 from bit 9, the month from
// bit 5 and the day in the low five bits. The time holds the hour from bit 11, the minute from bit
// 5 and halved seconds, so 29 stands for 58 seconds.
constexpr DosDateTime kLastDosMoment{(127 << 9) | (12 << 5) | 31, (23 << 11) | (59 << 5) | 29};

// Reads errno, so it must run straight after the failing call, before anything else can overwrite
// it.
Status last_error() {
    return Status{errno};
}
Status check(int rc) {
    return rc == 0 ? Status{} : last_error();
}

// Used only when fstatat cannot see the entry. DT_UNKNOWN and any type the switch does not name
// list as a regular file.
mode_t mode_from_dtype(unsigned char type) {
    switch (type) {
        case DT_DIR:
            return S_IFDIR;
        case DT_REG:
            return S_IFREG;
        case DT_LNK:
            return S_IFLNK;
        case DT_FIFO:
            return S_IFIFO;
        case DT_SOCK:
            return S_IFSOCK;
        case DT_CHR:
            return S_IFCHR;
        case DT_BLK:
            return S_IFBLK;
        default:
            return S_IFREG;
    }
}

// A failed fstatvfs counts as not read-only, which leaves may_write to decide from the mode bits.
bool fs_read_only(int fd) {
    struct statvfs sv {};
    return fstatvfs(fd, &sv) == 0 && (sv.f_flag & ST_RDONLY) != 0;
}

bool path_fs_read_only(const std::string& path) {
    struct statvfs sv {};
    return statvfs(path.c_str(), &sv) == 0 && (sv.f_flag & ST_RDONLY) != 0;
}

// Fills everything but the name and the link flag from the (followed) status.
void fill_from_stat(DirEntry& e, const struct stat& st, bool writable) {
    e.attr = dos_attributes(e.name, st, writable);
    e.size = S_ISREG(st.st_mode) ? static_cast<std::uint64_t>(st.st_size) : 0;
    e.mtime = st.st_mtim;
    const DosDateTime dt = to_dos_date_time(st.st_mtim.tv_sec);
    e.dos_date = dt.date;
    e.dos_time = dt.time;
    e.mode = st.st_mode;
    e.executable = S_ISREG(st.st_mode) && (st.st_mode & 0111) != 0;
    e.dev = st.st_dev;
    e.ino = st.st_ino;
}

// A link whose target is missing lists as a plain file of size 0 with the link's time.
void fill_dangling(DirEntry& e, const struct stat& link_st, bool writable) {
    // The copy is judged as a regular file, so the attributes come out as archive rather than
    // system. The link's own mode is put back afterwards, so mode still shows S_IFLNK.
    struct stat as_file = link_st;
    as_file.st_mode = S_IFREG;
    as_file.st_size = 0;
    fill_from_stat(e, as_file, writable);
    e.mode = link_st.st_mode;
}

// What readdir told about a name besides the name itself.
struct NameAndType {
    unsigned char type = DT_UNKNOWN;
    ino_t ino = 0;
};

// Status of the name in `e` inside an open directory: one fstatat, a second one for a
// link. Returns false when the name vanished since readdir reported it.
bool read_entry(int dfd, const NameAndType& de, const Credentials& cred, bool ro, DirEntry& e) {
    const char* name = e.name.c_str();
    struct stat st {};
    // AT_SYMLINK_NOFOLLOW comes first so that a link is seen as a link. Its target is looked at
    // only in the second call.
    if (fstatat(dfd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        // ENOENT means the name was removed between readdir and this call, and the caller drops
        // the entry.
        if (errno == ENOENT) return false;
        // A directory that can be read but not searched: only the type is known.
        st.st_mode = mode_from_dtype(de.type);
        st.st_ino = de.ino;
        e.is_link = de.type == DT_LNK;
        // With no status there is nothing to judge write access by, so the entry lists as
        // writable.
        fill_from_stat(e, st, true);
        return true;
    }
    if (!S_ISLNK(st.st_mode)) {
        fill_from_stat(e, st, may_write(st, cred, ro));
        return true;
    }
    e.is_link = true;
    struct stat target {};
    // Following the link gives the target's type, size and time. The entry keeps is_link, so the
    // listing can still mark it.
    if (fstatat(dfd, name, &target, 0) == 0) {
        fill_from_stat(e, target, may_write(target, cred, ro));
    } else {
        fill_dangling(e, st, may_write(st, cred, ro));
    }
    return true;
}

// When stat of the parent fails, ".." still lists as a directory, with every other field zero. For
// example, "/a" has the parent "/".
DirEntry parent_entry(const std::string& dir, const Credentials& cred) {
    DirEntry e;
    e.name = "..";
    const std::string parent = parent_path(dir);
    struct stat st {};
    if (stat(parent.c_str(), &st) != 0) {
        st = {};
        st.st_mode = S_IFDIR;
    }
    fill_from_stat(e, st, may_write(st, cred, path_fs_read_only(parent)));
    return e;
}

// MSDOS_SUPER_MAGIC is the type statfs reports for FAT volumes. Any statfs failure counts as not
// FAT.
bool is_fat(const std::string& path) {
    struct statfs sf {};
    return statfs(path.c_str(), &sf) == 0 && sf.f_type == MSDOS_SUPER_MAGIC;
}

// O_NOFOLLOW keeps the ioctl off a link's target. O_NONBLOCK keeps the open of a FIFO or device
// from waiting.
File open_for_ioctl(const std::string& path) {
    return File(open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
}

std::optional<std::uint32_t> fat_attributes(const std::string& path) {
    File f = open_for_ioctl(path);
    std::uint32_t raw = 0;
    if (!f.is_open() || ioctl(f.fd(), FAT_IOCTL_GET_ATTRIBUTES, &raw) != 0) return std::nullopt;
    return raw;
}

Status set_fat_attributes(const std::string& path, std::uint8_t wanted) {
    File f = open_for_ioctl(path);
    if (!f.is_open()) return last_error();
    std::uint32_t raw = 0;
    if (ioctl(f.fd(), FAT_IOCTL_GET_ATTRIBUTES, &raw) != 0) return last_error();
    // Only the changeable bits are replaced. A stored directory bit, for example, survives
    // whatever `wanted` holds.
    raw = (raw & ~std::uint32_t{kChangeable}) | wanted;
    return check(ioctl(f.fd(), FAT_IOCTL_SET_ATTRIBUTES, &raw));
}

bool is_directory(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Gives the largest uint64 instead of wrapping. For example, 2^40 blocks of 2^30 bytes would be
// 2^70 bytes, so the result is 2^64-1.
std::uint64_t saturating_mul(std::uint64_t a, std::uint64_t b) {
    if (a != 0 && b > std::numeric_limits<std::uint64_t>::max() / a) {
        return std::numeric_limits<std::uint64_t>::max();
    }
    return a * b;
}

std::uint32_t clamp32(std::uint64_t v) {
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(v, 0xFFFFFFFFu));
}

}  // namespace

// ---- Attributes ----------------------------------------------------------------------

Credentials Credentials::current() {
    Credentials c;
    c.uid = geteuid();
    c.gid = getegid();
    // getgroups(0, nullptr) returns only the count. The list may change between the two calls, so
    // the vector is trimmed to what the second call filled, and emptied when that call fails.
    const int n = getgroups(0, nullptr);
    if (n > 0) {
        c.groups.resize(static_cast<std::size_t>(n));
        const int got = getgroups(n, c.groups.data());
        c.groups.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    }
    return c;
}

// Checks the mode bits the way the kernel does: the first class that matches decides. An owner
// without S_IWUSR is therefore refused even when group or others may write. Root passes every file
// unless the file system is read-only.
bool may_write(const struct stat& st, const Credentials& cred, bool fs_read_only) {
    if (fs_read_only) return false;
    if (cred.uid == 0) return true;
    if (st.st_uid == cred.uid) return (st.st_mode & S_IWUSR) != 0;
    const bool in_group = st.st_gid == cred.gid || std::find(cred.groups.begin(), cred.groups.end(),
                                                             st.st_gid) != cred.groups.end();
    if (in_group) return (st.st_mode & S_IWGRP) != 0;
    return (st.st_mode & S_IWOTH) != 0;
}

// Directories get the directory bit, regular files the archive bit, and links, devices, FIFOs and
// sockets the system bit. A writable regular file named ".profile" gives archive plus hidden.
std::uint8_t dos_attributes(std::string_view name, const struct stat& st, bool writable) {
    std::uint8_t attr = 0;
    if (S_ISDIR(st.st_mode)) {
        attr |= kAttrDirectory;
    } else if (S_ISREG(st.st_mode)) {
        attr |= kAttrArchive;
    } else {
        attr |= kAttrSystem;
    }
    if (!writable) attr |= kAttrReadOnly;
    if (name.starts_with('.') && name != "." && name != "..") attr |= kAttrHidden;
    return attr;
}

DosDateTime to_dos_date_time(std::time_t t) {
    struct tm tm {};
    // tm_year counts from 1900, so 80 is 1980. Earlier times, and any time localtime_r cannot
    // convert, become the first DOS moment.
    if (!localtime_r(&t, &tm) || tm.tm_year < 80) return kFirstDosMoment;
    // tm_year 207 is the last year the seven-bit field can hold: 80 plus 127.
    if (tm.tm_year > 207) return kLastDosMoment;
    DosDateTime dt;
    dt.date =
        static_cast<std::uint16_t>(((tm.tm_year - 80) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
    // The min keeps a leap second of 60 from becoming 30 units. For example, 14:30:45 packs to
    // (14<<11)|(30<<5)|22 = 29654.
    dt.time = static_cast<std::uint16_t>((tm.tm_hour << 11) | (tm.tm_min << 5) |
                                         std::min(tm.tm_sec, 59) / 2);
    return dt;
}

std::optional<std::time_t> from_dos_date_time(std::uint16_t date, std::uint16_t time) {
    struct tm tm {};
    tm.tm_year = 80 + (date >> 9);
    tm.tm_mon = ((date >> 5) & 15) - 1;
    tm.tm_mday = date & 31;
    tm.tm_hour = time >> 11;
    tm.tm_min = (time >> 5) & 63;
    tm.tm_sec = (time & 31) * 2;
    // tm_isdst -1 lets mktime work out daylight saving itself.
    tm.tm_isdst = -1;
    // Impossible fields are refused instead of being left for mktime to roll over. A tm_sec above
    // 58 means the stored field was 30 or 31.
    if (tm.tm_mon < 0 || tm.tm_mon > 11 || tm.tm_mday == 0 || tm.tm_hour > 23 || tm.tm_min > 59 ||
        tm.tm_sec > 58) {
        return std::nullopt;
    }
    const std::time_t t = mktime(&tm);
    if (t == static_cast<std::time_t>(-1)) return std::nullopt;
    return t;
}

// ---- Listings and single entries -----------------------------------------------------

void for_each_part(std::size_t n, const std::function<void(std::size_t, std::size_t)>& work) {
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    // Each part must get at least kMinPart items, so small inputs run on the calling thread alone.
    // At most kMaxHelpers threads join it.
    const std::size_t parts = std::min({cores, kMaxHelpers + 1, n / kMinPart});
    if (parts < 2) {
        work(0, n);
        return;
    }
    const std::size_t helpers = parts - 1;
    std::vector<std::thread> threads;
    threads.reserve(helpers);  // from here on only starting a thread can fail
    // One slot per part, so each helper stores its exception without sharing a slot or taking a
    // lock.
    std::vector<std::exception_ptr> failures(parts);
    const auto part = [&](std::size_t k) {
        try {
            // Splits n into near-equal ranges. For example, n = 10 and parts = 3 give [0,3), [3,6)
            // and [6,10).
            work(n * k / parts, n * (k + 1) / parts);
        } catch (...) {
            failures[k] = std::current_exception();
        }
    };
    // The helpers inherit this mask, so asynchronous signals reach only the calling thread. The
    // synchronous fault signals stay open, so a crash in a helper is still raised in that helper.
    sigset_t blocked, old;
    sigfillset(&blocked);
    for (const int sig : {SIGSEGV, SIGBUS, SIGILL, SIGFPE}) sigdelset(&blocked, sig);
    pthread_sigmask(SIG_BLOCK, &blocked, &old);
    std::size_t started = 0;
    try {
        for (; started < helpers; ++started) threads.emplace_back(part, started + 1);
    } catch (const std::system_error&) {
        // No thread to spare: the calling thread does the parts that have none.
    }
    // The caller's own mask is restored before it does its share of the work.
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    part(0);
    // Any parts whose helper could not be started run here, in order.
    for (std::size_t k = started + 1; k < parts; ++k) part(k);
    // Every thread is joined before an exception can leave, so no helper outlives the `work` and
    // vectors it references.
    for (std::thread& t : threads) t.join();
    // Only the failure of the lowest-numbered part is rethrown; any later ones are dropped.
    for (const std::exception_ptr& e : failures) {
        if (e) std::rethrow_exception(e);
    }
}

Listing list_directory(const std::string& path) {
    Listing out;
    const Credentials cred = Credentials::current();
    const std::string dir = full_path(path);
    // The ".." entry goes in before the directory is opened, so even a failed listing offers a way
    // up.
    if (dir != "/") out.entries.push_back(parent_entry(dir, cred));

    const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        out.error = errno;
        return out;
    }
    // One read-only check serves every entry of the directory.
    const bool ro = fs_read_only(fd);
    const DirHandle d = dir_from_fd(fd);
    // dir_from_fd has already closed fd when it fails; when it succeeds, the handle owns fd.
    if (!d) {
        out.error = errno;
        return out;
    }
    // First every name, then the status of each: the second part is most of the time
    // and runs on all cores.
    const std::size_t first = out.entries.size();
    std::vector<NameAndType> found;
    for (;;) {
        // readdir returns null both at the end and on an error. Only a nonzero errno afterwards
        // marks an error, and the entries read so far are kept.
        errno = 0;
        const dirent* de = readdir(d.get());
        if (!de) {
            out.error = errno;
            break;
        }
        const std::string_view name = de->d_name;
        if (name == "." || name == "..") continue;
        // found[i] lines up with out.entries[first + i]. Each helper fills distinct entries, so no
        // lock is needed.
        found.push_back({de->d_type, de->d_ino});
        out.entries.emplace_back().name = name;
    }
    // A vector of char gives each entry its own byte to write. A vector<bool> would pack several
    // flags into one word that threads write at once.
    std::vector<char> vanished(found.size(), 0);
    const int dfd = dirfd(d.get());
    for_each_part(found.size(), [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            vanished[i] = !read_entry(dfd, found[i], cred, ro, out.entries[first + i]);
        }
    });
    // Compacts in place and keeps the order. With x, y and z where y vanished, z moves into y's
    // slot and the vector shrinks by one.
    if (std::find(vanished.begin(), vanished.end(), 1) != vanished.end()) {
        std::size_t at = first;
        for (std::size_t i = 0; i < found.size(); ++i) {
            if (vanished[i]) continue;
            if (at != first + i) out.entries[at] = std::move(out.entries[first + i]);
            ++at;
        }
        out.entries.resize(at);
    }
    return out;
}

bool exists(const std::string& path) {
    struct stat st {};
    // lstat is used, so a dangling link still exists.
    return lstat(path.c_str(), &st) == 0;
}

Result<DirEntry> get_attributes(const std::string& path) {
    Result<DirEntry> r;
    DirEntry& e = r.value;
    const std::string full = full_path(path);
    // The root is named "/". Any other path is named by its last component after normalization, so
    // "/a/b/../c" gives "c".
    e.name = full == "/" ? "/" : std::string(base_name(full));
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) {
        r.error = errno;
        return r;
    }
    // The kernel's answer counts ACLs and read-only mounts that the mode bits miss.
    const bool writable = faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0 ||
                          (errno != EACCES && errno != EROFS && errno != EPERM);
    e.is_link = S_ISLNK(st.st_mode);
    struct stat target {};
    if (!e.is_link) {
        fill_from_stat(e, st, writable);
    } else if (stat(path.c_str(), &target) == 0) {
        fill_from_stat(e, target, writable);
    } else {
        fill_dangling(e, st, writable);
    }
    // Links, devices, FIFOs and sockets keep the attributes taken from the mode. Only regular
    // files and directories on FAT read their bits back from the volume.
    if (e.is_link || !(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) || !is_fat(path)) return r;
    // On FAT the stored hidden, system and archive bits are the truth, even for dot-names.
    if (const auto raw = fat_attributes(path)) {
        const std::uint8_t hsa = kAttrHidden | kAttrSystem | kAttrArchive;
        e.attr = static_cast<std::uint8_t>((e.attr & ~hsa) | (*raw & hsa));
    }
    return r;
}

Status set_attributes(const std::string& path, std::uint8_t attr) {
    const Result<DirEntry> cur = get_attributes(path);
    if (!cur) return Status{cur.error};
    const std::uint8_t wanted = attr & kChangeable;
    const std::uint8_t have = cur.value.attr & kChangeable;
    // When the changeable bits already match, nothing happens, even on a link or on a file system
    // that could not change them.
    if (wanted == have) return {};
    if (cur.value.is_link) return Status{ENOTSUP};  // a link has no mode of its own
    const bool regular_or_dir = S_ISREG(cur.value.mode) || S_ISDIR(cur.value.mode);
    // FAT stores every changeable bit, so this path also sets hidden, system and archive.
    if (regular_or_dir && is_fat(path)) return set_fat_attributes(path, wanted);
    // Elsewhere only read-only can change. Asking to flip hidden, system or archive gives ENOTSUP.
    if ((wanted ^ have) & ~kAttrReadOnly) return Status{ENOTSUP};
    const mode_t mode = cur.value.mode & 07777;
    // Setting read-only clears all three write bits, so 0644 becomes 0444. Clearing it adds only
    // the owner's bit, so 0444 becomes 0644.
    const mode_t next = (wanted & kAttrReadOnly) ? (mode & ~mode_t{0222}) : (mode | S_IWUSR);
    return check(chmod(path.c_str(), next));
}

Status set_file_time(const std::string& path, const struct timespec& mtime, Follow follow) {
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;  // the access time stays as it is
    times[1] = mtime;
    // With Follow::no the link itself gets the time, not its target.
    const int flags = follow == Follow::no ? AT_SYMLINK_NOFOLLOW : 0;
    return check(utimensat(AT_FDCWD, path.c_str(), times, flags));
}

Status set_file_time(const std::string& path, std::uint16_t dos_date, std::uint16_t dos_time,
                     Follow follow) {
    const std::optional<std::time_t> t = from_dos_date_time(dos_date, dos_time);
    // A packed value with an impossible field gives EINVAL before the file is touched. The
    // nanoseconds are left at zero.
    if (!t) return Status{EINVAL};
    struct timespec ts {};
    ts.tv_sec = *t;
    return set_file_time(path, ts, follow);
}

// ---- Files ---------------------------------------------------------------------------

File::~File() {
    if (fd_ >= 0) ::close(fd_);
}

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        // The self-move check guards this close: without it, the descriptor about to be kept would
        // be closed.
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.release();
    }
    return *this;
}

// Reads until n bytes or end of file, retrying after EINTR, so a count below n always means end of
// file. On an error the bytes already read are lost, and the caller gets -1 with errno.
std::int64_t File::read(void* buffer, std::size_t n) {
    auto* p = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < n) {
        const ssize_t got = ::read(fd_, p + done, n - done);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return -1;
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    return static_cast<std::int64_t>(done);
}

std::int64_t File::write(const void* buffer, std::size_t n) {
    const auto* p = static_cast<const char*>(buffer);
    std::size_t done = 0;
    while (done < n) {
        const ssize_t put = ::write(fd_, p + done, n - done);
        if (put < 0 && errno == EINTR) continue;
        if (put < 0) return -1;
        // A write that keeps returning zero would loop forever, so it is reported as EIO.
        if (put == 0) {
            errno = EIO;
            return -1;
        }
        done += static_cast<std::size_t>(put);
    }
    return static_cast<std::int64_t>(done);
}

Status File::close() {
    if (fd_ < 0) return Status{EBADF};
    // After close fails the descriptor is gone all the same, so it is never retried.
    const int rc = ::close(release());
    return rc == 0 ? Status{} : last_error();
}

DirHandle dir_from_fd(int fd) {
    if (fd < 0) return nullptr;
    // On success the DIR owns fd and closes it along with the handle. On failure fd is closed
    // here, and the caller still gets the original errno.
    DirHandle d(fdopendir(fd));
    if (!d) {
        const int err = errno;
        ::close(fd);
        errno = err;
    }
    return d;
}

int File::release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

Result<File> create_file(const std::string& path, mode_t mode) {
    Result<File> r;
    // O_TRUNC empties an existing file. `mode` applies only when the file is created, and the
    // umask reduces it.
    r.value = File(open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode));
    if (!r.value.is_open()) r.error = errno;
    return r;
}

Result<File> open_file(const std::string& path, OpenMode mode) {
    Result<File> r;
    // Any mode other than read opens for both reading and writing.
    const int flags = mode == OpenMode::read ? O_RDONLY : O_RDWR;
    r.value = File(open(path.c_str(), flags | O_CLOEXEC));
    if (!r.value.is_open()) r.error = errno;
    return r;
}

Result<std::string> read_whole_file(const std::string& path) {
    Result<std::string> r;
    File f(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!f.is_open()) {
        r.error = errno;
        return r;
    }
    char buf[16384];
    for (;;) {
        const std::int64_t got = f.read(buf, sizeof buf);
        if (got < 0) {
            r.error = errno;
            return r;
        }
        r.value.append(buf, static_cast<std::size_t>(got));
        // File::read returns short only at end of file, so a partial buffer ends the loop. An
        // exactly full last buffer costs one more read, which returns 0.
        if (got < static_cast<std::int64_t>(sizeof buf)) return r;
    }
}

// ---- Names ---------------------------------------------------------------------------

Status remove_file(const std::string& path) {
    return check(unlink(path.c_str()));
}

Status rename_file(const std::string& from, const std::string& to) {
    return check(::rename(from.c_str(), to.c_str()));
}

Status rename_noreplace(const std::string& from, const std::string& to) {
    // RENAME_NOREPLACE makes the kernel refuse with EEXIST when `to` exists, in a single step.
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
    // EINVAL and ENOSYS are how file systems (and old kernels) refuse the flag itself.
    if (errno != EINVAL && errno != ENOSYS) return last_error();
    return rename_noreplace_emulated(from, to);
}

Status rename_noreplace_emulated(const std::string& from, const std::string& to) {
    // link() fails with EEXIST atomically, so nothing that appears at `to` is replaced.
    if (link(from.c_str(), to.c_str()) == 0) {
        if (unlink(from.c_str()) == 0) return {};
        const Status failed = last_error();
        // Removing the new name leaves `from` as the only name again. The caller gets the error of
        // the failed unlink of `from`.
        unlink(to.c_str());
        return failed;
    }
    // These errors mean a hard link cannot be made for this file or file system. Any other error,
    // EEXIST included, is final.
    if (errno != EPERM && errno != EOPNOTSUPP && errno != EMLINK && errno != ENOSYS) {
        return last_error();
    }
    // Directories and file systems without hard links: check, then rename. A name
    // created by someone else between the two steps is replaced; nothing closes that
    // window on such file systems.
    if (exists(to)) return Status{EEXIST};
    // exists() returned false and errno is from its lstat. Only ENOENT proves that the name is
    // absent.
    if (errno != ENOENT) return last_error();
    return rename_file(from, to);
}

Status make_directory(const std::string& path, mode_t mode) {
    return check(mkdir(path.c_str(), mode));
}

Status make_directories(const std::string& path, mode_t mode) {
    if (path.empty()) return Status{ENOENT};
    // The search starts at 1, so the leading slash does not ask for an empty name. For "/a/b/c" it
    // makes "/a", then "/a/b", then "/a/b/c", passing over prefixes that already exist.
    for (std::size_t pos = path.find('/', 1); pos != std::string::npos;
         pos = path.find('/', pos + 1)) {
        const std::string prefix = path.substr(0, pos);
        if (mkdir(prefix.c_str(), mode) != 0 && errno != EEXIST) return last_error();
    }
    if (mkdir(path.c_str(), mode) == 0) return {};
    // EEXIST counts as success only when the existing name is a directory.
    if (errno == EEXIST && is_directory(path)) return {};
    return last_error();
}

Status remove_directory(const std::string& path) {
    return check(rmdir(path.c_str()));
}

Result<std::string> current_directory() {
    Result<std::string> r;
    std::string buf(4096, '\0');
    // The buffer doubles on each ERANGE (4096, 8192 and so on) until the path fits.
    while (!getcwd(buf.data(), buf.size())) {
        if (errno != ERANGE) {
            r.error = errno;
            return r;
        }
        buf.resize(buf.size() * 2);
    }
    // Cuts the buffer at the NUL that getcwd wrote.
    buf.resize(buf.find('\0'));
    r.value = std::move(buf);
    return r;
}

Status change_directory(const std::string& path) {
    return check(chdir(path.c_str()));
}

namespace {
// An absolute path with no empty, "." or ".." component and no trailing slash: its
// normal form is itself (the copy commands pass such paths for every file).
bool is_normal_absolute(std::string_view path) {
    if (path.empty() || path.front() != '/') return false;
    if (path.size() == 1) return true;
    if (path.back() == '/') return false;
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (path[i] != '/') continue;
        const std::string_view rest = path.substr(i + 1);
        // Checking what follows each slash catches "//", "/./", "/../" and a final "." or ".."
        // component.
        if (rest.starts_with('/') || rest == "." || rest.starts_with("./") || rest == ".." ||
            rest.starts_with("../"))
            return false;
    }
    return true;
}
}  // namespace

std::string full_path(std::string_view path, std::string_view base) {
    if (is_normal_absolute(path)) return std::string(path);
    std::string joined;
    if (!path.starts_with('/')) {
        joined.append(base);
        joined.push_back('/');
    }
    joined.append(path);

    std::vector<std::string_view> parts;
    const std::string_view text = joined;
    std::size_t start = 0;
    // The `<=` lets the text after the last slash be processed; find returns npos there, and min
    // turns that into the end. With base "/home/u" and path "../x/./y", the parts become home, x
    // and y, and the result is "/home/x/y".
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('/', start), text.size());
        const std::string_view part = text.substr(start, end - start);
        if (part == "..") {
            // A ".." at the top stays at the root, so "/../a" gives "/a".
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    if (parts.empty()) return "/";
    std::string out;
    for (const std::string_view part : parts) {
        out.push_back('/');
        out.append(part);
    }
    return out;
}

std::string full_path(std::string_view path) {
    if (path.starts_with('/')) return full_path(path, "/");
    const Result<std::string> cwd = current_directory();
    // When the working directory cannot be read, relative paths are taken from "/".
    return full_path(path, cwd ? std::string_view(cwd.value) : std::string_view("/"));
}

Result<std::string> real_path(const std::string& path) {
    Result<std::string> r;
    struct FreeDeleter {
        void operator()(char* p) const { std::free(p); }
    };
    // realpath with a null buffer allocates the result with malloc, which the deleter frees.
    const std::unique_ptr<char, FreeDeleter> resolved(realpath(path.c_str(), nullptr));
    if (resolved) {
        r.value = resolved.get();
    } else {
        r.error = errno;
    }
    return r;
}

std::string parent_path(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    // No slash, or only the leading one, gives the root. "a" and "/a" both give "/", and "/a/b"
    // gives "/a".
    if (slash == std::string_view::npos || slash == 0) return "/";
    return std::string(path.substr(0, slash));
}

void append_name(std::string& path, std::string_view name) {
    // An empty path becomes "/name", and a path ending in "/" gets no second slash.
    if (path.empty() || path.back() != '/') path += '/';
    path += name;
}

std::string join(std::string_view dir, std::string_view name) {
    std::string out;
    out.reserve(dir.size() + 1 + name.size());
    out = dir;
    append_name(out, name);
    return out;
}

std::string_view base_name(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    // A path that ends in "/" gives an empty name.
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// ---- Space and memory ----------------------------------------------------------------

FreeSpace free_space_from(const struct statvfs& sv) {
    FreeSpace fs;
    // f_blocks counts in units of f_frsize, and f_bsize is used when f_frsize is zero.
    const std::uint64_t unit = sv.f_frsize ? sv.f_frsize : sv.f_bsize;
    const std::uint64_t blocks = sv.f_blocks;
    // f_bavail is capped at the total, so free space never exceeds total space.
    const std::uint64_t avail = std::min<std::uint64_t>(sv.f_bavail, blocks);
    fs.total_bytes = saturating_mul(blocks, unit);
    fs.free_bytes = saturating_mul(avail, unit);
    // Clusters grow by powers of two until the volume's count fits the 32-bit field.
    std::uint64_t per_cluster = 1;
    while (blocks / per_cluster > 0xFFFFFFFFu && per_cluster < (1ull << 31)) per_cluster *= 2;
    // per_cluster doubles until the cluster count fits the 32-bit field, stopping at 2^31. For
    // example, 2^33 blocks give 2, then 4, where 2^33/4 = 2^31 fits.
    fs.sectors_per_cluster = static_cast<std::uint32_t>(per_cluster);
    fs.bytes_per_sector = clamp32(unit);
    fs.total_clusters = clamp32(blocks / per_cluster);
    fs.free_clusters = clamp32(avail / per_cluster);
    return fs;
}

Result<FreeSpace> free_space(const std::string& path) {
    Result<FreeSpace> r;
    struct statvfs sv {};
    if (statvfs(path.c_str(), &sv) != 0) {
        r.error = errno;
    } else {
        r.value = free_space_from(sv);
    }
    return r;
}

// Only the first line that starts with the key is read. "MemAvailable:    123 kB" skips the
// spaces, parses 123 and gives 123 * 1024 = 125952 bytes. A number with no unit counts as bytes;
// any other unit, or no digits, gives nullopt.
std::optional<std::uint64_t> parse_mem_available(std::string_view meminfo) {
    constexpr std::string_view key = "MemAvailable:";
    std::size_t pos = 0;
    while (pos < meminfo.size()) {
        std::size_t end = meminfo.find('\n', pos);
        if (end == std::string_view::npos) end = meminfo.size();
        std::string_view line = meminfo.substr(pos, end - pos);
        // pos moves past the newline before the key is checked, so every pass through the loop
        // advances.
        pos = end + 1;
        if (!line.starts_with(key)) continue;
        line.remove_prefix(key.size());
        while (line.starts_with(' ')) line.remove_prefix(1);
        std::uint64_t value = 0;
        const auto [rest, ec] = std::from_chars(line.data(), line.data() + line.size(), value);
        if (ec != std::errc{} || rest == line.data()) return std::nullopt;
        const std::string_view unit(rest, static_cast<std::size_t>(line.end() - rest));
        if (unit == " kB") return saturating_mul(value, 1024);
        if (unit.empty()) return value;
        return std::nullopt;
    }
    return std::nullopt;
}

Result<std::uint64_t> free_memory() {
    Result<std::uint64_t> r;
    const Result<std::string> text = read_whole_file("/proc/meminfo");
    if (!text) {
        r.error = text.error;
        return r;
    }
    const std::optional<std::uint64_t> bytes = parse_mem_available(text.value);
    if (!bytes) {
        // ENODATA covers a file with no MemAvailable line and a line that cannot be parsed.
        r.error = ENODATA;
    } else {
        r.value = *bytes;
    }
    return r;
}

}  // namespace vx::fs
