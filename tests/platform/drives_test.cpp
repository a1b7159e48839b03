// Tests of the drive table: mountinfo parsing, letters and their stability, the drive of
// a path, the facts shown per drive (kind, type, label), and probes that hang.
#include "platform/drives.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <future>
#include <thread>
#include <vector>

#include "test_support.h"

namespace vx {
namespace {

using vx::test::TempDir;
using Letters = std::map<std::string, char>;

// EXPECT rather than ASSERT flags a missing or empty fixture but still returns the text, so the
// calling test goes on and fails with its own messages.
std::string fixture_text(const std::string& name) {
    const std::string text = vx::test::read_file(vx::test::fixture("mountinfo/" + name));
    EXPECT_FALSE(text.empty()) << name;
    return text;
}

// Tests using these options feed mount text through load() themselves; with the path cleared the
// table has no file of its own to read.
DriveTable::Options offline_options() {
    DriveTable::Options o;
    o.roots.mountinfo.clear();  // never touch the machine's own mount table
    return o;
}

// A std::map keyed by mount point, so comparisons do not depend on the order lettered() returns
// drives in; unlettered drives are left out.
Letters letters_of(const DriveTable& table) {
    Letters out;
    for (const Drive* d : table.lettered()) out[d->mount_point()] = d->letter;
    return out;
}

// Formats one mountinfo line with parent 1, root "/", fixed mount options, the "-" separator,
// source /dev/x and super options rw; mount_line(2, "8:2", "/bk", "xfs") gives "2 1 8:2 / /bk
// rw,relatime - xfs /dev/x rw\n".
std::string mount_line(int id, const std::string& dev, const std::string& mount_point,
                       const std::string& type) {
    return std::to_string(id) + " 1 " + dev + " / " + mount_point + " rw,relatime - " + type +
           " /dev/x rw\n";
}

// The fixture has 23 lines and index 16 is the nfs4 mount, so each field parsed from it, on both
// sides of the "-", is checked where it lands; super_options is only checked for its prefix.
TEST(Mountinfo, ParsesEveryFieldOfTheDesktop) {
    const std::vector<Mount> mounts = parse_mountinfo(fixture_text("desktop.txt"));
    ASSERT_EQ(mounts.size(), 23u);

    const Mount& nas = mounts[16];
    EXPECT_EQ(nas.mount_id, 40);
    EXPECT_EQ(nas.parent_id, 29);
    EXPECT_EQ(nas.dev_major, 0u);
    EXPECT_EQ(nas.dev_minor, 60u);
    EXPECT_EQ(nas.root, "/");
    EXPECT_EQ(nas.mount_point, "/mnt/nas");
    EXPECT_EQ(nas.options, "rw,relatime");
    EXPECT_EQ(nas.fs_type, "nfs4");
    EXPECT_EQ(nas.source, "nas.local:/export/media");
    EXPECT_TRUE(nas.super_options.starts_with("rw,vers=4.2,"));
    EXPECT_FALSE(nas.read_only);

    EXPECT_EQ(mounts[17].mount_point, "/mnt/My Disk");
    EXPECT_EQ(mounts[15].root, "/user/projects");  // a bind mount of part of /home
    EXPECT_TRUE(mounts[11].read_only);             // the squashfs snap
    EXPECT_EQ(mounts[19].fs_type, "overlay");      // no optional fields before "-"
}

// A backslash is replaced only when exactly three octal digits follow and their value fits in a
// byte: "\134" becomes a backslash, while two digits ("\04"), a value above 255 ("\777", which is
// 511), a non-octal digit ("\089"), "\x" and a lone backslash stay as written.
TEST(Mountinfo, UnescapesOctalEscapesOnly) {
    const std::pair<const char*, const char*> cases[] = {
        {"/mnt/My\\040Disk", "/mnt/My Disk"},
        {"a\\011b", "a\tb"},
        {"a\\012b", "a\nb"},
        {"back\\134slash", "back\\slash"},
        {"\\040\\040", "  "},
        {"end\\04", "end\\04"},
        {"big\\777", "big\\777"},
        {"hex\\x20", "hex\\x20"},
        {"nine\\089", "nine\\089"},
        {"\\", "\\"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(unescape_mount_field(in), out) << in;
}

// Each malformed line yields no mount at all: no "-" separator, no source after the type, an id
// that is not a number or overflows, a device lacking ":" or with an extra one, or fixed fields
// cut short.
TEST(Mountinfo, SkipsLinesWithoutTheShape) {
    const char* bad[] = {
        "",
        "garbage",
        "1 2 8:1 / /mnt rw shared:1 ext4 /dev/sda1 rw",  // no "-"
        "1 2 8:1 / /mnt rw - ext4",                      // no source
        "x 2 8:1 / /mnt rw - ext4 /dev/sda1 rw",         // id not a number
        "1 2 81 / /mnt rw - ext4 /dev/sda1 rw",          // device without ":"
        "1 2 8:1: / /mnt rw - ext4 /dev/sda1 rw",
        "99999999999999999999 2 8:1 / /mnt rw - ext4 /dev/sda1 rw",
        "1 2 8:1 / - ext4 /dev/sda1 rw",  // fixed fields cut short
    };
    for (const char* line : bad) EXPECT_TRUE(parse_mountinfo(line).empty()) << line;
    // A bad line, a good line without super options and a blank line give just the good mount, so
    // the super options field may be absent while the source may not.
    const std::vector<Mount> one =
        parse_mountinfo(std::string(bad[2]) + "\n1 2 8:1 / /mnt rw - ext4 /dev/sda1\n\n");
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].super_options, "");
}

// Of the 23 mounts in the desktop fixture 8 get letters; by_letter accepts a lower-case letter,
// and a skipped letter such as H finds no drive.
TEST(DriveLetters, DesktopGetsLettersOnlyForUserDrives) {
    DriveTable table(offline_options());
    table.load(fixture_text("desktop.txt"));
    const Letters expected = {
        {"/", 'C'},        {"/boot", 'D'},
        {"/home", 'E'},    {"/run/media/user/USB", 'F'},
        {"/mnt/nas", 'G'}, {"/mnt/My Disk", 'K'},       // H I J skipped
        {"/data", 'L'},    {"/home/user/remote", 'N'},  // M skipped
    };
    EXPECT_EQ(letters_of(table), expected);
    EXPECT_EQ(table.drives().size(), 23u);  // every mount is a drive, lettered or not
    ASSERT_NE(table.by_letter('k'), nullptr);
    EXPECT_EQ(table.by_letter('K')->mount.fs_type, "ntfs3");
    EXPECT_EQ(table.by_letter('H'), nullptr);
}

// A letter stays promised to its mount point while that mount is absent: once the stick is gone
// the card takes O, the first letter after N, and when the first table is loaded again the stick
// gets F back and the card's drive is gone, leaving 8 letters.
TEST(DriveLetters, StayWithTheirMountPointsAcrossRefreshes) {
    DriveTable table(offline_options());
    table.load(fixture_text("desktop.txt"));
    table.load(fixture_text("desktop_swapped.txt"));  // the USB stick out, a card in
    Letters swapped = letters_of(table);
    EXPECT_EQ(swapped.count("/run/media/user/USB"), 0u);
    EXPECT_EQ(swapped["/run/media/user/CARD"], 'O');  // F stays promised to the stick
    EXPECT_EQ(swapped["/mnt/My Disk"], 'K');

    table.load(fixture_text("desktop.txt"));
    Letters back = letters_of(table);
    EXPECT_EQ(back["/run/media/user/USB"], 'F');
    EXPECT_EQ(back.size(), 8u);
}

// Mounts of the same device (same major:minor) share one letter, placed on the shortest mount
// point: device 8:2 is lettered at "/bk", not "/mnt/backup/long", and device 8:1 only at "/", not
// "/srv/root-again".
TEST(DriveLetters, OneLetterPerDeviceOnItsShortestMountPoint) {
    DriveTable table(offline_options());
    table.load(mount_line(1, "8:1", "/", "ext4") + mount_line(2, "8:2", "/mnt/backup/long", "xfs") +
               mount_line(3, "8:3", "/media/x", "ext4") + mount_line(4, "8:2", "/bk", "xfs") +
               mount_line(5, "8:1", "/srv/root-again", "ext4"));
    EXPECT_EQ(letters_of(table), (Letters{{"/", 'C'}, {"/bk", 'D'}, {"/media/x", 'E'}}));
}

// Twenty-three mounts on distinct devices: "/" and /d1 to /d22. Letters D to Z without the skipped
// four run out at /d19, which gets Z, so /d20 to /d22 stay unlettered.
TEST(DriveLetters, RunOutAfterZAndReuseOnlyLettersOfVanishedMounts) {
    std::string many = mount_line(1, "8:0", "/", "ext4");
    for (int i = 1; i <= 22; ++i)
        many += mount_line(i + 1, "8:" + std::to_string(i), "/d" + std::to_string(i), "ext4");
    DriveTable table(offline_options());
    table.load(many);
    Letters l = letters_of(table);
    EXPECT_EQ(l.size(), 20u);  // C and the nineteen letters D..Z without H I J M
    EXPECT_EQ(l["/d19"], 'Z');
    EXPECT_EQ(l.count("/d20"), 0u);

    // /d1 goes away: the first mount without a letter takes D.
    const std::string without_d1 =
        mount_line(1, "8:0", "/", "ext4") + many.substr(many.find("\n3 ") + 1);
    table.load(without_d1);
    l = letters_of(table);
    EXPECT_EQ(l["/d20"], 'D');
    EXPECT_EQ(l["/d19"], 'Z');
}

// The chosen mount is the longest mount point that matches the path up to a whole component:
// "/homework" does not fall under "/home" nor "/home/user/remoteX" under "/home/user/remote", and
// "/run/media" falls to "/run" because only deeper paths under it are mounts.
TEST(DriveTable, DriveOfAPathIsTheLongestWholeComponentPrefix) {
    DriveTable table(offline_options());
    table.load(fixture_text("desktop.txt"));
    const std::pair<const char*, const char*> cases[] = {
        {"/", "/"},
        {"/home", "/home"},
        {"/home/user/src/a.c", "/home"},
        {"/homework", "/"},
        {"/home/user/remote/x", "/home/user/remote"},
        {"/home/user/remoteX", "/home"},
        {"/mnt/My Disk/f", "/mnt/My Disk"},
        {"/srv/projects/a/../b", "/srv/projects"},
        {"/var/lib/docker/overlay2/3f1c0e2a9b7d/merged/etc",
         "/var/lib/docker/overlay2/3f1c0e2a9b7d/merged"},
        {"/run/user/1000/x", "/run/user/1000"},
        {"/run/media", "/run"},
    };
    for (const auto& [path, mount_point] : cases) {
        const Drive* d = table.drive_of(path);
        ASSERT_NE(d, nullptr) << path;
        EXPECT_EQ(d->mount_point(), mount_point) << path;
    }
}

// directory_of starts at the drive's mount point; remember_directory stores a path under the drive
// it belongs to with a trailing slash dropped, and what is remembered for E survives loading a
// different table.
TEST(DriveTable, RemembersTheLastDirectoryOfEachDrive) {
    DriveTable table(offline_options());
    table.load(fixture_text("desktop.txt"));
    const Drive& home = *table.by_letter('E');
    EXPECT_EQ(table.directory_of(home), "/home");
    table.remember_directory("/home/user/src/");
    table.remember_directory("/boot/grub");
    EXPECT_EQ(table.directory_of(home), "/home/user/src");
    EXPECT_EQ(table.directory_of(*table.by_letter('D')), "/boot/grub");
    table.load(fixture_text("desktop_swapped.txt"));
    EXPECT_EQ(table.directory_of(*table.by_letter('E')), "/home/user/src");
}

// A table whose mountinfo path names a file has a change descriptor and refreshes from it; a
// default table reads this machine's own table, where "/" is expected on C; a path that cannot be
// opened gives change_fd -1 and refresh false.
TEST(DriveTable, ReadsTheMountTableThroughAPollableDescriptor) {
    DriveTable::Options o;
    o.roots.mountinfo = vx::test::fixture("mountinfo/desktop.txt");
    DriveTable fixture_table(o);
    EXPECT_GE(fixture_table.change_fd(), 0);
    ASSERT_TRUE(fixture_table.refresh());
    EXPECT_EQ(letters_of(fixture_table).size(), 8u);

    DriveTable real;  // this machine's own table
    ASSERT_TRUE(real.refresh());
    ASSERT_NE(real.by_letter('C'), nullptr);
    EXPECT_EQ(real.by_letter('C')->mount_point(), "/");
    EXPECT_NE(real.drive_of("/tmp"), nullptr);

    o.roots.mountinfo = "/nonexistent/mountinfo";
    DriveTable missing(o);
    EXPECT_EQ(missing.change_fd(), -1);
    EXPECT_FALSE(missing.refresh());
}

// fs_kind maps each type to the number its family shares, for example nfs and nfs4 alike, and 99
// for types outside the table; fs_display_name gives the family name or else the type in upper
// case, as "fuse.sshfs" becomes "FUSE.SSHFS".
TEST(DriveFacts, KindAndDisplayNameFromTheType) {
    struct Case {
        const char* type;
        int kind;
        const char* shown;
    };
    const Case cases[] = {
        {"nfs", 3, "NFS"},    {"nfs4", 3, "NFS"},     {"msdos", 1, "FAT"},
        {"vfat", 6, "VFAT"},  {"exfat", 6, "VFAT"},   {"ntfs", 7, "NTFS"},
        {"ntfs3", 7, "NTFS"}, {"fuseblk", 7, "NTFS"}, {"iso9660", 4, "CDFS"},
        {"udf", 4, "CDFS"},   {"hpfs", 2, "HPFS"},    {"ncpfs", 5, "NETWARE"},
        {"ext4", 99, "EXT4"}, {"btrfs", 99, "BTRFS"}, {"fuse.sshfs", 99, "FUSE.SSHFS"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fs_kind(c.type), c.kind) << c.type;
        EXPECT_EQ(fs_display_name(c.type), c.shown) << c.type;
    }
}

// Network, optical and RAM types are decided by type alone; for vfat and ext4 the answer comes
// from the fake sysfs tree, where only the disk directories hold a "removable" file, so 8:17,
// which links to partition sdb1, must be judged by its disk sdb to come out removable. 259:2 has
// no link and is expected to be fixed.
TEST(DriveFacts, DriveTypeFromTheTypeAndSysfs) {
    TempDir sys;
    // A USB stick's partition and a fixed disk, laid out as sysfs links them.
    sys.write("devices/pci0/usb1/block/sdb/removable", "1\n");
    sys.write("devices/pci0/usb1/block/sdb/sdb1/partition", "1\n");
    sys.write("devices/pci0/ata1/block/sda/removable", "0\n");
    sys.write("devices/pci0/ata1/block/sda/sda2/partition", "2\n");
    ASSERT_EQ(mkdir((sys / "dev").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((sys / "dev/block").c_str(), 0755), 0);
    // Relative targets as sysfs uses them: from dev/block, "../../" climbs back to the temporary
    // root before descending into devices.
    ASSERT_EQ(symlink("../../devices/pci0/usb1/block/sdb/sdb1", (sys / "dev/block/8:17").c_str()),
              0);
    ASSERT_EQ(symlink("../../devices/pci0/usb1/block/sdb", (sys / "dev/block/8:16").c_str()), 0);
    ASSERT_EQ(symlink("../../devices/pci0/ata1/block/sda/sda2", (sys / "dev/block/8:2").c_str()),
              0);

    struct Case {
        const char* type;
        unsigned major, minor;
        int expected;
    };
    const Case cases[] = {
        {"nfs4", 0, 60, kDriveNetwork},   {"cifs", 0, 61, kDriveNetwork},
        {"smb3", 0, 62, kDriveNetwork},   {"fuse.sshfs", 0, 63, kDriveNetwork},
        {"iso9660", 11, 0, kDriveCdRom},  {"udf", 11, 0, kDriveCdRom},
        {"tmpfs", 0, 24, kDriveRamDisk},  {"ramfs", 0, 25, kDriveRamDisk},
        {"vfat", 8, 17, kDriveRemovable}, {"vfat", 8, 16, kDriveRemovable},
        {"ext4", 8, 2, kDriveFixed},      {"ext4", 259, 2, kDriveFixed},  // not in sysfs
    };
    for (const Case& c : cases) {
        Mount m;
        m.fs_type = c.type;
        m.dev_major = c.major;
        m.dev_minor = c.minor;
        EXPECT_EQ(drive_type(m, sys.path()), c.expected)
            << c.type << " " << c.major << ":" << c.minor;
    }
}

// A label comes from a by-label link that points at the source device, with "\x20" decoded to a
// space, the dot removed ("DATA.01" becomes "DATA01") and the result cut to 11 bytes.
// "Daten_Grüße" takes 8 bytes for "Daten_Gr", 2 for "ü" and 2 for "ß", so the cut falls before
// "ß", keeping 10 bytes. Without a link the last component of the source is used, ignoring a
// trailing slash, and a source without a slash is used whole.
TEST(DriveFacts, VolumeLabelFromByLabelElseTheSource) {
    TempDir t;
    const std::string sdb1 = t.write("dev/sdb1", "");
    const std::string sdc1 = t.write("dev/sdc1", "");
    const std::string sdd1 = t.write("dev/sdd1", "");
    const std::string sde1 = t.write("dev/sde1", "");
    ASSERT_EQ(mkdir((t / "by-label").c_str(), 0755), 0);
    ASSERT_EQ(symlink("../dev/sdb1", (t / "by-label/DATA.01").c_str()), 0);
    ASSERT_EQ(symlink("../dev/sdc1", (t / "by-label/My\\x20Stick").c_str()), 0);
    ASSERT_EQ(symlink("../dev/sdd1", (t / "by-label/ABCDEFGHIJKLMNOP").c_str()), 0);
    ASSERT_EQ(symlink("../dev/sde1", (t / "by-label/Daten_Grüße").c_str()), 0);

    const std::pair<std::string, const char*> cases[] = {
        {sdb1, "DATA01"},
        {sdc1, "My Stick"},
        {sdd1, "ABCDEFGHIJK"},
        {sde1, "Daten_Grü"},  // cut to 11 bytes, never inside a character
        {"/dev/mapper/vg-root", "vg-root"},
        {"nas.local:/export/media/", "media"},
        {"//server/share", "share"},
        {"tmpfs", "tmpfs"},
        {"/dev/.hidden.x", "hidden.x"}  // only the first ".",
    };
    for (const auto& [source, label] : cases) {
        Mount m;
        m.source = source;
        m.dev_major = 0;
        m.dev_minor = 99;
        EXPECT_EQ(volume_label(m, t / "by-label"), label) << source;
    }
}

// The probe runs on another thread, and its first call blocks until release is set; the future and
// the counter are held by shared pointers so every copy of the lambda sees the same ones. probe()
// gives up after the 200 ms limit, reports not ready and leaves the probe pending.
TEST(DriveProbe, AHangingProbeMarksTheDriveNotReadyWithinTheLimit) {
    auto release = std::make_shared<std::promise<void>>();
    std::shared_future<void> released = release->get_future().share();
    auto calls = std::make_shared<std::atomic<int>>(0);
    DriveTable::Options o = offline_options();
    o.probe_limit = std::chrono::milliseconds(200);
    o.probe = [released, calls](const std::string&) {
        if (calls->fetch_add(1) == 0) released.wait();  // the first probe hangs
        ProbeResult r;
        r.ready = true;
        return r;
    };
    DriveTable table(o);
    table.load(mount_line(1, "0:60", "/mnt/nas", "nfs4"));

    using Clock = std::chrono::steady_clock;
    auto start = Clock::now();
    EXPECT_FALSE(table.probe("/mnt/nas").ready);
    const auto waited = Clock::now() - start;
    // The lower bound leaves 10 ms of slack below the limit, and the upper bound shows probe()
    // returned without waiting for the hung call.
    EXPECT_GE(waited, std::chrono::milliseconds(190));
    EXPECT_LT(waited, std::chrono::milliseconds(1500));
    EXPECT_TRUE(table.probe_pending("/mnt/nas"));

    start = Clock::now();
    // While a probe is pending, status answers from the mount's type alone, quickly and without
    // starting a second probe, so calls is still 1.
    const DriveStatus status = table.status(*table.drive_of("/mnt/nas"));
    EXPECT_FALSE(status.ready);  // answered at once, without a second probe
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(150));
    EXPECT_EQ(calls->load(), 1);
    EXPECT_EQ(status.drive_type, kDriveNetwork);
    EXPECT_EQ(status.fs_name, "NFS");

    release->set_value();
    // Waits up to 5 s, polling every 5 ms, for the released probe to finish; only once nothing is
    // pending is a fresh probe expected to run, making the second call and returning ready.
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (table.probe_pending("/mnt/nas") && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(table.probe("/mnt/nas").ready);
    EXPECT_EQ(calls->load(), 2);
}

// The signals that the thread's mask leaves deliverable (SIGKILL and SIGSTOP and the C
// library's own signals below SIGRTMIN cannot be blocked).
std::vector<int> unblocked_signals() {
    sigset_t mask;
    // A null new set only reads the calling thread's mask, leaving it unchanged.
    EXPECT_EQ(pthread_sigmask(SIG_BLOCK, nullptr, &mask), 0);
    std::vector<int> out;
    for (int s = 1; s <= SIGRTMAX; ++s) {
        if (s == SIGKILL || s == SIGSTOP || (s >= 32 && s < SIGRTMIN)) continue;
        if (!sigismember(&mask, s)) out.push_back(s);
    }
    return out;
}

// Signal handlers must run on the main thread: a probe thread blocks every signal, and
// starting one leaves the caller's own mask as it was.
TEST(DriveProbe, ProbesRunWithEverySignalBlocked) {
    // Filled on the probe's thread and read here after probe() has returned.
    auto in_probe = std::make_shared<std::vector<int>>();
    DriveTable::Options o = offline_options();
    o.probe = [in_probe](const std::string&) {
        *in_probe = unblocked_signals();
        return ProbeResult{true, {}, 255};
    };
    DriveTable table(o);

    // The caller blocks only SIGUSR2, so its deliverable set is known: the 31 standard signals
    // less SIGKILL, SIGSTOP and SIGUSR2, which is 28, plus every real-time signal, the count
    // checked at the end.
    sigset_t only_usr2, before;
    sigemptyset(&only_usr2);
    sigaddset(&only_usr2, SIGUSR2);
    ASSERT_EQ(pthread_sigmask(SIG_SETMASK, &only_usr2, &before), 0);
    const std::vector<int> caller_before = unblocked_signals();
    ASSERT_TRUE(table.probe("/").ready);
    const std::vector<int> caller_after = unblocked_signals();
    // The old mask is put back before the checks, so a failure does not leave SIGUSR2 blocked for
    // later tests.
    pthread_sigmask(SIG_SETMASK, &before, nullptr);

    EXPECT_EQ(*in_probe, std::vector<int>{});
    EXPECT_EQ(caller_after, caller_before);
    EXPECT_EQ(caller_after.size(), static_cast<std::size_t>(SIGRTMAX - SIGRTMIN + 1 + 31 - 3));
}

// An existing directory is ready with a nonzero total size and maximum name length; a missing path
// is not, and neither is a 0700 directory for the unprivileged user run_unprivileged switches to.
TEST(DriveProbe, TheDefaultProbeListsAndMeasures) {
    TempDir t;
    const ProbeResult here = probe_mount_point(t.path());
    EXPECT_TRUE(here.ready);
    EXPECT_GT(here.space.total_bytes, 0u);
    EXPECT_GT(here.max_name_length, 0u);
    EXPECT_FALSE(probe_mount_point(t / "missing").ready);
    ASSERT_EQ(mkdir((t / "closed").c_str(), 0700), 0);
    EXPECT_TRUE(vx::test::run_unprivileged([&] { return !probe_mount_point(t / "closed").ready; }));
}

// The walk goes up to the closest ancestor that exists and, for the unprivileged user, can be
// entered: "a/gone/deeper" gives "a", a trailing slash is dropped, "/" stays, a path inside the
// 0700 "locked" gives "a", and an empty path gives HOME, or "/" when HOME is unset or empty.
TEST(DriveTable, NearestExistingParentOfAVanishedDirectory) {
    TempDir t;
    ASSERT_EQ(mkdir((t / "a").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((t / "a/locked").c_str(), 0700), 0);
    EXPECT_EQ(nearest_existing_parent(t / "a/gone/deeper"), t / "a");
    EXPECT_EQ(nearest_existing_parent(t / "a/"), t / "a");
    EXPECT_EQ(nearest_existing_parent("/"), "/");
    const char* home = std::getenv("HOME");
    EXPECT_EQ(nearest_existing_parent(""), home && *home ? home : "/");
    EXPECT_TRUE(vx::test::run_unprivileged(
        [&] { return nearest_existing_parent(t / "a/locked/x") == t / "a"; }));
}

}  // namespace
}  // namespace vx
