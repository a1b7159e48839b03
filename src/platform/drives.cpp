// The drive table: mounts from /proc/self/mountinfo, Vormix's drive letters for them,
// the facts the drive screens show, and probes run in helper threads so that a hanging
// network mount costs the caller at most the probe limit.
#include "platform/drives.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <csignal>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <set>
#include <system_error>
#include <thread>
#include <utility>

namespace vx {
namespace {

struct FsKindRow {
    std::string_view type;
    int kind;
    std::string_view shown;
};

constexpr FsKindRow kFsKinds[] = {
    {"nfs", 3, "NFS"},      {"nfs4", 3, "NFS"},  {"msdos", 1, "FAT"},  {"vfat", 6, "VFAT"},
    {"exfat", 6, "VFAT"},   {"ntfs", 7, "NTFS"}, {"ntfs3", 7, "NTFS"}, {"fuseblk", 7, "NTFS"},
    {"iso9660", 4, "CDFS"}, {"udf", 4, "CDFS"},  {"hpfs", 2, "HPFS"},  {"ncpfs", 5, "NETWARE"},
};
constexpr int kUnknownKind = 99;

struct DriveTypeRow {
    std::string_view type;
    int drive_type;
};

constexpr DriveTypeRow kDriveTypes[] = {
    {"nfs", kDriveNetwork},  {"nfs4", kDriveNetwork},       {"cifs", kDriveNetwork},
    {"smb3", kDriveNetwork}, {"fuse.sshfs", kDriveNetwork}, {"iso9660", kDriveCdRom},
    {"udf", kDriveCdRom},    {"tmpfs", kDriveRamDisk},      {"ramfs", kDriveRamDisk},
};

// File systems that hold a user's files on a disk or across the network.
constexpr std::string_view kLetterTypes[] = {
    "ext2", "ext3",  "ext4",    "xfs",     "btrfs", "zfs", "f2fs", "vfat", "exfat", "msdos",
    "ntfs", "ntfs3", "fuseblk", "iso9660", "udf",   "nfs", "nfs4", "cifs", "smb3",  "fuse.sshfs",
};

// Areas where system software mounts things that are not the user's drives.
constexpr std::string_view kSystemAreas[] = {"/snap", "/var/lib/docker", "/proc", "/sys", "/run"};
constexpr std::string_view kUserAreaInRun = "/run/media";

// Letters after C: that drives may get. A and B were floppies; Ctrl+H, Ctrl+I, Ctrl+J
// and Ctrl+M are Backspace, Tab and Enter, so those drives could not be reached by key.
constexpr std::string_view kDriveLetters = "DEFGKLNOPQRSTUVWXYZ";
constexpr char kRootLetter = 'C';

constexpr std::size_t kLabelMax = 11;

std::string_view trim_trailing_slashes(std::string_view p) {
    while (p.size() > 1 && p.ends_with('/')) p.remove_suffix(1);
    return p;
}

// `dir` is `path` or one of its ancestors, judged by whole components.
bool is_at_or_below(std::string_view path, std::string_view dir) {
    dir = trim_trailing_slashes(dir);
    if (dir == "/") return path.starts_with('/');
    if (!path.starts_with(dir)) return false;
    return path.size() == dir.size() || path[dir.size()] == '/';
}

std::vector<std::string_view> split(std::string_view text, char sep) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(sep, start);
        if (end == std::string_view::npos) end = text.size();
        out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

template <class Int>
bool parse_number(std::string_view s, Int& out) {
    if (s.empty()) return false;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc{} && end == s.data() + s.size();
}

bool parse_device(std::string_view s, unsigned& major, unsigned& minor) {
    const std::size_t colon = s.find(':');
    if (colon == std::string_view::npos) return false;
    return parse_number(s.substr(0, colon), major) && parse_number(s.substr(colon + 1), minor);
}

std::optional<Mount> parse_mount_line(std::string_view line) {
    std::vector<std::string_view> f;
    for (const std::string_view token : split(line, ' ')) {
        if (!token.empty()) f.push_back(token);
    }
    // Six fixed fields, optional tagged fields, "-", then type and source at least.
    const auto dash = std::find(f.begin() + std::min<std::size_t>(f.size(), 6), f.end(), "-");
    if (f.size() < 6 || dash == f.end() || f.end() - dash < 3) return std::nullopt;
    Mount m;
    if (!parse_number(f[0], m.mount_id) || !parse_number(f[1], m.parent_id) ||
        !parse_device(f[2], m.dev_major, m.dev_minor)) {
        return std::nullopt;
    }
    m.root = unescape_mount_field(f[3]);
    m.mount_point = unescape_mount_field(f[4]);
    m.options = std::string(f[5]);
    m.fs_type = unescape_mount_field(dash[1]);
    m.source = unescape_mount_field(dash[2]);
    if (f.end() - dash > 3) m.super_options = unescape_mount_field(dash[3]);
    const auto opts = split(f[5], ',');
    m.read_only = std::find(opts.begin(), opts.end(), "ro") != opts.end();
    return m;
}

bool is_octal(char c) {
    return c >= '0' && c <= '7';
}

// udev writes unsafe bytes of by-label names as "\xHH".
std::string decode_hex_escapes(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        unsigned value = 0;
        if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] == 'x') {
            const auto [end, ec] = std::from_chars(s.data() + i + 2, s.data() + i + 4, value, 16);
            if (ec == std::errc{} && end == s.data() + i + 4) {
                out.push_back(static_cast<char>(value));
                i += 3;
                continue;
            }
        }
        out.push_back(s[i]);
    }
    return out;
}

