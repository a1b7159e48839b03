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
#include <random>
#include <utility>

#include "config/settings_tables.h"
#include "config/setup_file.h"
#include "fileops/short_name.h"
#include "panels/mask.h"
#include "platform/file_services.h"
#include "platform/signals.h"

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

int copy_result_code(const OpResult& r) {
    switch (r.status) {
        case OpStatus::done:
            return kCopyDone;
        case OpStatus::skipped:
            return r.step == OpStep::no_answer ? kCopyNotCopied : kCopySkipped;
        case OpStatus::cancelled:
            return r.step == OpStep::cancel_answer ? kCopyCancelAnswer : kCopyCancelled;
        case OpStatus::failed:
            break;
    }
    switch (r.step) {
        case OpStep::create_target:
        case OpStep::read_only:
        case OpStep::make_directory:
            return kCopyDestinationError;
        case OpStep::write:
        case OpStep::rename:
            return kCopyWriteError;
        case OpStep::same_file:
        case OpStep::cycle:
            return kCopySameFile;
        case OpStep::read:
            return kCopyReadError;
        case OpStep::check_target:
            return kCopyBadPath;
        case OpStep::free_space:
            return kCopyDiskFull;
        default:
            return kCopySourceError;
    }
}

struct CopySession::Impl {
    std::vector<char> buffer;
    int last_error = 0;  // errno of the last failure, for a move's report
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

// One regular file on its way: what the steps of copy_one find out and hand on.
struct CopySession::FileCopy {
    std::string src, dst;
    std::string target;  // dst with its links resolved: where the data goes
    unsigned mode = 0;
    bool dst_present = false;
    struct stat sst {};  // the open source
    struct stat tst {};  // the old target, when `exists`
    bool exists = false;
    bool in_place = false;  // a target with other hard links, overwritten in place
    fs::File in, out;
    std::string temp;  // the hidden temporary file, unless in place
    std::string dir;   // the target's directory
    std::uint64_t size = 0, allocated = 0, needed = 0, data_end = 0;
    bool sparse = false;
    CopyProgress progress;
    bool quiet = false;
    // How the data copy went: done until a step fails or the cancel check stops it.
    OpResult result;

