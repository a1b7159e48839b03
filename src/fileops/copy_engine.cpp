// The copy and move engine. Data moves by reflink where the file system can, else by
// copy_file_range over the source's data extents (holes stay holes), else by read and
// write through one buffer. Every copy fills a hidden temporary file beside the target
// and renames it over the target only when it is complete and closed.
#include "fileops/copy_engine.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <random>

#include "config/settings_tables.h"
#include "config/setup_file.h"
#include "fileops/short_name.h"
#include "panels/drives_ui.h"
#include "panels/mask.h"
#include "platform/drives.h"
#include "platform/file_services.h"
#include "platform/signals.h"
#include "text/format.h"

namespace vx {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kPollInterval = std::chrono::milliseconds(50);  // 20 updates a second
constexpr std::size_t kBufferSize = 1 << 20;
constexpr std::size_t kRangeChunk = 8u << 20;
constexpr int kReadRetries = 100;
constexpr int kMaxLinkDepth = 40;

using fs::base_name;
using fs::join;

bool same_inode(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// What an answer leaves for the next file: All goes on without asking and Cancel stops;
// every other answer was about one file.
Answer carried(Answer a) {
    return a == Answer::all || a == Answer::cancel ? a : Answer::proceed;
}

// The program is shutting down: the work in hand unwinds, asking and telling nothing.
bool terminating() {
    return signals::terminate_requested();
}

bool write_error(int err) {
    return err == ENOSPC || err == EFBIG || err == EDQUOT;
}

// The path a link finally names (relative link texts count from the link's directory);
// the path itself when it is not a link. A dangling link gives the missing file's path.
std::string resolve_links(std::string path) {
    for (int depth = 0; depth < kMaxLinkDepth; ++depth) {
        struct stat st;
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        std::string text(PATH_MAX, '\0');
        const ssize_t n = readlink(path.c_str(), text.data(), text.size());
        if (n <= 0) return path;
        text.resize(static_cast<std::size_t>(n));
        path =
            text.front() == '/' ? fs::full_path(text) : fs::full_path(text, fs::parent_path(path));
    }
    return path;
}

// The real form of a path that may not exist yet: its longest existing prefix resolved,
// the rest appended.
std::string real_form(const std::string& path) {
    std::string head = fs::full_path(path);
    std::string tail;
    while (true) {
        if (auto r = fs::real_path(head); r.ok())
            return tail.empty() ? r.value : join(r.value, tail);
        if (head == "/") return path;
        const std::string name(base_name(head));
        tail = tail.empty() ? name : name + "/" + tail;
        head = fs::parent_path(head);
    }
}

// A name for a temporary file beside `target`: ".<name>.vx-" cut so that the whole fits.
std::string temp_prefix(const std::string& target) {
    const std::string dir = fs::parent_path(target);
    std::string name(base_name(target));
    constexpr std::size_t kFixed = 1 + 4 + 6;  // "." ".vx-" "XXXXXX"
    if (name.size() + kFixed > NAME_MAX) name.resize(NAME_MAX - kFixed);
    return join(dir, "." + name + ".vx-");
}

std::string random_suffix() {
    static thread_local std::mt19937 gen{std::random_device{}()};
    static constexpr char kChars[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string s(6, 'x');
    for (char& c : s) c = kChars[gen() % (sizeof(kChars) - 1)];
    return s;
}

// Makes something at a fresh temporary name beside `target` with `make` (which gets the
// name and returns 0 or an errno); the name used, or empty with errno set.
template <class Make>
std::string make_at_temp(const std::string& target, Make make) {
    const std::string prefix = temp_prefix(target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = prefix + random_suffix();
        const int err = make(name);
        if (err == 0) return name;
        if (err != EEXIST) {
            errno = err;
            return {};
        }
    }
    errno = EEXIST;
    return {};
}

}  // namespace

CopyOptions copy_options_from_preferences() {
    CopyOptions o;
    o.confirm_overwrite = preference(Pref::ConfirmOverwrite) != 0;
    o.overwrite_read_only = preference(Pref::OverwriteReadOnly) != 0;
    o.copy_attributes = preference(Pref::CopyAttributes) != 0;
    return o;
}

bool destination_is_older(const struct timespec& destination, const struct timespec& source) {
    if (destination.tv_sec != source.tv_sec) return destination.tv_sec < source.tv_sec;
    return destination.tv_nsec < source.tv_nsec;
}

bool path_is_inside(const std::string& inner, const std::string& outer) {
    const std::string a = real_form(inner);
    const std::string b = real_form(outer);
    if (b == "/") return true;
    if (a.size() < b.size() || a.compare(0, b.size(), b) != 0) return false;
    return a.size() == b.size() || a[b.size()] == '/';
}

struct CopySession::Impl {
    std::vector<char> buffer;
    int last_error = 0;  // errno of the last failure, for "MOVE ERROR"
    Clock::time_point last_poll{};
    // Facts of one directory pair, worked out once.
    std::string pair_source, pair_destination;
    bool short_names = false;
    bool clone_works = true;
    bool range_works = true;
    // Free space of the last destination directory, less what was written since.
    std::string space_dir;
    std::string checked_dir;  // the last target directory known to exist
    dev_t checked_dev = 0;
    dev_t source_dev = 0, target_dev = 0;  // the pair clone_works and range_works hold for
    std::uint64_t space_free = 0;
    bool space_known = false;
    std::unique_ptr<Mask> walk_mask;

    void use_pair(const std::string& src_dir, const std::string& dst_dir) {
        if (src_dir == pair_source && dst_dir == pair_destination) return;
        pair_source = src_dir;
        pair_destination = dst_dir;
        const int dst_kind = volume_kind_of(dst_dir);
        short_names = dst_kind != 99 && short_names_needed(volume_kind_of(src_dir), dst_kind);
    }
};

CopySession::CopySession(CopyHooks hooks, CopyOptions options)
    : hooks_(std::move(hooks)), options_(options), impl_(std::make_unique<Impl>()) {}

CopySession::~CopySession() = default;

void CopySession::clear_answers() {
    remembered_ = Answer::proceed;
    only_new_ = false;
}

void CopySession::report(const std::string& message) {
    if (hooks_.report && !terminating()) hooks_.report(message);
}

bool CopySession::poll_cancel(bool force) {
    if (terminating()) {
        cancelled_ = true;
        return true;
    }
    const auto now = Clock::now();
    if (!force && now - impl_->last_poll < kPollInterval) return false;
    impl_->last_poll = now;
    if (hooks_.cancel_requested && hooks_.cancel_requested()) {
        cancelled_ = true;
        return true;
    }
    return false;
}

Answer CopySession::ask_overwrite(const std::string& source, const std::string& destination,
                                  int level, bool continue_form) {
    OverwriteQuestion q;
    q.source = source;
    q.destination = destination;
    q.level = level;
    q.continue_form = continue_form;
    q.source_exists = stat(source.c_str(), &q.source_stat) == 0;
    q.destination_exists = stat(destination.c_str(), &q.destination_stat) == 0 ||
                           lstat(destination.c_str(), &q.destination_stat) == 0;
    const auto older = [&] {
        return !q.destination_exists || !q.source_exists ||
               destination_is_older(q.destination_stat.st_mtim, q.source_stat.st_mtim);
    };
    if (!q.destination_exists) {
        // Nothing to lose: once Only-new is chosen a missing target is simply copied.
        if (level != 2) return Answer::proceed;
        if (only_new_) return Answer::yes;
    } else if (q.source_exists && only_new_) {
        return older() ? Answer::yes : Answer::skip;
    } else if (level != 1 && level != 2) {
        return Answer::proceed;
    }
    // A program that is shutting down asks nothing: it stops.
    if (terminating()) {
        cancelled_ = true;
        return Answer::cancel;
    }
    const Choice c = hooks_.ask_overwrite ? hooks_.ask_overwrite(q) : Choice::yes;
    switch (c) {
        case Choice::skip:
            return Answer::skip;
        case Choice::all:
            return Answer::all;
        case Choice::yes:
            return Answer::yes;
        case Choice::no:
            return Answer::no;
        case Choice::only_new:
            only_new_ = true;
            return older() ? Answer::yes : Answer::skip;
        case Choice::cancel:
            break;
    }
    return Answer::cancel;
}

// ---- Copying one file ---------------------------------------------------------------

int CopySession::copy_names(const std::string& directory, const std::vector<std::string>& names,
                            const std::string& destination, unsigned mode) {
    Answer answer = (mode & kCopyRemember) ? remembered_ : Answer::proceed;
    int result = kCopyDone;
    for (const std::string& name : names) {
        if (result != kCopyDone && result != kCopySkipped && result != kCopyNotCopied) break;
        const std::string source = join(fs::full_path(directory), name);
        struct stat st;
        if (stat(source.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
        const std::string target =
            (mode & kCopyIntoDirectory) ? join(destination, name) : destination;
        result = copy_found(source, target, mode, answer);
        if (poll_cancel(true)) result = kCopyCancelled;
    }
    return result;
}

int CopySession::copy_mask(const std::string& directory, const std::string& mask,
                           const std::string& destination, unsigned mode) {
    const std::string dir = fs::full_path(directory);
    const fs::Listing listing = fs::list_directory(dir);
    const Mask matcher(mask);
    std::vector<std::string> names;
    for (const fs::DirEntry& e : listing.entries) {
        if ((e.attr & fs::kAttrDirectory) || e.name == "..") continue;
        if (matcher.matches(e.name)) names.push_back(e.name);
    }
    if (!listing.ok() || names.empty()) {
        report(sformat("File open error %s \n", join(dir, mask).c_str()));
        return kCopySourceError;
    }
    return copy_names(dir, names, destination, mode);
}

int CopySession::copy_file(const std::string& source, const std::string& destination,
                           unsigned mode) {
    Answer answer = (mode & kCopyRemember) ? remembered_ : Answer::proceed;
    return copy_found(source, destination, mode, answer);
}

int CopySession::copy_found(const std::string& source, const std::string& destination,
                            unsigned mode, Answer& answer, const struct stat* known) {
    const std::string src = fs::full_path(source);
    std::string dst = fs::full_path(destination);
    if (src.empty() || dst.empty() || dst == "/") return kCopyBadPath;
    impl_->use_pair(fs::parent_path(src), fs::parent_path(dst));
    if (impl_->short_names) {
        const std::string name(base_name(dst));
        if (!fits_short_name(name)) dst = join(fs::parent_path(dst), short_name(name));
    }
    struct stat sst, dst_st;
    if (known) {
        sst = *known;
    } else if (stat(src.c_str(), &sst) != 0) {
        impl_->last_error = errno;
        report(sformat("File open error %s \n", src.c_str()));
        return kCopySourceError;
    }
    // Only an existing target (a dangling link counts) can be the source or need the
    // question; a link is followed for the comparison.
    const bool dst_present = lstat(dst.c_str(), &dst_st) == 0;
    const bool dst_followed =
        dst_present && (!S_ISLNK(dst_st.st_mode) || stat(dst.c_str(), &dst_st) == 0);
    if (dst_followed && same_inode(sst, dst_st)) {
        report(sformat("Source and Destination are identical !\n%s", dst.c_str()));
        return kCopySameFile;
    }
    if (S_ISDIR(sst.st_mode)) return kCopyDone;  // directories go through the tree walk
    // Only All and Yes stand without a question; Skip, No and what Only-new decided were
    // about one existing target, and a missing target is always copied.
    if (answer != Answer::all && answer != Answer::yes) {
        answer = dst_present && options_.confirm_overwrite
                     ? ask_overwrite(src, dst, 1, (mode & kCopyContinueForm) != 0)
                     : Answer::proceed;
        if (mode & kCopyRemember) remembered_ = carried(answer);
    }
    const Answer decided = answer;
    // Yes covers this one file; only All carries on to the next without asking.
    answer = carried(decided);
    switch (decided) {
        case Answer::skip:
            if (!(mode & kCopyQuiet) && hooks_.progress) {
                CopyProgress p;
                p.source = src;
                p.skipping = true;
                hooks_.progress(p);
            }
            return kCopySkipped;
        case Answer::no:
            return kCopyNotCopied;
        case Answer::cancel:
            cancelled_ = true;
            return kCopyCancelAnswer;
        default:
            break;
    }
    if (!S_ISREG(sst.st_mode)) return copy_special(src, dst, sst);
    return copy_one(src, dst, mode, dst_present);
}

int CopySession::copy_one(const std::string& src, const std::string& dst, unsigned mode,
                          bool dst_present) {
    Impl& im = *impl_;
    // A target that is a link is written where the link points, so the link stays.
    const std::string target = dst_present ? resolve_links(dst) : dst;
    struct stat tst;
    const bool exists = dst_present && lstat(target.c_str(), &tst) == 0;
    if (exists && S_ISDIR(tst.st_mode)) {
        im.last_error = EISDIR;
        report(sformat("File open error %s \n", dst.c_str()));
        return kCopyDestinationError;
    }
    if (exists && faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0 && errno == EACCES &&
        !options_.overwrite_read_only) {
        if (terminating()) {
            cancelled_ = true;
            return kCopyCancelled;
        }
        const Choice c = hooks_.ask_read_only ? hooks_.ask_read_only(dst) : Choice::no;
        if (c != Choice::all && c != Choice::yes) {
            im.last_error = EACCES;
            report(sformat("File open error %s \n", dst.c_str()));
            return kCopyDestinationError;
        }
    }
    // O_NONBLOCK: a FIFO put in the file's place since it was looked at must not hang us.
    fs::File in(open(src.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    struct stat sst;
    if (!in.is_open() || fstat(in.fd(), &sst) != 0 || !S_ISREG(sst.st_mode)) {
        im.last_error = in.is_open() ? EINVAL : errno;
        report(sformat("File open error %s \n", src.c_str()));
        return kCopySourceError;
    }
    const auto size = static_cast<std::uint64_t>(sst.st_size);
    const auto allocated = static_cast<std::uint64_t>(sst.st_blocks) * 512u;
    const bool sparse = allocated < size;
    if (size > kBufferSize) posix_fadvise(in.fd(), 0, 0, POSIX_FADV_SEQUENTIAL);

    // Free space: the old target is not counted, since it stays until the rename.
    const std::string dir = fs::parent_path(target);
    struct stat dir_st;
    if (dir != im.checked_dir) {
        if (stat(dir.c_str(), &dir_st) != 0 &&
            (!fs::make_directories(dir) || stat(dir.c_str(), &dir_st) != 0)) {
            im.last_error = errno;
            report(sformat("File open error %s \n", dst.c_str()));
            return kCopyDestinationError;
        }
        im.checked_dir = dir;
        im.checked_dev = dir_st.st_dev;
    }
    // Whether reflinks and copy_file_range work is a fact of the pair of file systems.
    if (sst.st_dev != im.source_dev || im.checked_dev != im.target_dev) {
        im.source_dev = sst.st_dev;
        im.target_dev = im.checked_dev;
        im.clone_works = true;
        im.range_works = true;
    }
    const std::uint64_t needed = std::min(size, allocated == 0 ? size : allocated);
    if (needed > 0) {
        if (!im.space_known || im.space_dir != dir || im.space_free <= needed) {
            struct statvfs sv;
            im.space_known = statvfs(dir.c_str(), &sv) == 0;
            im.space_dir = dir;
            if (im.space_known) im.space_free = fs::free_space_from(sv).free_bytes;
        }
        if (im.space_known && needed >= im.space_free) {
            std::string drive = dir;
            if (const Drive* d = drive_table().drive_of(dir)) {
                drive = d->letter ? std::string(1, d->letter) : d->mount_point();
            }
            im.last_error = ENOSPC;
            report(" Disk " + drive + ": full !");
            return kCopyDiskFull;
        }
    }

    // A target with other hard links is overwritten in place, so every name sees the copy.
    const bool in_place = exists && S_ISREG(tst.st_mode) && tst.st_nlink > 1;
    const bool plain_new = !exists && !options_.copy_attributes;
    std::string temp;
    fs::File out;
    if (in_place) {
        out = fs::File(open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY));
    } else {
        // A new file is made with its final mode at once (less the umask, as cp does);
        // one that replaces a file takes that file's mode when complete.
        const mode_t create_mode = plain_new ? (sst.st_mode & 0777) : 0600;
        temp = make_at_temp(target, [&](const std::string& name) {
            const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, create_mode);
            if (fd < 0) return errno;
            out = fs::File(fd);
            return 0;
        });
    }
    if (!out.is_open()) {
        im.last_error = errno;
        report(sformat("File open error %s \n", dst.c_str()));
        return kCopyDestinationError;
    }

    CopyProgress progress;
    const bool quiet = (mode & kCopyQuiet) != 0;
    if (!quiet && hooks_.progress) {
        progress.source = src;
        progress.destination = dst;
        progress.size = size;
        progress.starting = true;
        hooks_.progress(progress);
        progress.starting = false;
    }
    const auto advance = [&](std::uint64_t done, int retry) {
        if (quiet || !hooks_.progress) return;
        progress.done = done;
        progress.retry = retry;
        hooks_.progress(progress);
    };

    int result = kCopyDone;
    int err = 0;
    // One piece of at most `want` bytes at `pos`: the bytes copied, 0 at the end of the
    // data, -1 after a failure (result and err say which).
    const auto copy_piece = [&](std::uint64_t pos, std::size_t want, bool range) -> ssize_t {
        if (range) {
            loff_t in_off = static_cast<loff_t>(pos), out_off = static_cast<loff_t>(pos);
            const ssize_t n = copy_file_range(in.fd(), &in_off, out.fd(), &out_off, want, 0);
            if (n >= 0) return n;
            if (write_error(errno)) {
                err = errno;
                result = kCopyWriteError;
                return -1;
            }
            im.range_works = false;  // read and write below tell the rest apart
        }
        if (im.buffer.empty()) im.buffer.resize(kBufferSize);
        const std::size_t part = std::min(want, im.buffer.size());
        const ssize_t n = pread(in.fd(), im.buffer.data(), part, static_cast<off_t>(pos));
        if (n < 0) {
            err = errno;
            result = kCopyReadError;
            return -1;
        }
        std::size_t written = 0;
        while (written < static_cast<std::size_t>(n)) {
            const ssize_t w =
                pwrite(out.fd(), im.buffer.data() + written, static_cast<std::size_t>(n) - written,
                       static_cast<off_t>(pos + written));
            if (w <= 0) {
                err = w < 0 ? errno : ENOSPC;
                result = kCopyWriteError;
                return -1;
            }
            written += static_cast<std::size_t>(w);
        }
        return n;
    };
    // After every piece: the progress report (the window throttles itself) and the cancel
    // check, so that a cancel is seen within one piece of a large file.
    const auto piece_done = [&](std::uint64_t pos) {
        advance(pos, 0);
        if (poll_cancel(true)) result = kCopyCancelled;
    };

    bool copied = false;
    if (im.clone_works && size > 0) {
        if (ioctl(out.fd(), FICLONE, in.fd()) == 0) {
            copied = true;
            advance(size, 0);
        } else if (errno == EOPNOTSUPP || errno == EXDEV || errno == ENOTTY || errno == ENOSYS ||
                   errno == EINVAL) {
            im.clone_works = false;
        }
    }
    std::uint64_t offset = 0;
    while (!copied && offset < size && result == kCopyDone) {
        std::uint64_t start = offset, end = size;
        if (sparse) {
            const off_t data = lseek(in.fd(), static_cast<off_t>(offset), SEEK_DATA);
            if (data < 0 && errno == ENXIO) break;  // the rest is a hole
            if (data >= 0) {
                start = static_cast<std::uint64_t>(data);
                const off_t hole = lseek(in.fd(), data, SEEK_HOLE);
                if (hole >= 0)
                    end = std::min<std::uint64_t>(static_cast<std::uint64_t>(hole), size);
            }
            if (start >= size) break;
        }
        std::uint64_t pos = start;
        int retry = 0;
        while (pos < end && result == kCopyDone) {
            const std::size_t want =
                static_cast<std::size_t>(std::min<std::uint64_t>(end - pos, kRangeChunk));
            const ssize_t n = copy_piece(pos, want, im.range_works);
            if (n < 0) break;
            if (n == 0) {
                // The file ended before its size: it may still be growing over a network.
                if (++retry >= kReadRetries) {
                    err = EIO;
                    result = kCopyReadError;
                    break;
                }
                advance(pos, retry + 1);
                if (poll_cancel(false)) result = kCopyCancelled;
                continue;
            }
            retry = 0;
            pos += static_cast<std::uint64_t>(n);
            piece_done(pos);
        }
        offset = end;
    }
    // The size is only what the file said when it was opened: the data goes on to its end,
    // as with the files of /proc that say 0 and a file that grew meanwhile. A size of 0
    // proves nothing about copy_file_range, which may copy nothing from such files.
    std::uint64_t data_end = size;
    const bool range_tail = im.range_works && size > 0;
    while (!copied && result == kCopyDone) {
        const ssize_t n = copy_piece(data_end, kRangeChunk, range_tail && im.range_works);
        if (n <= 0) break;
        data_end += static_cast<std::uint64_t>(n);
        progress.size = data_end;
        piece_done(data_end);
    }
    if (result == kCopyDone && sparse && data_end == size &&
        ftruncate(out.fd(), static_cast<off_t>(size)) != 0) {
        err = errno;
        result = kCopyWriteError;
    }
    if (result == kCopyDone) {
        const struct timespec times[2] = {sst.st_atim, sst.st_mtim};
        futimens(out.fd(), times);
        if (options_.copy_attributes) {
            const bool owned = fchown(out.fd(), sst.st_uid, sst.st_gid) == 0;
            fchmod(out.fd(), sst.st_mode & (owned ? 07777 : 0777));
        } else if (exists && !in_place) {
            const bool owned = fchown(out.fd(), tst.st_uid, tst.st_gid) == 0;
            fchmod(out.fd(), tst.st_mode & (owned ? 07777 : 0777));
        }
        if (!out.close()) {
            err = errno;
            result = kCopyWriteError;
        }
    }
    if (result == kCopyDone && !temp.empty() && rename(temp.c_str(), target.c_str()) != 0) {
        err = errno;
        result = kCopyWriteError;
    }
    if (result == kCopyDone) {
        if (im.space_free > needed) im.space_free -= needed;
        advance(data_end, 0);
        return kCopyDone;
    }
    out.close();
    if (!temp.empty()) unlink(temp.c_str());
    im.last_error = err;
    if (result == kCopyCancelled) {
        if (in_place) report(sformat(" A partial file may remain: %s ", dst.c_str()));
        return result;
    }
    std::string message = result == kCopyReadError ? "Read error" : " Write error ! ";
    if (in_place) message += sformat("\n A partial file may remain: %s ", dst.c_str());
    report(message);
    return result;
}

// Makes a node that is not a regular file at the target: directly where nothing is,
// else under a temporary name renamed over the old target, so that a failure never
// leaves the target half replaced. 0 or the error number.
namespace {
int place_node(const std::string& target, const std::function<int(const std::string&)>& make) {
    struct stat tst;
    if (lstat(target.c_str(), &tst) != 0) return make(target);
    if (S_ISDIR(tst.st_mode)) return EISDIR;
    const std::string temp = make_at_temp(target, make);
    if (temp.empty()) return errno;
    if (rename(temp.c_str(), target.c_str()) != 0) {
        const int err = errno;
        unlink(temp.c_str());
        return err;
    }
    return 0;
}
}  // namespace

// FIFOs, device nodes and sockets are made anew, never opened.
int CopySession::copy_special(const std::string& source, const std::string& target,
                              const struct stat& st) {
    const int err = place_node(target, [&](const std::string& name) {
        return mknod(name.c_str(), st.st_mode & (S_IFMT | 0777), st.st_rdev) == 0 ? 0 : errno;
    });
    if (err == 0) return kCopyDone;
    impl_->last_error = err;
    report(sformat("File open error %s \n", source.c_str()));
    return kCopySourceError;
}

// A link is copied as a link with the same text.
int CopySession::copy_link(const std::string& source, const std::string& target) {
    std::string text(PATH_MAX, '\0');
    const ssize_t n = readlink(source.c_str(), text.data(), text.size());
    int err = 0;
    if (n < 0) {
        err = errno;
    } else {
        text.resize(static_cast<std::size_t>(n));
        err = place_node(target, [&](const std::string& name) {
            return symlink(text.c_str(), name.c_str()) == 0 ? 0 : errno;
        });
    }
    if (err == 0) return kCopyDone;
    impl_->last_error = err;
    report(sformat("File open error %s \n", source.c_str()));
    return kCopySourceError;
}

// ---- Trees --------------------------------------------------------------------------

int CopySession::copy_tree(const std::string& directory, const std::string& mask,
                           const std::string& destination, bool move) {
    cancelled_ = false;
    const std::string src = fs::full_path(directory);
    const std::string dst_root = fs::full_path(destination);
    const std::string target = join(dst_root, base_name(src));
    struct stat st;
    if (lstat(src.c_str(), &st) != 0) {
        impl_->last_error = errno;
        report(sformat("File open error %s \n", src.c_str()));
        return kCopySourceError;
    }
    impl_->walk_mask = std::make_unique<Mask>(mask.empty() ? std::string(kAllFilesMask) : mask);
    if (!S_ISDIR(st.st_mode)) {
        // A link to a directory is copied as the link; anything else is one file.
        Answer answer = remembered_;
        const int r = S_ISLNK(st.st_mode) ? copy_link(src, target)
                                          : copy_found(src, target, kCopyKeepWindow, answer);
        if (r == kCopyDone && move) unlink(src.c_str());
        return r;
    }
    if (real_form(target) == real_form(src)) {
        report(sformat("Source and Destination are identical !\n%s", target.c_str()));
        return kCopySameFile;
    }
    if (path_is_inside(dst_root, src)) {
        report(sformat("Cyclical copy not possibel ! \n%s -> %s", src.c_str(), dst_root.c_str()));
        return kCopySameFile;
    }
    const int r = walk(src, target, move, 0);
    if (move && !cancelled_) rmdir(src.c_str());
    return r;
}

int CopySession::walk(const std::string& directory, const std::string& target, bool move,
                      int depth) {
    struct Item {
        std::string name;
        struct stat st;
    };
    std::vector<Item> files, dirs;
    {
        const fs::DirHandle d(opendir(directory.c_str()));
        if (!d) {
            impl_->last_error = errno;
            report(sformat("File open error %s \n", directory.c_str()));
            return kCopySourceError;
        }
        const int fd = dirfd(d.get());
        while (const dirent* e = readdir(d.get())) {
            const std::string_view name = e->d_name;
            if (name == "." || name == "..") continue;
            Item item{std::string(name), {}};
            if (fstatat(fd, e->d_name, &item.st, AT_SYMLINK_NOFOLLOW) != 0) continue;
            (S_ISDIR(item.st.st_mode) ? dirs : files).push_back(std::move(item));
        }
    }
    struct stat dir_st;
    if (stat(directory.c_str(), &dir_st) != 0) dir_st.st_mode = 0777;
    if (mkdir(target.c_str(), dir_st.st_mode & 07777) != 0) {
        struct stat tst;
        if (errno != EEXIST || stat(target.c_str(), &tst) != 0 || !S_ISDIR(tst.st_mode)) {
            impl_->last_error = errno;
            if (!fs::make_directories(target)) {
                report(sformat("\nCritical error creating directory %s", target.c_str()));
                cancelled_ = true;
                return kCopyDestinationError;
            }
        }
    }
    // What was made must be a directory that can be looked at: it is where the files go,
    // and the copy must know it so as never to walk into it.
    struct stat target_st;
    const bool target_seen = stat(target.c_str(), &target_st) == 0;
    if (!target_seen || !S_ISDIR(target_st.st_mode)) {
        impl_->last_error = target_seen ? ENOTDIR : errno;
        report(sformat("\nCritical error creating directory %s", target.c_str()));
        cancelled_ = true;
        return kCopyDestinationError;
    }

    int last = kCopyDone;
    for (const Item& item : files) {
        if (cancelled_) break;
        if (!impl_->walk_mask->matches(item.name)) continue;
        if (poll_cancel(false)) break;
        const std::string source = join(directory, item.name);
        const std::string dest = join(target, item.name);
        int r;
        if (S_ISLNK(item.st.st_mode) || !S_ISREG(item.st.st_mode)) {
            Answer answer = remembered_;
            if (answer != Answer::all && answer != Answer::yes) {
                answer = options_.confirm_overwrite ? ask_overwrite(source, dest, 1, false)
                                                    : Answer::proceed;
                remembered_ = carried(answer);
            }
            if (answer == Answer::skip)
                r = kCopySkipped;
            else if (answer == Answer::no)
                r = kCopyNotCopied;
            else if (answer == Answer::cancel)
                r = kCopyCancelAnswer;
            else if (S_ISLNK(item.st.st_mode))
                r = copy_link(source, dest);
            else
                r = copy_special(source, dest, item.st);
        } else {
            // A regular file's own status is what following it would give.
            Answer answer = remembered_;
            r = copy_found(source, dest, kCopyRemember | kCopyKeepWindow, answer, &item.st);
        }
        // Yes applies to one file, All to the rest of the walk.
        if (remembered_ == Answer::yes) remembered_ = Answer::proceed;
        if (r == kCopyDone && move && unlink(source.c_str()) != 0) {
            report(sformat("Error : File %s not deleted !", source.c_str()));
        }
        if (r == kCopyDone || r == kCopySkipped || r == kCopyNotCopied) continue;
        last = r;
        if (r == kCopyCancelAnswer || r == kCopyCancelled) {
            cancelled_ = true;
        } else if (r == kCopySourceError || r == kCopyDestinationError || r == kCopySameFile ||
                   r == kCopyReadError) {
            if (terminating() || (hooks_.stop_after_error && hooks_.stop_after_error(r)))
                cancelled_ = true;
        } else {
            cancelled_ = true;
        }
    }
    for (const Item& item : dirs) {
        if (cancelled_) break;
        // The copy itself is never walked into, wherever it lies.
        if (same_inode(item.st, target_st)) continue;
        const std::string source = join(directory, item.name);
        const int r = walk(source, join(target, item.name), move, depth + 1);
        if (r != kCopyDone) last = r;
        if (move && !cancelled_) rmdir(source.c_str());
    }
    return cancelled_ && last == kCopyDone ? kCopySourceError : last;
}

// ---- Moves --------------------------------------------------------------------------

int CopySession::move_entry(const std::string& source, const std::string& destination_directory,
                            bool confirmed) {
    const std::string src = fs::full_path(source);
    const std::string target = join(fs::full_path(destination_directory), base_name(src));
    const auto move_error = [&](int result, int err) {
        report(sformat("MOVE ERROR %s -> %s\n R:%d,E:%s", src.c_str(), target.c_str(), result,
                       std::strerror(err)));
        return result;
    };
    struct stat sst, tst;
    if (lstat(src.c_str(), &sst) != 0) return move_error(kCopySourceError, errno);
    const bool target_exists = lstat(target.c_str(), &tst) == 0;
    if (target_exists && same_inode(sst, tst)) {
        report(sformat("Source and Destination are identical !\n%s", target.c_str()));
        return kCopyDone;
    }
    if (S_ISDIR(sst.st_mode) && path_is_inside(target, src)) {
        report(sformat("Cyclical copy not possibel ! \n%s -> %s", src.c_str(),
                       destination_directory.c_str()));
        return kCopySameFile;
    }
    const fs::Status moved = fs::rename_noreplace(src, target);
    if (moved.ok()) return kCopyDone;
    if (moved.error == EEXIST || moved.error == ENOTEMPTY) {
        if (S_ISDIR(sst.st_mode) && target_exists && S_ISDIR(tst.st_mode)) {
            return merge_directory(src, target);
        }
        return move_file(src, target, confirmed);
    }
    if (moved.error == EXDEV) return move_across(src, target, confirmed);
    return move_error(kCopySourceError, moved.error);
}

int CopySession::move_file(const std::string& src, const std::string& target, bool confirmed) {
    Answer answer = confirmed ? Answer::yes : remembered_;
    if (answer != Answer::all && answer != Answer::yes) {
        answer = ask_overwrite(src, target, 1, true);
        if (answer == Answer::proceed) answer = Answer::yes;  // someone else's file vanished
    }
    if (answer == Answer::all) remembered_ = Answer::all;
    if (answer == Answer::skip) return kCopySkipped;
    if (answer == Answer::no) return kCopyNotCopied;
    if (answer == Answer::cancel) {
        cancelled_ = true;
        return kCopyCancelAnswer;
    }
    if (rename(src.c_str(), target.c_str()) == 0) return kCopyDone;
    const int err = errno;
    if (err == EXDEV) return move_across(src, target, true);
    report(sformat("MOVE ERROR %s -> %s\n R:%d,E:%s", src.c_str(), target.c_str(), kCopySourceError,
                   std::strerror(err)));
    return kCopySourceError;
}

int CopySession::merge_directory(const std::string& source, const std::string& target) {
    std::vector<std::string> names;
    if (const fs::DirHandle d{opendir(source.c_str())}) {
        while (const dirent* e = readdir(d.get())) {
            const std::string_view name = e->d_name;
            if (name != "." && name != "..") names.emplace_back(name);
        }
    }
    int last = kCopyDone;
    for (const std::string& name : names) {
        if (cancelled_) break;
        const int r = move_entry(join(source, name), target, false);
        if (r != kCopyDone && r != kCopySkipped && r != kCopyNotCopied) last = r;
        if (r == kCopyCancelAnswer || r == kCopyCancelled || poll_cancel(false)) {
            cancelled_ = true;
        }
    }
    rmdir(source.c_str());  // succeeds once every entry has moved
    return last;
}

// Across file systems: copy, then remove each source once its copy is complete.
int CopySession::move_across(const std::string& src, const std::string& target, bool confirmed) {
    struct stat st;
    if (lstat(src.c_str(), &st) != 0) return kCopySourceError;
    int r;
    if (S_ISDIR(st.st_mode)) {
        impl_->walk_mask = std::make_unique<Mask>(kAllFilesMask);
        r = walk(src, target, true, 0);
        if (!cancelled_) rmdir(src.c_str());
        if (r == kCopySkipped || r == kCopyNotCopied) r = kCopyDone;
    } else {
        Answer answer = confirmed ? Answer::yes : remembered_;
        if (answer != Answer::all && answer != Answer::yes) {
            answer = ask_overwrite(src, target, 1, true);
        }
        if (answer == Answer::all) remembered_ = Answer::all;
        if (answer == Answer::skip) return kCopySkipped;
        if (answer == Answer::no) return kCopyNotCopied;
        if (answer == Answer::cancel) {
            cancelled_ = true;
            return kCopyCancelAnswer;
        }
        if (S_ISLNK(st.st_mode)) {
            r = copy_link(src, target);
        } else if (!S_ISREG(st.st_mode)) {
            r = copy_special(src, target, st);
        } else {
            answer = Answer::yes;
            r = copy_found(src, target, kCopyContinueForm | kCopyKeepWindow, answer);
        }
        if (r == kCopyDone && unlink(src.c_str()) != 0) {
            report(sformat("Error : File %s not deleted !", src.c_str()));
        }
    }
    if (r == kCopyDone || r == kCopySkipped || r == kCopyNotCopied || r == kCopyCancelAnswer ||
        r == kCopyCancelled) {
        return r;
    }
    report(sformat("MOVE ERROR %s -> %s\n R:%d,E:%s", src.c_str(), target.c_str(), r,
                   std::strerror(impl_->last_error)));
    return r;
}

}  // namespace vx