std::string last_component(std::string_view source) {
    const std::string_view trimmed = trim_trailing_slashes(source);
    const std::size_t slash = trimmed.rfind('/');
    if (slash == std::string_view::npos || slash + 1 == trimmed.size()) return std::string(trimmed);
    return std::string(trimmed.substr(slash + 1));
}

// First "." removed, then cut to the field's 11 bytes without splitting a UTF-8 sequence.
std::string shorten_label(std::string label) {
    if (const std::size_t dot = label.find('.'); dot != std::string::npos) label.erase(dot, 1);
    if (label.size() <= kLabelMax) return label;
    std::size_t cut = kLabelMax;
    while (cut > 0 && (static_cast<unsigned char>(label[cut]) & 0xC0) == 0x80) --cut;
    label.resize(cut);
    return label;
}

std::vector<std::string> directory_names(const std::string& dir) {
    std::vector<std::string> names;
    const fs::DirHandle d(opendir(dir.c_str()));
    if (!d) return names;
    while (const dirent* de = readdir(d.get())) {
        const std::string_view name = de->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string label_from_by_label(const Mount& m, const std::string& by_label_dir) {
    const fs::Result<std::string> source =
        m.source.starts_with('/') ? fs::real_path(m.source) : fs::Result<std::string>{{}, ENOENT};
    const dev_t dev = makedev(m.dev_major, m.dev_minor);
    for (const std::string& name : directory_names(by_label_dir)) {
        const std::string link = by_label_dir + "/" + name;
        struct stat st {};
        const bool same_device =
            stat(link.c_str(), &st) == 0 && S_ISBLK(st.st_mode) && st.st_rdev == dev;
        // btrfs and device-mapper mounts show another device number than their node.
        const bool same_node = source && fs::real_path(link).value == source.value;
        if (same_device || same_node) return decode_hex_escapes(name);
    }
    return {};
}

bool is_removable(const Mount& m, const std::string& sys_root) {
    const std::string node =
        sys_root + "/dev/block/" + std::to_string(m.dev_major) + ":" + std::to_string(m.dev_minor);
    fs::Result<std::string> dir = fs::real_path(node);
    if (!dir) return false;
    // A partition's "removable" lives with the whole disk, one directory up.
    if (fs::exists(dir.value + "/partition")) dir.value = fs::parent_path(dir.value);
    const fs::Result<std::string> flag = fs::read_whole_file(dir.value + "/removable");
    return flag && flag.value.starts_with('1');
}

std::string read_from_fd(int fd) {
    std::string text;
    char buf[16384];
    for (off_t at = 0;;) {
        const ssize_t got = pread(fd, buf, sizeof buf, at);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        text.append(buf, static_cast<std::size_t>(got));
        at += got;
    }
    return text;
}

// Mounts whose mount point is mounted over are hidden; the top one stays, at its place.
std::vector<Drive> visible_drives(std::vector<Mount> mounts) {
    std::vector<Drive> drives;
    std::set<std::string> seen;
    for (auto it = mounts.rbegin(); it != mounts.rend(); ++it) {
        if (!it->mount_point.starts_with('/')) continue;
        if (!seen.insert(it->mount_point).second) continue;
        drives.push_back(Drive{0, std::move(*it)});
    }
    std::reverse(drives.begin(), drives.end());
    return drives;
}

using DeviceKey = std::pair<unsigned, unsigned>;
DeviceKey device_of(const Mount& m) {
    return {m.dev_major, m.dev_minor};
}

}  // namespace

// ---- The mount table -----------------------------------------------------------------

std::string unescape_mount_field(std::string_view field) {
    std::string out;
    out.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && is_octal(field[i + 1]) &&
            is_octal(field[i + 2]) && is_octal(field[i + 3])) {
            const int value =
                (field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0');
            if (value <= 0xFF) {
                out.push_back(static_cast<char>(value));
                i += 3;
                continue;
            }
        }
        out.push_back(field[i]);
    }
    return out;
}