    void stop(OpStatus status, OpStep step, const std::string& path, int error) {
        result = {status, step, path, error};
    }
    bool going() const { return result.ok(); }
};

CopySession::CopySession(CopyHooks hooks, CopyOptions options)
    : hooks_(std::move(hooks)), options_(options), impl_(std::make_unique<Impl>()) {}

CopySession::~CopySession() = default;

void CopySession::clear_answers() {
    remembered_ = Answer::proceed;
    only_new_ = false;
}

void CopySession::report(CopyReport r) {
    if (hooks_.report && !terminating()) hooks_.report(r);
}

OpResult CopySession::fail(OpResult result) {
    if (result.error != 0) impl_->last_error = result.error;
    report({result, {}, {}, false, false});
    return result;
}

// "MOVE ERROR": the result's number and the errno of the last failure.
OpResult CopySession::move_failed(const std::string& source, const std::string& target,
                                  OpResult result) {
    CopyReport r{result, source, target, false, true};
    r.result.error = impl_->last_error;
    report(std::move(r));
    return result;
}

void CopySession::not_deleted(const std::string& source) {
    report({OpResult::failure(OpStep::remove, source, errno), {}, {}, false, false});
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

OpResult CopySession::copy_names(const std::string& directory,
                                 const std::vector<std::string>& names,
                                 const std::string& destination, unsigned mode) {
    Answer answer = (mode & kCopyRemember) ? remembered_ : Answer::proceed;
    OpResult result;
    for (const std::string& name : names) {
        if (!result.ok() && !result.is(OpStatus::skipped)) break;
        const std::string source = join(fs::full_path(directory), name);
        struct stat st;
        if (stat(source.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
        const std::string target =
            (mode & kCopyIntoDirectory) ? join(destination, name) : destination;
        result = copy_found(source, target, mode, answer);
        if (poll_cancel(true)) result = OpResult::cancel(OpStep::cancel_check, source);
    }
    return result;
}

OpResult CopySession::copy_mask(const std::string& directory, const std::string& mask,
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
        const OpResult r = OpResult::failure(OpStep::list_source, join(dir, mask),
                                             listing.ok() ? ENOENT : listing.error);
        report({r, {}, {}, false, false});
        return r;
    }
    return copy_names(dir, names, destination, mode);
}

OpResult CopySession::copy_file(const std::string& source, const std::string& destination,
                                unsigned mode) {
    Answer answer = (mode & kCopyRemember) ? remembered_ : Answer::proceed;
    return copy_found(source, destination, mode, answer);
}

OpResult CopySession::copy_found(const std::string& source, const std::string& destination,
                                 unsigned mode, Answer& answer, const struct stat* known) {
    const std::string src = fs::full_path(source);
    std::string dst = fs::full_path(destination);
    if (src.empty() || dst.empty() || dst == "/") {
        return OpResult::failure(OpStep::check_target, dst, EINVAL);
    }
    impl_->use_pair(fs::parent_path(src), fs::parent_path(dst));
    if (impl_->short_names) {
        const std::string name(base_name(dst));
        if (!fits_short_name(name)) dst = join(fs::parent_path(dst), short_name(name));
    }
    struct stat sst, dst_st;
    if (known) {
        sst = *known;
    } else if (stat(src.c_str(), &sst) != 0) {
        return fail(OpResult::failure(OpStep::check_source, src, errno));
    }
    // Only an existing target (a dangling link counts) can be the source or need the
    // question; a link is followed for the comparison.
    const bool dst_present = lstat(dst.c_str(), &dst_st) == 0;
    const bool dst_followed =
        dst_present && (!S_ISLNK(dst_st.st_mode) || stat(dst.c_str(), &dst_st) == 0);
    if (dst_followed && same_inode(sst, dst_st)) {
        return fail(OpResult::failure(OpStep::same_file, dst, 0));
    }
    if (S_ISDIR(sst.st_mode)) return {};  // directories go through the tree walk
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
            return OpResult::skip(OpStep::skip_answer, src);
        case Answer::no:
            return OpResult::skip(OpStep::no_answer, src);
        case Answer::cancel:
            cancelled_ = true;
            return OpResult::cancel(OpStep::cancel_answer, src);
        default:
            break;
    }
    if (!S_ISREG(sst.st_mode)) return copy_special(src, dst, sst);
    return copy_one(src, dst, mode, dst_present);
}

// The steps of one file: the target looked at, the source opened, room made sure of,
// the target (or its temporary file) opened, the data copied, the target completed. A
// step that fails ends the copy with the old target untouched (unless written in place).
OpResult CopySession::copy_one(const std::string& src, const std::string& dst, unsigned mode,
                               bool dst_present) {
    FileCopy f;
    f.src = src;
    f.dst = dst;
    f.mode = mode;
    f.dst_present = dst_present;
    f.quiet = (mode & kCopyQuiet) != 0;
    OpResult r = check_target(f);
    if (r.ok()) r = open_source(f);
    if (r.ok()) r = check_space(f);
    if (r.ok()) r = open_target(f);
    if (!r.ok()) return r;
    copy_data(f);
    if (f.going()) finish_target(f);
    if (!f.going()) return abandon(f);
    if (impl_->space_free > f.needed) impl_->space_free -= f.needed;
    if (!f.quiet && hooks_.progress) {
        f.progress.done = f.data_end;
        f.progress.retry = 0;
        hooks_.progress(f.progress);
    }
    return {};
}

// A target that is a link is written where the link points, so the link stays. A
// directory cannot be replaced; a read-only file only after the question (or with the
// preference).
OpResult CopySession::check_target(FileCopy& f) {
    f.target = f.dst_present ? resolve_links(f.dst) : f.dst;
    f.exists = f.dst_present && lstat(f.target.c_str(), &f.tst) == 0;
    if (f.exists && S_ISDIR(f.tst.st_mode)) {
        return fail(OpResult::failure(OpStep::create_target, f.dst, EISDIR));
    }
    if (f.exists && faccessat(AT_FDCWD, f.target.c_str(), W_OK, AT_EACCESS) != 0 &&
        errno == EACCES && !options_.overwrite_read_only) {
        if (terminating()) {
            cancelled_ = true;
            return OpResult::cancel(OpStep::cancel_check, f.dst);
        }
        const Choice c = hooks_.ask_read_only ? hooks_.ask_read_only(f.dst) : Choice::no;
        if (c != Choice::all && c != Choice::yes) {
            return fail(OpResult::failure(OpStep::read_only, f.dst, EACCES));
        }
    }
    return {};
}

OpResult CopySession::open_source(FileCopy& f) {
    // O_NONBLOCK: a FIFO put in the file's place since it was looked at must not hang us.
    f.in = fs::File(open(f.src.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!f.in.is_open() || fstat(f.in.fd(), &f.sst) != 0 || !S_ISREG(f.sst.st_mode)) {
        return fail(OpResult::failure(OpStep::open_source, f.src, f.in.is_open() ? EINVAL : errno));
    }
    f.size = static_cast<std::uint64_t>(f.sst.st_size);
    f.allocated = static_cast<std::uint64_t>(f.sst.st_blocks) * 512u;
    f.sparse = f.allocated < f.size;
    if (f.size > kBufferSize) posix_fadvise(f.in.fd(), 0, 0, POSIX_FADV_SEQUENTIAL);
    return {};
}

// The target's directory exists (or is made), and its file system has room for the
// data. The old target is not counted, since it stays until the rename.
OpResult CopySession::check_space(FileCopy& f) {
    Impl& im = *impl_;
    f.dir = fs::parent_path(f.target);
    struct stat dir_st;
    if (f.dir != im.checked_dir) {
        if (stat(f.dir.c_str(), &dir_st) != 0 &&
            (!fs::make_directories(f.dir) || stat(f.dir.c_str(), &dir_st) != 0)) {
            return fail(OpResult::failure(OpStep::create_target, f.dst, errno));
        }
        im.checked_dir = f.dir;
        im.checked_dev = dir_st.st_dev;
    }
    // Whether reflinks and copy_file_range work is a fact of the pair of file systems.
    if (f.sst.st_dev != im.source_dev || im.checked_dev != im.target_dev) {
        im.source_dev = f.sst.st_dev;
        im.target_dev = im.checked_dev;
        im.clone_works = true;
        im.range_works = true;
    }
    f.needed = std::min(f.size, f.allocated == 0 ? f.size : f.allocated);
    if (f.needed == 0) return {};
    if (!im.space_known || im.space_dir != f.dir || im.space_free <= f.needed) {
        struct statvfs sv;
        im.space_known = statvfs(f.dir.c_str(), &sv) == 0;
        im.space_dir = f.dir;
        if (im.space_known) im.space_free = fs::free_space_from(sv).free_bytes;
    }
    if (im.space_known && f.needed >= im.space_free) {
        return fail(OpResult::failure(OpStep::free_space, f.dir, ENOSPC));
    }
    return {};
}

// A target with other hard links is overwritten in place, so every name sees the copy;
// anything else gets a hidden temporary file beside it. The first progress report.
OpResult CopySession::open_target(FileCopy& f) {
    f.in_place = f.exists && S_ISREG(f.tst.st_mode) && f.tst.st_nlink > 1;
    const bool plain_new = !f.exists && !options_.copy_attributes;
    if (f.in_place) {
        f.out = fs::File(open(f.target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY));
    } else {
        // A new file is made with its final mode at once (less the umask, as cp does);
        // one that replaces a file takes that file's mode when complete.
        const mode_t create_mode = plain_new ? (f.sst.st_mode & 0777) : 0600;
        f.temp = make_at_temp(f.target, [&](const std::string& name) {
            const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, create_mode);
            if (fd < 0) return errno;
            f.out = fs::File(fd);
            return 0;
        });
    }
    if (!f.out.is_open()) return fail(OpResult::failure(OpStep::create_target, f.dst, errno));
    if (!f.quiet && hooks_.progress) {
        f.progress.source = f.src;
        f.progress.destination = f.dst;
        f.progress.size = f.size;
        f.progress.starting = true;
        hooks_.progress(f.progress);
        f.progress.starting = false;
    }
    return {};
}

// One piece of at most `want` bytes at `pos`: the bytes copied, 0 at the end of the
// data, -1 after a failure (f.result says which).
ssize_t CopySession::copy_piece(FileCopy& f, std::uint64_t pos, std::size_t want, bool range) {
    Impl& im = *impl_;
    if (range) {
        loff_t in_off = static_cast<loff_t>(pos), out_off = static_cast<loff_t>(pos);
        const ssize_t n = copy_file_range(f.in.fd(), &in_off, f.out.fd(), &out_off, want, 0);
        if (n >= 0) return n;
        if (write_error(errno)) {
            f.stop(OpStatus::failed, OpStep::write, f.dst, errno);
            return -1;
        }
        im.range_works = false;  // read and write below tell the rest apart
    }
    if (im.buffer.empty()) im.buffer.resize(kBufferSize);
    const std::size_t part = std::min(want, im.buffer.size());
    const ssize_t n = pread(f.in.fd(), im.buffer.data(), part, static_cast<off_t>(pos));
    if (n < 0) {
        f.stop(OpStatus::failed, OpStep::read, f.src, errno);
        return -1;
    }
    std::size_t written = 0;
    while (written < static_cast<std::size_t>(n)) {
        const ssize_t w =
            pwrite(f.out.fd(), im.buffer.data() + written, static_cast<std::size_t>(n) - written,
                   static_cast<off_t>(pos + written));
        if (w <= 0) {
            f.stop(OpStatus::failed, OpStep::write, f.dst, w < 0 ? errno : ENOSPC);
            return -1;
        }
        written += static_cast<std::size_t>(w);
    }
    return n;
}

namespace {

// The progress report of a running copy (the window throttles itself).
void advance(const CopyHooks& hooks, CopyProgress& progress, bool quiet, std::uint64_t done,
             int retry) {
    if (quiet || !hooks.progress) return;
    progress.done = done;
    progress.retry = retry;
    hooks.progress(progress);
}

}  // namespace

// The data: a reflink where the file systems allow it, else the data extents (holes stay
// holes) and whatever follows the size the file said it had.
void CopySession::copy_data(FileCopy& f) {
    f.data_end = f.size;
    if (clone_data(f)) return;
    copy_extents(f);
    copy_tail(f);
}

bool CopySession::clone_data(FileCopy& f) {
    Impl& im = *impl_;
    if (!im.clone_works || f.size == 0) return false;
    if (ioctl(f.out.fd(), FICLONE, f.in.fd()) == 0) {
        advance(hooks_, f.progress, f.quiet, f.size, 0);
        return true;
    }
    if (errno == EOPNOTSUPP || errno == EXDEV || errno == ENOTTY || errno == ENOSYS ||
        errno == EINVAL) {
        im.clone_works = false;
    }
    return false;
}

// Up to the size: piece by piece over each data extent. After every piece the progress
// report and the cancel check, so that a cancel is seen within one piece of a large file.
void CopySession::copy_extents(FileCopy& f) {
    std::uint64_t offset = 0;
    while (offset < f.size && f.going()) {
        std::uint64_t start = offset, end = f.size;
        if (f.sparse) {
            const off_t data = lseek(f.in.fd(), static_cast<off_t>(offset), SEEK_DATA);
            if (data < 0 && errno == ENXIO) break;  // the rest is a hole
            if (data >= 0) {
                start = static_cast<std::uint64_t>(data);
                const off_t hole = lseek(f.in.fd(), data, SEEK_HOLE);
                if (hole >= 0)
                    end = std::min<std::uint64_t>(static_cast<std::uint64_t>(hole), f.size);
            }
            if (start >= f.size) break;
        }
        std::uint64_t pos = start;
        int retry = 0;
        while (pos < end && f.going()) {
            const std::size_t want =
                static_cast<std::size_t>(std::min<std::uint64_t>(end - pos, kRangeChunk));
            const ssize_t n = copy_piece(f, pos, want, impl_->range_works);
            if (n < 0) break;
            if (n == 0) {
                // The file ended before its size: it may still be growing over a network.
                if (++retry >= kReadRetries) {
                    f.stop(OpStatus::failed, OpStep::read, f.src, EIO);
                    break;
                }
                advance(hooks_, f.progress, f.quiet, pos, retry + 1);
                if (poll_cancel(false)) f.stop(OpStatus::cancelled, OpStep::cancel_check, f.dst, 0);
                continue;
            }
            retry = 0;
            pos += static_cast<std::uint64_t>(n);
            advance(hooks_, f.progress, f.quiet, pos, 0);
            if (poll_cancel(true)) f.stop(OpStatus::cancelled, OpStep::cancel_check, f.dst, 0);
        }
        offset = end;
    }
}

// The size is only what the file said when it was opened: the data goes on to its end,
// as with the files of /proc that say 0 and a file that grew meanwhile. A size of 0
// proves nothing about copy_file_range, which may copy nothing from such files.
void CopySession::copy_tail(FileCopy& f) {
    const bool range_tail = impl_->range_works && f.size > 0;
    while (f.going()) {
        const ssize_t n = copy_piece(f, f.data_end, kRangeChunk, range_tail && impl_->range_works);
        if (n <= 0) break;
        f.data_end += static_cast<std::uint64_t>(n);
        f.progress.size = f.data_end;
        advance(hooks_, f.progress, f.quiet, f.data_end, 0);
        if (poll_cancel(true)) f.stop(OpStatus::cancelled, OpStep::cancel_check, f.dst, 0);
    }
}

// The holes at the end, the times, the mode (the source's with the attributes
// preference, else the old target's), then the rename over the target.
void CopySession::finish_target(FileCopy& f) {
    if (f.sparse && f.data_end == f.size &&
        ftruncate(f.out.fd(), static_cast<off_t>(f.size)) != 0) {
        f.stop(OpStatus::failed, OpStep::write, f.dst, errno);
        return;
    }
    const struct timespec times[2] = {f.sst.st_atim, f.sst.st_mtim};
    futimens(f.out.fd(), times);
    if (options_.copy_attributes) {
        const bool owned = fchown(f.out.fd(), f.sst.st_uid, f.sst.st_gid) == 0;
        fchmod(f.out.fd(), f.sst.st_mode & (owned ? 07777 : 0777));
    } else if (f.exists && !f.in_place) {
        const bool owned = fchown(f.out.fd(), f.tst.st_uid, f.tst.st_gid) == 0;
        fchmod(f.out.fd(), f.tst.st_mode & (owned ? 07777 : 0777));
    }
    if (!f.out.close()) {
        f.stop(OpStatus::failed, OpStep::write, f.dst, errno);
        return;
    }
    if (!f.temp.empty() && rename(f.temp.c_str(), f.target.c_str()) != 0) {
        f.stop(OpStatus::failed, OpStep::rename, f.dst, errno);
    }
}

// A copy that did not complete: the temporary file goes, and the user hears of it (a
// cancel only when a target written in place may hold part of the copy).
OpResult CopySession::abandon(FileCopy& f) {
    f.out.close();
    if (!f.temp.empty()) unlink(f.temp.c_str());
    impl_->last_error = f.result.error;
    if (f.result.is(OpStatus::cancelled)) {
        if (f.in_place) report({f.result, {}, f.dst, true, false});
        return f.result;
    }
    report({f.result, {}, f.dst, f.in_place, false});
    return f.result;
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
OpResult CopySession::copy_special(const std::string& source, const std::string& target,
                                   const struct stat& st) {
    const int err = place_node(target, [&](const std::string& name) {
        return mknod(name.c_str(), st.st_mode & (S_IFMT | 0777), st.st_rdev) == 0 ? 0 : errno;
    });
    if (err == 0) return {};
    return fail(OpResult::failure(OpStep::make_node, source, err));
}

// A link is copied as a link with the same text.
OpResult CopySession::copy_link(const std::string& source, const std::string& target) {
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
    if (err == 0) return {};
    return fail(OpResult::failure(OpStep::make_node, source, err));
}

// ---- Trees --------------------------------------------------------------------------

OpResult CopySession::copy_tree(const std::string& directory, const std::string& mask,
                                const std::string& destination, bool move) {
    cancelled_ = false;
    const std::string src = fs::full_path(directory);
    const std::string dst_root = fs::full_path(destination);
    const std::string target = join(dst_root, base_name(src));
    struct stat st;
    if (lstat(src.c_str(), &st) != 0) {
        return fail(OpResult::failure(OpStep::check_source, src, errno));
    }
    impl_->walk_mask = std::make_unique<Mask>(mask.empty() ? std::string(kAllFilesMask) : mask);
    if (!S_ISDIR(st.st_mode)) {
        // A link to a directory is copied as the link; anything else is one file.
        Answer answer = remembered_;
        const OpResult r = S_ISLNK(st.st_mode) ? copy_link(src, target)
                                               : copy_found(src, target, kCopyKeepWindow, answer);
        if (r.ok() && move) unlink(src.c_str());
        return r;
    }
    if (real_form(target) == real_form(src)) {
        return fail(OpResult::failure(OpStep::same_file, target, 0));
    }
    if (path_is_inside(dst_root, src)) {
        const OpResult r = OpResult::failure(OpStep::cycle, src, 0);
        report({r, src, dst_root, false, false});
        return r;
    }
    const OpResult r = walk(src, target, move, 0);
    if (move && !cancelled_) rmdir(src.c_str());
    return r;
}

// One file, link or special file of a walk, with the overwrite question for the last two
// (a regular file asks in copy_found).
OpResult CopySession::walk_entry(const std::string& source, const std::string& dest,
                                 const struct stat& st) {
    Answer answer = remembered_;
    if (S_ISREG(st.st_mode)) {
        // A regular file's own status is what following it would give.
        return copy_found(source, dest, kCopyRemember | kCopyKeepWindow, answer, &st);
    }
    if (answer != Answer::all && answer != Answer::yes) {
        answer =
            options_.confirm_overwrite ? ask_overwrite(source, dest, 1, false) : Answer::proceed;
        remembered_ = carried(answer);
    }
    if (answer == Answer::skip) return OpResult::skip(OpStep::skip_answer, source);
    if (answer == Answer::no) return OpResult::skip(OpStep::no_answer, source);
    if (answer == Answer::cancel) return OpResult::cancel(OpStep::cancel_answer, source);
    if (S_ISLNK(st.st_mode)) return copy_link(source, dest);
    return copy_special(source, dest, st);
}

namespace {

// A failure after which a walk may go on, when the user wants it: the source, the
// target or the read of one file, or one file that is its own target.
bool walk_may_go_on(const OpResult& r) {
    switch (copy_result_code(r)) {
        case kCopySourceError:
        case kCopyDestinationError:
        case kCopySameFile:
        case kCopyReadError:
            return true;
        default:
            return false;
    }
}

}  // namespace

// The copy of a walk's directory, with its mode: made, or found there already. What was
// made must be a directory that can be looked at: it is where the files go, and the copy
// must know it so as never to walk into it. A failure cancels the whole walk.
OpResult CopySession::make_walk_target(const std::string& directory, const std::string& target,
                                       struct stat& target_st) {
    struct stat dir_st;
    if (stat(directory.c_str(), &dir_st) != 0) dir_st.st_mode = 0777;
    if (mkdir(target.c_str(), dir_st.st_mode & 07777) != 0) {
        struct stat tst;
        if (errno != EEXIST || stat(target.c_str(), &tst) != 0 || !S_ISDIR(tst.st_mode)) {
            const int err = errno;
            impl_->last_error = err;
            if (!fs::make_directories(target)) {
                cancelled_ = true;
                return fail(OpResult::failure(OpStep::make_directory, target, err));
            }
        }
    }
    const bool target_seen = stat(target.c_str(), &target_st) == 0;
    if (!target_seen || !S_ISDIR(target_st.st_mode)) {
        cancelled_ = true;
        return fail(
            OpResult::failure(OpStep::make_directory, target, target_seen ? ENOTDIR : errno));
    }
    return {};
}

OpResult CopySession::walk(const std::string& directory, const std::string& target, bool move,
                           int depth) {
    struct Item {
        std::string name;
        struct stat st;
    };
    std::vector<Item> files, dirs;
    {
        const fs::DirHandle d(opendir(directory.c_str()));
        if (!d) return fail(OpResult::failure(OpStep::list_source, directory, errno));
        const int fd = dirfd(d.get());
        while (const dirent* e = readdir(d.get())) {
            const std::string_view name = e->d_name;
            if (name == "." || name == "..") continue;
            Item item{std::string(name), {}};
            if (fstatat(fd, e->d_name, &item.st, AT_SYMLINK_NOFOLLOW) != 0) continue;
            (S_ISDIR(item.st.st_mode) ? dirs : files).push_back(std::move(item));
        }
    }
    struct stat target_st;
    if (OpResult made = make_walk_target(directory, target, target_st); !made.ok()) return made;

    OpResult last;
    for (const Item& item : files) {
        if (cancelled_) break;
        if (!impl_->walk_mask->matches(item.name)) continue;
        if (poll_cancel(false)) break;
        const std::string source = join(directory, item.name);
        const OpResult r = walk_entry(source, join(target, item.name), item.st);
        // Yes applies to one file, All to the rest of the walk.
        if (remembered_ == Answer::yes) remembered_ = Answer::proceed;
        if (r.ok() && move && unlink(source.c_str()) != 0) not_deleted(source);
        if (r.ok() || r.is(OpStatus::skipped)) continue;
        last = r;
        if (r.is(OpStatus::cancelled)) {
            cancelled_ = true;
        } else if (walk_may_go_on(r)) {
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
        const OpResult r = walk(source, join(target, item.name), move, depth + 1);
        if (!r.ok()) last = r;
        if (move && !cancelled_) rmdir(source.c_str());
    }
    if (cancelled_ && last.ok()) return OpResult::failure(OpStep::cancel_check, directory, 0);
    return last;
}

// ---- Moves --------------------------------------------------------------------------

OpResult CopySession::move_entry(const std::string& source,
                                 const std::string& destination_directory, bool confirmed) {
    const std::string src = fs::full_path(source);
    const std::string target = join(fs::full_path(destination_directory), base_name(src));
    const auto move_error = [&](int err) {
        const CopyReport r{OpResult::failure(OpStep::move, src, err), src, target, false, true};
        report(r);
        return r.result;
    };
    struct stat sst, tst;
    if (lstat(src.c_str(), &sst) != 0) return move_error(errno);
    const bool target_exists = lstat(target.c_str(), &tst) == 0;
    if (target_exists && same_inode(sst, tst)) {
        report({OpResult::failure(OpStep::same_file, target, 0), {}, {}, false, false});
        return {};
    }
    if (S_ISDIR(sst.st_mode) && path_is_inside(target, src)) {
        const OpResult r = OpResult::failure(OpStep::cycle, src, 0);
        report({r, src, destination_directory, false, false});
        return r;
    }
    const fs::Status moved = fs::rename_noreplace(src, target);
    if (moved.ok()) return {};
    if (moved.error == EEXIST || moved.error == ENOTEMPTY) {
        if (S_ISDIR(sst.st_mode) && target_exists && S_ISDIR(tst.st_mode)) {
            return merge_directory(src, target);
        }
        return move_file(src, target, confirmed);
    }
    if (moved.error == EXDEV) return move_across(src, target, confirmed);
    return move_error(moved.error);
}

OpResult CopySession::move_file(const std::string& src, const std::string& target, bool confirmed) {
    Answer answer = confirmed ? Answer::yes : remembered_;
    if (answer != Answer::all && answer != Answer::yes) {
        answer = ask_overwrite(src, target, 1, true);
        if (answer == Answer::proceed) answer = Answer::yes;  // someone else's file vanished
    }
    if (answer == Answer::all) remembered_ = Answer::all;
    if (answer == Answer::skip) return OpResult::skip(OpStep::skip_answer, src);
    if (answer == Answer::no) return OpResult::skip(OpStep::no_answer, src);
    if (answer == Answer::cancel) {
        cancelled_ = true;
        return OpResult::cancel(OpStep::cancel_answer, src);
    }
    if (rename(src.c_str(), target.c_str()) == 0) return {};
    const int err = errno;
    if (err == EXDEV) return move_across(src, target, true);
    CopyReport r{OpResult::failure(OpStep::move, src, err), src, target, false, true};
    report(r);
    return r.result;
}

OpResult CopySession::merge_directory(const std::string& source, const std::string& target) {
    std::vector<std::string> names;
    if (const fs::DirHandle d{opendir(source.c_str())}) {
        while (const dirent* e = readdir(d.get())) {
            const std::string_view name = e->d_name;
            if (name != "." && name != "..") names.emplace_back(name);
        }
    }
    OpResult last;
    for (const std::string& name : names) {
        if (cancelled_) break;
        const OpResult r = move_entry(join(source, name), target, false);
        if (!r.ok() && !r.is(OpStatus::skipped)) last = r;
        if (r.is(OpStatus::cancelled) || poll_cancel(false)) cancelled_ = true;
    }
    rmdir(source.c_str());  // succeeds once every entry has moved
    return last;
}

// Across file systems: copy, then remove each source once its copy is complete.
OpResult CopySession::move_across(const std::string& src, const std::string& target,
                                  bool confirmed) {
    struct stat st;
    if (lstat(src.c_str(), &st) != 0) return OpResult::failure(OpStep::check_source, src, errno);
    OpResult r;
    if (S_ISDIR(st.st_mode)) {
        impl_->walk_mask = std::make_unique<Mask>(kAllFilesMask);
        r = walk(src, target, true, 0);
        if (!cancelled_) rmdir(src.c_str());
        if (r.is(OpStatus::skipped)) r = {};
    } else {
        Answer answer = confirmed ? Answer::yes : remembered_;
        if (answer != Answer::all && answer != Answer::yes) {
            answer = ask_overwrite(src, target, 1, true);
        }
        if (answer == Answer::all) remembered_ = Answer::all;
        if (answer == Answer::skip) return OpResult::skip(OpStep::skip_answer, src);
        if (answer == Answer::no) return OpResult::skip(OpStep::no_answer, src);
        if (answer == Answer::cancel) {
            cancelled_ = true;
            return OpResult::cancel(OpStep::cancel_answer, src);
        }
        if (S_ISLNK(st.st_mode)) {
            r = copy_link(src, target);
        } else if (!S_ISREG(st.st_mode)) {
            r = copy_special(src, target, st);
        } else {
            answer = Answer::yes;
            r = copy_found(src, target, kCopyContinueForm | kCopyKeepWindow, answer);
        }
        if (r.ok() && unlink(src.c_str()) != 0) not_deleted(src);
    }
    if (!r.failed()) return r;
    return move_failed(src, target, r);
}

}  // namespace vx
