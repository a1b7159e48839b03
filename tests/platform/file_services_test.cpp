// Tests of the file services on real files in a temporary directory: listings with their
// attributes, sizes and times, permissions as seen by an unprivileged user, names, paths,
// and free space and memory.
#include "platform/file_services.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>

#include "test_support.h"

namespace vx::fs {
namespace {

using vx::test::TempDir;

// Finds by exact bytes, giving null when no entry has the name.
const DirEntry* find(const Listing& l, const std::string& name) {
    for (const DirEntry& e : l.entries) {
        if (e.name == name) return &e;
    }
    return nullptr;
}

// Sets TZ for one test and puts the old value back.
class ScopedTimeZone {
public:
    // tzset makes the C library read TZ again, so local-time conversions use the new zone at once.
    explicit ScopedTimeZone(const char* tz) {
        if (const char* old = std::getenv("TZ")) old_ = old;
        setenv("TZ", tz, 1);
        tzset();
    }
    // Restores or removes TZ, then calls tzset again, so later tests convert with the zone they
    // started with.
    ~ScopedTimeZone() {
        if (old_) {
            setenv("TZ", old_->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

private:
    // Left empty when TZ was unset, so the destructor removes it instead of setting it.
    std::optional<std::string> old_;
};

// Packs years since 1980 above bit 9, the month in bits 5 to 8 and the day below; dos_date(2024,
// 2, 29) is (44 << 9) | (2 << 5) | 29 = 22621.
constexpr std::uint16_t dos_date(int y, int m, int d) {
    return ((y - 1980) << 9) | (m << 5) | d;
}
// Hours go above bit 11, minutes in bits 5 to 10, and halved seconds below, so an odd second is
// lost: dos_time(13, 45, 31) equals dos_time(13, 45, 30).
constexpr std::uint16_t dos_time(int h, int m, int s) {
    return (h << 11) | (m << 5) | (s / 2);
}

TEST(FileServicesListing, ListsNamesByteExactWithTypesSizesAndLinks) {
    TempDir t;
    t.write("Grüße.txt", "hello");
    t.write("bad\xff.txt", "");
    t.write(".hidden", "x");
    ASSERT_EQ(mkdir((t / "sub").c_str(), 0755), 0);
    ASSERT_EQ(mkfifo((t / "pipe").c_str(), 0644), 0);
    const std::string tool = t.write("tool", "#!/bin/sh\n");
    ASSERT_EQ(chmod(tool.c_str(), 0755), 0);
    ASSERT_EQ(symlink("missing-target", (t / "dangling").c_str()), 0);
    ASSERT_EQ(symlink("sub", (t / "dirlink").c_str()), 0);
    ASSERT_EQ(symlink("Grüße.txt", (t / "filelink").c_str()), 0);
    {
        const int fd = open((t / "sparse").c_str(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        // 5368709120 is 5 GiB, set by ftruncate without writing data, so a size beyond 32 bits is
        // listed cheaply.
        ASSERT_EQ(ftruncate(fd, 5368709120LL), 0);
        close(fd);
    }

    const Listing l = list_directory(t.path());
    ASSERT_TRUE(l.ok()) << l.error;
    ASSERT_FALSE(l.entries.empty());
    EXPECT_EQ(l.entries.front().name, "..");
    EXPECT_EQ(l.entries.front().attr & kAttrDirectory, kAttrDirectory);
    EXPECT_EQ(l.entries.size(), 11u);  // ".." and the ten names

    struct Case {
        const char* name;
        std::uint8_t attr;
        bool is_link;
        bool executable;
        std::uint64_t size;
    };
    // A leading dot adds hidden and a fifo gets system; a directory carries only the directory
    // bit; executable is reported apart from attr. A link reports its target's type and size, so
    // filelink has 5 bytes and dirlink is a directory, while the dangling link falls back to a
    // plain file of size 0.
    const Case cases[] = {
        {"Grüße.txt", kAttrArchive, false, false, 5},
        {"bad\xff.txt", kAttrArchive, false, false, 0},
        {".hidden", kAttrArchive | kAttrHidden, false, false, 1},
        {"sub", kAttrDirectory, false, false, 0},
        {"pipe", kAttrSystem, false, false, 0},
        {"tool", kAttrArchive, false, true, 10},
        {"dangling", kAttrArchive, true, false, 0},
        {"dirlink", kAttrDirectory, true, false, 0},
        {"filelink", kAttrArchive, true, false, 5},
        {"sparse", kAttrArchive, false, false, 5368709120ULL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DirEntry* e = find(l, c.name);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->attr, c.attr);  // root: nothing is read-only on a writable mount
        EXPECT_EQ(e->is_link, c.is_link);
        EXPECT_EQ(e->executable, c.executable);
        EXPECT_EQ(e->size, c.size);
    }
    struct stat st {};
    ASSERT_EQ(stat((t / "sub").c_str(), &st), 0);
    EXPECT_EQ(find(l, "dirlink")->ino, st.st_ino);  // a link shows what it points to
}

// "/" has no parent, so its listing has no ".." entry.
TEST(FileServicesListing, RootHasNoParentEntry) {
    const Listing l = list_directory("/");
    ASSERT_TRUE(l.ok());
    EXPECT_EQ(find(l, ".."), nullptr);
    EXPECT_NE(find(l, "proc"), nullptr);
}

// Reading the 0700 directory fails for the unprivileged user with EACCES, and the listing still
// holds ".." alone, so the user can go back up.
TEST(FileServicesListing, UnreadableDirectoryGivesParentAloneAndTheError) {
    TempDir t;
    const std::string locked = t / "locked";
    ASSERT_EQ(mkdir(locked.c_str(), 0700), 0);
    t.write("locked/secret", "s");
    EXPECT_TRUE(vx::test::run_unprivileged([&] {
        const Listing l = list_directory(locked);
        return l.error == EACCES && l.entries.size() == 1 && l.entries[0].name == "..";
    }));
}

// Read-only is judged by whether the asking user may write: 0644 is writable for root but
// read-only for others, and the listing and get_attributes must agree in both cases.
TEST(FileServicesAttributes, ReadOnlyDependsOnWhoAsks) {
    TempDir t;
    struct Case {
        const char* name;
        mode_t mode;
        bool ro_for_root;
        bool ro_for_nobody;
    };
    const Case cases[] = {
        {"shared", 0666, false, false},
        {"plain", 0644, false, true},
        {"locked", 0444, false, true},
    };
    for (const Case& c : cases) ASSERT_EQ(chmod(t.write(c.name, "x").c_str(), c.mode), 0);

    // The same lambda runs here and inside run_unprivileged, so both views are read under the one
    // identity each check uses.
    const auto read_only_in_both_views = [&](const Case& c, bool expected) {
        const Listing l = list_directory(t.path());
        const DirEntry* e = find(l, c.name);
        const Result<DirEntry> single = get_attributes(t / c.name);
        return e && single.ok() && ((e->attr & kAttrReadOnly) != 0) == expected &&
               ((single.value.attr & kAttrReadOnly) != 0) == expected;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(read_only_in_both_views(c, c.ro_for_root));
        EXPECT_TRUE(vx::test::run_unprivileged(
            [&] { return read_only_in_both_views(c, c.ro_for_nobody); }));
    }
}

// Only the first matching class counts: an owner with 0466 has no write bit and is refused
// although group and others may write. The group matches either the effective or a supplementary
// group, root writes regardless of mode bits, and a read-only mount refuses everyone.
TEST(FileServicesAttributes, MayWriteFollowsOwnerGroupOtherOrder) {
    const Credentials user{1000, 100, {20, 30}};
    const Credentials root{0, 0, {}};
    struct Case {
        uid_t owner;
        gid_t group;
        mode_t mode;
        const Credentials& who;
        bool fs_ro;
        bool expected;
    };
    const Case cases[] = {
        {1000, 5, 0644, user, false, true},   // owner with write bit
        {1000, 5, 0466, user, false, false},  // owner class decides even when others may
        {0, 30, 0664, user, false, true},     // supplementary group
        {0, 100, 0664, user, false, true},    // effective group
        {0, 5, 0664, user, false, false},     // other without write bit
        {0, 5, 0646, user, false, true},      // other with write bit
        {1000, 5, 0444, root, false, true},   // root writes anything
        {0, 0, 0644, root, true, false},      // except on a read-only mount
        {1000, 5, 0666, user, true, false},
    };
    for (const Case& c : cases) {
        struct stat st {};
        st.st_uid = c.owner;
        st.st_gid = c.group;
        st.st_mode = S_IFREG | c.mode;
        EXPECT_EQ(may_write(st, c.who, c.fs_ro), c.expected)
            << c.owner << ":" << c.group << " " << std::oct << c.mode;
    }
}

// Only the read-only bit can change, and only with archive set and neither hidden nor system:
// setting it clears all write bits (0664 to 0444), while any other combination gives ENOTSUP and
// leaves the mode as it was.
TEST(FileServicesAttributes, SetReadOnlyChangesWriteBitsAndRefusesOthersOutsideFat) {
    TempDir t;
    const std::string f = t.write("f", "x");
    struct Case {
        mode_t before;
        std::uint8_t attr;
        int error;
        mode_t after;
    };
    const Case cases[] = {
        {0664, kAttrArchive | kAttrReadOnly, 0, 0444},
        {0444, kAttrArchive, 0, 0444},  // root never sees read-only: nothing to clear
        {0664, kAttrArchive | kAttrHidden, ENOTSUP, 0664},
        {0664, 0, ENOTSUP, 0664},  // archive cannot be cleared
        {0664, kAttrArchive | kAttrSystem | kAttrReadOnly, ENOTSUP, 0664},  // all or nothing
    };
    for (const Case& c : cases) {
        ASSERT_EQ(chmod(f.c_str(), c.before), 0);
        EXPECT_EQ(set_attributes(f, c.attr).error, c.error) << int(c.attr);
        struct stat st {};
        ASSERT_EQ(stat(f.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.after) << int(c.attr);
    }
    // Clearing read-only for its owner adds the owner's write bit.
    ASSERT_EQ(chmod(t.path().c_str(), 0777), 0);
    EXPECT_TRUE(vx::test::run_unprivileged([&] {
        const std::string own = t / "own";
        if (!create_file(own, 0444).ok()) return false;
        if (!set_attributes(own, kAttrArchive).ok()) return false;
        struct stat st {};
        return stat(own.c_str(), &st) == 0 && (st.st_mode & 07777) == 0644;
    }));
}

// Times before local 1980-01-01 clamp to that date at 00:00: 315550800 is local midnight, and both
// one second earlier and 315543600, 22:00 on the previous day here, clamp. 1709232331 is 13:45:31
// locally and stored as 13:45:30; local 2108-01-01 is past the last year the field holds (1980 +
// 127 = 2107) and clamps to 2107-12-31 23:59:58.
TEST(FileServicesTimes, DosDateAndTimeFromLocalTime) {
    const ScopedTimeZone tz("EST5");  // five hours behind UTC, no summer time
    struct Case {
        std::time_t utc;
        DosDateTime expected;
    };
    const Case cases[] = {
        {0, {dos_date(1980, 1, 1), 0}},          // 1970: before 1980
        {-86400, {dos_date(1980, 1, 1), 0}},     // before the epoch
        {315550800, {dos_date(1980, 1, 1), 0}},  // local 1980-01-01 00:00
        {315550799, {dos_date(1980, 1, 1), 0}},  // one second earlier
        {315543600, {dos_date(1980, 1, 1), 0}},  // 1980 at 03:00 UTC: 1979 here
        {1709232331, {dos_date(2024, 2, 29), dos_time(13, 45, 31)}},   // 18:45:31 UTC
        {4354837200, {dos_date(2107, 12, 31), dos_time(23, 59, 58)}},  // local 2108-01-01
    };
    for (const Case& c : cases) {
        EXPECT_EQ(to_dos_date_time(c.utc), c.expected) << c.utc;
    }
    // Read back as local time, 13:45:30 gives 1709232330, one second below the time above because
    // of the two-second steps; month 0 and hour 24 are refused with nullopt.
    EXPECT_EQ(from_dos_date_time(dos_date(2024, 2, 29), dos_time(13, 45, 30)), 1709232330);
    EXPECT_EQ(from_dos_date_time(dos_date(2024, 0, 1), 0), std::nullopt);
    EXPECT_EQ(from_dos_date_time(dos_date(2024, 1, 1), dos_time(24, 0, 0)), std::nullopt);
}

// 42 seconds is even, so the DOS date and time read back exactly; with Follow::no only the link's
// own time changes, checked with lstat, and month 13 is refused with EINVAL.
TEST(FileServicesTimes, SetTimesByPathAndOnTheLinkItself) {
    TempDir t;
    const std::string f = t.write("f", "x");
    const std::uint16_t date = dos_date(2001, 9, 8);
    const std::uint16_t time = dos_time(7, 6, 42);
    ASSERT_TRUE(set_file_time(f, date, time).ok());
    const DirEntry* e = nullptr;
    Listing l = list_directory(t.path());
    ASSERT_NE(e = find(l, "f"), nullptr);
    EXPECT_EQ(e->dos_date, date);
    EXPECT_EQ(e->dos_time, time);

    const struct timespec precise { 1234567890, 123456789 };
    ASSERT_TRUE(set_file_time(f, precise).ok());
    ASSERT_EQ(symlink("f", (t / "link").c_str()), 0);
    const struct timespec other { 1000000000, 5 };
    ASSERT_TRUE(set_file_time(t / "link", other, Follow::no).ok());
    struct stat st {};
    ASSERT_EQ(stat(f.c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, precise.tv_sec);  // the target kept its time
    EXPECT_EQ(st.st_mtim.tv_nsec, precise.tv_nsec);
    ASSERT_EQ(lstat((t / "link").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, other.tv_sec);
    EXPECT_EQ(set_file_time(f, dos_date(2001, 13, 1), 0).error, EINVAL);
}

TEST(FileServicesFiles, CreateWriteReadAndCount) {
    TempDir t;
    const std::string p = t / "data";
    const std::string text(100000, 'z');
    {
        Result<File> w = create_file(p);
        ASSERT_TRUE(w.ok());
        EXPECT_EQ(w.value.write(text.data(), text.size()), 100000);
    }
    Result<File> r = open_file(p);
    ASSERT_TRUE(r.ok());
    // The buffer is twice the file's size, so the 100000 returned is the file's length, not the
    // buffer's.
    std::string back(200000, '\0');
    EXPECT_EQ(r.value.read(back.data(), back.size()), 100000);
    EXPECT_EQ(back.substr(0, 100000), text);
    EXPECT_EQ(r.value.write("x", 1), -1);  // opened for reading only
    EXPECT_EQ(open_file(t / "missing").error, ENOENT);
    // Creating an existing file empties it.
    ASSERT_TRUE(create_file(p).ok());  // emptied
    EXPECT_EQ(vx::test::read_file(p), "");
}

TEST(FileServicesNames, ExistsRemoveAndRename) {
    TempDir t;
    const std::string a = t.write("a", "A");
    const std::string b = t.write("b", "B");
    ASSERT_EQ(symlink("nowhere", (t / "dangling").c_str()), 0);
    EXPECT_TRUE(exists(a));
    // A dangling link exists, so exists checks the name itself, not its target.
    EXPECT_TRUE(exists(t / "dangling"));
    EXPECT_FALSE(exists(t / "c"));

    using RenameFn = Status (*)(const std::string&, const std::string&);
    // Both no-replace renames must refuse an existing target with EEXIST and leave both files;
    // each pass ends by renaming c back to a, so the second function starts from the same state.
    for (const RenameFn rename : {&rename_noreplace, &rename_noreplace_emulated}) {
        EXPECT_EQ(rename(a, b).error, EEXIST);
        EXPECT_EQ(vx::test::read_file(a), "A");
        EXPECT_EQ(vx::test::read_file(b), "B");
        ASSERT_TRUE(rename(a, t / "c").ok());
        EXPECT_FALSE(exists(a));
        ASSERT_TRUE(rename_file(t / "c", a).ok());
    }
    ASSERT_TRUE(rename_file(a, b).ok());  // the plain rename replaces
    EXPECT_EQ(vx::test::read_file(b), "A");
    EXPECT_TRUE(remove_file(b).ok());
    EXPECT_EQ(remove_file(b).error, ENOENT);
}

TEST(FileServicesNames, DirectoriesWithParents) {
    TempDir t;
    const std::string deep = t / "x/y/z";
    // make_directory creates only the last component, so missing parents give ENOENT;
    // make_directories creates the chain and accepts a path already there, even with a trailing
    // slash.
    EXPECT_EQ(make_directory(deep).error, ENOENT);
    EXPECT_TRUE(make_directories(deep).ok());
    EXPECT_TRUE(make_directories(deep + "/").ok());  // already there
    t.write("file", "");
    // A file inside the chain gives ENOTDIR and a file at the end EEXIST.
    EXPECT_EQ(make_directories(t / "file/sub").error, ENOTDIR);
    EXPECT_EQ(make_directories(t / "file").error, EEXIST);
    EXPECT_EQ(remove_directory(t / "x").error, ENOTEMPTY);
    EXPECT_TRUE(remove_directory(deep).ok());
}

// Resolved as text against the given base: ".." at the root stays at the root, empty and "." give
// the base, repeated slashes, "." and a trailing slash are dropped, and "..d" and "..." are
// ordinary names.
TEST(FileServicesPaths, FullPathIsLexical) {
    struct Case {
        const char* path;
        const char* expected;
    };
    const Case cases[] = {
        {".", "/home/u/dir"},
        {"..", "/home/u"},
        {"a/../b", "/home/u/dir/b"},
        {"a/", "/home/u/dir/a"},
        {"", "/home/u/dir"},
        {"/", "/"},
        {"/..", "/"},
        {"//a//b/./", "/a/b"},
        {"../../../..", "/"},
        {"/x/y/../../z", "/z"},
        {"name with blanks", "/home/u/dir/name with blanks"},
        // Already normal, and nearly so: the quick path must not take the second kind.
        {"/a/b.c/..d/...", "/a/b.c/..d/..."},
        {"/a/b/.", "/a/b"},
        {"/a/b/..", "/a"},
        {"/a/./b", "/a/b"},
        {"/a//b", "/a/b"},
        {"/a/b/", "/a/b"},
    };
    for (const Case& c : cases) EXPECT_EQ(full_path(c.path, "/home/u/dir"), c.expected) << c.path;
}

TEST(FileServicesPaths, CurrentDirectoryFullAndRealPath) {
    TempDir t;
    ASSERT_EQ(mkdir((t / "real").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((t / "real/inner").c_str(), 0755), 0);
    ASSERT_EQ(symlink("real/inner", (t / "link").c_str()), 0);
    const Result<std::string> before = current_directory();
    ASSERT_TRUE(before.ok());
    // current_directory is compared with the resolved path of the temporary directory, as the two
    // differ when its given path runs through a link.
    const Result<std::string> base = real_path(t.path());
    ASSERT_TRUE(base.ok());

    ASSERT_TRUE(change_directory(t.path()).ok());
    EXPECT_EQ(current_directory().value, base.value);
    // full_path cancels "link" against ".." as text, giving the base, while real_path follows link
    // to real/inner and then goes up to real.
    EXPECT_EQ(full_path("link/.."), base.value);                  // text only
    EXPECT_EQ(real_path("link/..").value, base.value + "/real");  // links followed
    EXPECT_EQ(real_path("missing").error, ENOENT);
    EXPECT_EQ(change_directory("missing").error, ENOENT);
    ASSERT_TRUE(change_directory(before.value).ok());
}

TEST(FileServicesSpace, FreeSpaceMatchesStatvfs) {
    TempDir t;
    const Result<FreeSpace> r = free_space(t.path());
    ASSERT_TRUE(r.ok());
    struct statvfs sv {};
    ASSERT_EQ(statvfs(t.path().c_str(), &sv), 0);
    const FreeSpace& s = r.value;
    EXPECT_GT(s.total_bytes, 0u);
    EXPECT_EQ(s.bytes_per_sector, sv.f_frsize);
    const std::uint64_t cluster = std::uint64_t{s.sectors_per_cluster} * s.bytes_per_sector;
    // Total bytes may exceed total_clusters times the cluster size by up to one cluster, allowing
    // for counts rounded down when clusters are scaled.
    EXPECT_LE(s.total_bytes - std::uint64_t{s.total_clusters} * cluster, cluster);
    EXPECT_LE(s.free_bytes, s.total_bytes);
    EXPECT_EQ(free_space(t / "missing").error, ENOENT);
}

// Sectors per cluster doubles until the cluster count fits 32 bits: 0xFFFFFFFF blocks fit at 1,
// 0x100000000 needs 2, giving 0x80000000 clusters and 8 / 2 = 4 free; 2^40 sectors need 512,
// giving 2^31 total and 2^39 / 512 = 2^30 free. Byte totals stay exact in each case.
TEST(FileServicesSpace, ClusterCountsAreScaledToFit32Bits) {
    struct Case {
        std::uint64_t frsize, blocks, bavail;
        std::uint32_t spc, total_clusters, free_clusters;
    };
    const Case cases[] = {
        {4096, 1000, 250, 1, 1000, 250},
        {4096, 0xFFFFFFFFull, 7, 1, 0xFFFFFFFFu, 7},
        {4096, 0x100000000ull, 8, 2, 0x80000000u, 4},  // 16 TiB
        {512, 1ull << 40, 1ull << 39, 512, 1u << 31, 1u << 30},
    };
    for (const Case& c : cases) {
        struct statvfs sv {};
        sv.f_frsize = c.frsize;
        sv.f_blocks = c.blocks;
        sv.f_bavail = c.bavail;
        const FreeSpace s = free_space_from(sv);
        EXPECT_EQ(s.sectors_per_cluster, c.spc) << c.blocks;
        EXPECT_EQ(s.total_clusters, c.total_clusters) << c.blocks;
        EXPECT_EQ(s.free_clusters, c.free_clusters) << c.blocks;
        EXPECT_EQ(s.total_bytes, c.blocks * c.frsize);
        EXPECT_EQ(s.free_bytes, c.bavail * c.frsize);
    }
}

TEST(FileServicesMemory, MemAvailableInBytes) {
    struct Case {
        const char* text;
        std::optional<std::uint64_t> bytes;
    };
    const Case cases[] = {
        {"MemTotal:       16302876 kB\nMemFree:  1 kB\nMemAvailable:    9876543 kB\n",
         9876543ull * 1024},
        {"MemAvailable: 12 kB", 12 * 1024},
        {"MemTotal: 5 kB\n", std::nullopt},
        {"MemAvailable: lots kB\n", std::nullopt},
        {"", std::nullopt},
    };
    // The MemAvailable line is found wherever it stands and read in kB times 1024; a final newline
    // is optional, and an absent line or a value that is not a number gives nullopt.
    for (const Case& c : cases) EXPECT_EQ(parse_mem_available(c.text), c.bytes) << c.text;
    // free_memory reads this machine's own figure, so only a positive value is expected.
    const Result<std::uint64_t> here = free_memory();
    ASSERT_TRUE(here.ok());
    EXPECT_GT(here.value, 0u);
}

}  // namespace
}  // namespace vx::fs