std::vector<Mount> parse_mountinfo(std::string_view text) {
    std::vector<Mount> mounts;
    for (const std::string_view line : split(text, '\n')) {
        if (auto m = parse_mount_line(line)) mounts.push_back(std::move(*m));
    }
    return mounts;
}

// ---- Facts about one mount -----------------------------------------------------------

int fs_kind(std::string_view fs_type) {
    for (const FsKindRow& row : kFsKinds) {
        if (row.type == fs_type) return row.kind;
    }
    return kUnknownKind;
}

std::string fs_display_name(std::string_view fs_type) {
    for (const FsKindRow& row : kFsKinds) {
        if (row.type == fs_type) return std::string(row.shown);
    }
    std::string upper(fs_type);
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return upper;
}

int drive_type(const Mount& m, const std::string& sys_root) {
    for (const DriveTypeRow& row : kDriveTypes) {
        if (row.type == m.fs_type) return row.drive_type;
    }
    return is_removable(m, sys_root) ? kDriveRemovable : kDriveFixed;
}

std::string volume_label(const Mount& m, const std::string& by_label_dir) {
    std::string label = label_from_by_label(m, by_label_dir);
    if (label.empty()) label = last_component(m.source);
    return shorten_label(std::move(label));
}

bool letter_candidate(const Mount& m) {
    if (std::find(std::begin(kLetterTypes), std::end(kLetterTypes), m.fs_type) ==
        std::end(kLetterTypes)) {
        return false;
    }
    if (is_at_or_below(m.mount_point, kUserAreaInRun)) return true;
    return std::none_of(std::begin(kSystemAreas), std::end(kSystemAreas),
                        [&](std::string_view area) { return is_at_or_below(m.mount_point, area); });
}

std::string nearest_existing_parent(const std::string& path) {
    if (path.starts_with('/')) {
        for (std::string dir = fs::full_path(path, "/");; dir = fs::parent_path(dir)) {
            struct stat st {};
            if (stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
                access(dir.c_str(), X_OK) == 0) {
                return dir;
            }
            if (dir == "/") break;
        }
    }
    const char* home = std::getenv("HOME");
    return home && *home ? home : "/";
}

// ---- Probes --------------------------------------------------------------------------

