// Drives are mounted file systems: the mount table from /proc/self/mountinfo, the drive
// letters Vormix gives to disk and network mounts, per-drive facts (kind, type, label)
// and readiness probes that never let a dead mount freeze the caller.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_services.h"

namespace vx {

// One line of /proc/self/mountinfo, with the kernel's octal escapes undone.
struct Mount {
    int mount_id = 0;
    int parent_id = 0;
    unsigned dev_major = 0;
    unsigned dev_minor = 0;
    std::string root;  // the directory of the file system that is mounted here
    std::string mount_point;
    std::string options;  // per-mount options ("rw,relatime")
    std::string fs_type;  // "ext4", "fuse.sshfs"
    std::string source;   // "/dev/sda1", "server:/export", "tmpfs"
    std::string super_options;
    bool read_only = false;  // "ro" among the per-mount options
};

// Parses the whole text; lines that do not have the mountinfo shape are skipped.
std::vector<Mount> parse_mountinfo(std::string_view text);
// Undoes "\040"-style escapes (three octal digits); anything else stays as it is.
std::string unescape_mount_field(std::string_view field);

// File-system kind codes as the drive screens know them (3 NFS, 6 VFAT, 99 others).
int fs_kind(std::string_view fs_type);
// The name the State window shows: the kind's name, or the type itself in upper case.
std::string fs_display_name(std::string_view fs_type);

// Drive types in the numbering callers compare against.
inline constexpr int kDriveRemovable = 2;
inline constexpr int kDriveFixed = 3;
inline constexpr int kDriveNetwork = 4;
inline constexpr int kDriveCdRom = 5;
inline constexpr int kDriveRamDisk = 6;

// Where the drive facts are read from; tests point these into a temporary directory.
struct SystemRoots {
    std::string mountinfo = "/proc/self/mountinfo";
    std::string by_label = "/dev/disk/by-label";
    std::string sys = "/sys";
};

int drive_type(const Mount& m, const std::string& sys_root);
// The volume label: the by-label name of the mount's source device, else the last
// component of the source; its first "." removed, at most 11 bytes.
std::string volume_label(const Mount& m, const std::string& by_label_dir);
// Whether the mount may carry a letter beyond C: (disk or network type, not in a
// system area).
bool letter_candidate(const Mount& m);

// The nearest directory at or above `path` that exists and can be entered, else $HOME.
std::string nearest_existing_parent(const std::string& path);

// What a probe of a mount point found.
struct ProbeResult {
    bool ready = false;
    fs::FreeSpace space;
    std::uint32_t max_name_length = 0;
};
using ProbeFn = std::function<ProbeResult(const std::string& mount_point)>;
// statvfs and a listing of the root: a drive is ready when its mount point can be listed.
ProbeResult probe_mount_point(const std::string& mount_point);

struct Drive {
    char letter = 0;  // 0 when the mount carries no letter
    Mount mount;
    const std::string& mount_point() const { return mount.mount_point; }
};

// Everything the drive screens and the State window show about one drive.
struct DriveStatus {
    char letter = 0;
    std::string mount_point;
    std::string fs_type;
    std::string fs_name;
    int fs_kind = 99;
    int drive_type = kDriveFixed;
    std::string label;  // read without touching the drive, so it is there even when not ready
    bool ready = false;
    fs::FreeSpace space;
    std::uint32_t max_name_length = 0;
};

// The drive table of one run. It keeps the letters given to mount points and each
// drive's remembered directory across re-reads; it is used from one thread only, and
// only its probe threads run elsewhere.
class DriveTable {
public:
    struct Options {
        SystemRoots roots;
        std::chrono::milliseconds probe_limit{2000};
        ProbeFn probe = probe_mount_point;
    };
    DriveTable();
    explicit DriveTable(Options options);
    ~DriveTable();
    DriveTable(const DriveTable&) = delete;
    DriveTable& operator=(const DriveTable&) = delete;

    // Re-reads the mount table; false (and the table unchanged) when it cannot be read.
    bool refresh();
    // Takes the mount table from text instead of the file.
    void load(std::string_view mountinfo_text);
    // A descriptor on the mount table to poll for POLLPRI, which signals a change;
    // -1 when it could not be opened.
    int change_fd() const { return change_fd_.fd(); }

    // Every visible mount, in mount order (a mount point mounted over shows the top one).
    const std::vector<Drive>& drives() const { return drives_; }
    // The drives with letters, in letter order.
    std::vector<const Drive*> lettered() const;
    const Drive* by_letter(char letter) const;
    // The mount with the longest mount point that is a whole-component prefix of `path`.
    const Drive* drive_of(std::string_view path) const;

    // The directory last shown on a drive, at first its mount point.
    std::string directory_of(const Drive& drive) const;
    // Remembers `path` as the last directory shown on its drive.
    void remember_directory(const std::string& path);

    // Probes the mount point in a helper thread, waiting at most the probe limit. While
    // an earlier probe of it still runs, answers "not ready" at once.
    ProbeResult probe(const std::string& mount_point);
    // An earlier probe of the mount point has not returned yet.
    bool probe_pending(const std::string& mount_point) const;
    // Probe plus the facts from the mount table, by-label names and sysfs.
    DriveStatus status(const Drive& drive);

private:
    struct ProbeState;
    void assign_letters();
    char next_free_letter();

    Options options_;
    fs::File change_fd_;
    std::vector<Drive> drives_;
    std::map<std::string, char> letters_;               // mount point -> letter, for the run
    std::map<std::string, std::uint64_t> lettered_at_;  // when each letter was given
    std::uint64_t letter_clock_ = 0;
    std::map<std::string, std::string> directories_;  // mount point -> last directory
    std::map<std::string, std::shared_ptr<ProbeState>> probes_;
};

}  // namespace vx