ProbeResult probe_mount_point(const std::string& mount_point) {
    ProbeResult r;
    struct statvfs sv {};
    if (statvfs(mount_point.c_str(), &sv) != 0) return r;
    r.space = fs::free_space_from(sv);
    r.max_name_length = static_cast<std::uint32_t>(sv.f_namemax);
    const fs::DirHandle d(opendir(mount_point.c_str()));
    errno = 0;
    r.ready = d && (readdir(d.get()) != nullptr || errno == 0);
    return r;
}

// Shared between the table and one probe thread, so that a thread that outlives the
// wait (or the table, or the run) still writes into something that exists.
struct DriveTable::ProbeState {
    std::mutex mutex;
    std::condition_variable done_cv;
    bool done = false;
    ProbeResult result;
};

DriveTable::DriveTable() : DriveTable(Options{}) {}

DriveTable::DriveTable(Options options) : options_(std::move(options)) {
    if (!options_.roots.mountinfo.empty()) {
        change_fd_ = fs::File(open(options_.roots.mountinfo.c_str(), O_RDONLY | O_CLOEXEC));
    }
}

// Probe threads that still hang are detached and hold their own state.
DriveTable::~DriveTable() = default;

bool DriveTable::refresh() {
    if (change_fd_.is_open()) {
        // Reading through the polled descriptor is what the kernel pairs with POLLPRI.
        const std::string text = read_from_fd(change_fd_.fd());
        if (text.empty()) return false;
        load(text);
        return true;
    }
    const fs::Result<std::string> text = fs::read_whole_file(options_.roots.mountinfo);
    if (!text || text.value.empty()) return false;
    load(text.value);
    return true;
}

void DriveTable::load(std::string_view mountinfo_text) {
    drives_ = visible_drives(parse_mountinfo(mountinfo_text));
    assign_letters();
}

char DriveTable::next_free_letter() {
    std::set<char> taken;
    for (const auto& [mount_point, letter] : letters_) taken.insert(letter);
    for (const char letter : kDriveLetters) {
        if (!taken.contains(letter)) return letter;
    }
    // All letters are promised: the mount point that got its letter longest ago and is
    // not mounted now gives it up.
    std::string oldest;
    for (const auto& entry : letters_) {
        const std::string& mount_point = entry.first;
        const bool mounted = std::any_of(drives_.begin(), drives_.end(), [&](const Drive& d) {
            return d.mount_point() == mount_point;
        });
        if (mounted || entry.second == kRootLetter) continue;
        if (oldest.empty() || lettered_at_[mount_point] < lettered_at_[oldest])
            oldest = mount_point;
    }
    if (oldest.empty()) return 0;
    const char letter = letters_[oldest];
    letters_.erase(oldest);
    lettered_at_.erase(oldest);
    return letter;
}

void DriveTable::assign_letters() {
    std::set<DeviceKey> covered;
    // "/" is C:, and its device has its letter.
    for (Drive& d : drives_) {
        if (d.mount_point() != "/") continue;
        letters_["/"] = kRootLetter;
        d.letter = kRootLetter;
        covered.insert(device_of(d.mount));
    }
    // Mount points that had a letter earlier in the run keep it.
    for (Drive& d : drives_) {
        const auto it = letters_.find(d.mount_point());
        if (d.letter || it == letters_.end() || !letter_candidate(d.mount)) continue;
        if (!covered.insert(device_of(d.mount)).second) continue;
        d.letter = it->second;
    }
    // Each device not lettered yet gets the next letter on its shortest mount point,
    // devices taken in the order they were first mounted.
    std::vector<DeviceKey> order;
    std::map<DeviceKey, Drive*> shortest;
    for (Drive& d : drives_) {
        const DeviceKey dev = device_of(d.mount);
        if (d.letter || covered.contains(dev) || !letter_candidate(d.mount)) continue;
        auto [it, fresh] = shortest.try_emplace(dev, &d);
        if (fresh) order.push_back(dev);
        if (d.mount_point().size() < it->second->mount_point().size()) it->second = &d;
    }
    for (const DeviceKey& dev : order) {
        Drive& d = *shortest[dev];
        const char letter = next_free_letter();
        if (!letter) break;
        letters_[d.mount_point()] = letter;
        lettered_at_[d.mount_point()] = ++letter_clock_;
        d.letter = letter;
    }
}

// ---- Look-ups ------------------------------------------------------------------------

std::vector<const Drive*> DriveTable::lettered() const {
    std::vector<const Drive*> out;
    for (const Drive& d : drives_) {
        if (d.letter) out.push_back(&d);
    }
    std::sort(out.begin(), out.end(),
              [](const Drive* a, const Drive* b) { return a->letter < b->letter; });
    return out;
}

const Drive* DriveTable::by_letter(char letter) const {
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    for (const Drive& d : drives_) {
        if (d.letter && d.letter == letter) return &d;
    }
    return nullptr;
}

const Drive* DriveTable::drive_of(std::string_view path) const {
    const std::string full = fs::full_path(path);
    const Drive* best = nullptr;
    std::size_t best_len = 0;
    for (const Drive& d : drives_) {
        const std::string_view mp = trim_trailing_slashes(d.mount_point());
        if (!is_at_or_below(full, mp)) continue;
        if (!best || mp.size() >= best_len) {
            best = &d;
            best_len = mp.size();
        }
    }
    return best;
}

std::string DriveTable::directory_of(const Drive& drive) const {
    const auto it = directories_.find(drive.mount_point());
    return it != directories_.end() ? it->second : drive.mount_point();
}

void DriveTable::remember_directory(const std::string& path) {
    if (const Drive* d = drive_of(path)) directories_[d->mount_point()] = fs::full_path(path);
}

namespace {

// Starts a detached helper thread with every signal blocked, so that signal handlers
// always run on the main thread. The thread inherits the mask at its start, so it is
// set around the start (never a moment in which the helper could take a signal) and
// the caller's own mask is put back afterwards. Throws std::system_error as std::thread.
template <class F>
void start_helper_thread(F&& body) {
    sigset_t all, caller;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &caller);
    struct Restore {
        const sigset_t& mask;
        ~Restore() { pthread_sigmask(SIG_SETMASK, &mask, nullptr); }
    } restore{caller};
    std::thread(std::forward<F>(body)).detach();
}

}  // namespace

ProbeResult DriveTable::probe(const std::string& mount_point) {
    if (const auto it = probes_.find(mount_point); it != probes_.end()) {
        if (probe_pending(mount_point)) return {};
        probes_.erase(it);
    }
    auto state = std::make_shared<ProbeState>();
    try {
        start_helper_thread([state, probe_fn = options_.probe, mount_point] {
            ProbeResult result;
            try {
                result = probe_fn(mount_point);
            } catch (...) {
                result = {};  // a probe that fails in any way finds the drive not ready
            }
            const std::lock_guard lock(state->mutex);
            state->result = result;
            state->done = true;
            state->done_cv.notify_all();
        });
    } catch (const std::system_error&) {
        return {};  // no thread to spare: better "not ready" than a wait without limit
    }
    std::unique_lock lock(state->mutex);
    if (state->done_cv.wait_for(lock, options_.probe_limit, [&] { return state->done; })) {
        return state->result;
    }
    probes_[mount_point] = std::move(state);
    return {};
}

bool DriveTable::probe_pending(const std::string& mount_point) const {
    const auto it = probes_.find(mount_point);
    if (it == probes_.end()) return false;
    const std::lock_guard lock(it->second->mutex);
    return !it->second->done;
}

DriveStatus DriveTable::status(const Drive& drive) {
    const Mount& m = drive.mount;
    DriveStatus s;
    s.letter = drive.letter;
    s.mount_point = m.mount_point;
    s.fs_type = m.fs_type;
    s.fs_name = fs_display_name(m.fs_type);
    s.fs_kind = fs_kind(m.fs_type);
    s.drive_type = drive_type(m, options_.roots.sys);
    s.label = volume_label(m, options_.roots.by_label);
    const ProbeResult p = probe(m.mount_point);
    s.ready = p.ready;
    s.space = p.space;
    s.max_name_length = p.max_name_length;
    return s;
}

}  // namespace vx
