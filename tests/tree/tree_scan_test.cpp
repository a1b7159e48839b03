// The tree scan, the cache file and subtree refresh, on real directories.
#include "tree/tree_scan.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "../ui/ui_test_support.h"
#include "platform/file_services.h"
#include "test_support.h"
#include "tree/tree_cache.h"
#include "tree/tree_text.h"

namespace vx {
namespace {

// Each path is made with its parents below the temporary directory. An ASSERT inside a void helper
// returns only from the helper, so the loop stops at the first directory that cannot be made and
// names it.
void make_dirs(const test::TempDir& t, const std::vector<std::string>& dirs) {
    for (const std::string& d : dirs) ASSERT_TRUE(fs::make_directories(t / d).ok()) << d;
}

// "level name" per node after the root, e.g. "1 DOCS".
std::vector<std::string> outline(const TreeNode& root) {
    // The root is skipped and every later node is listed in chain order, so comparing two outlines
    // checks both the order of the nodes and their levels.
    std::vector<std::string> out;
    for (const TreeNode* n = root.next.get(); n; n = n->next.get()) {
        out.push_back(std::to_string(n->level) + " " + n->name);
    }
    return out;
}

// Builds one cache record in the layout the tests expect the loader to take: a two-byte
// little-endian size, a two-byte little-endian level, the name bytes, then a zero. For example,
// record("DOCS", 1) gives 05 00 01 00, then D O C S, then 00, nine bytes in all.
std::string record(const std::string& name, int level) {
    std::string r;
    // The size counts the terminating zero as well. That is why 262 'n' characters make the "name
    // size 263" case.
    const std::size_t size = name.size() + 1;
    r += static_cast<char>(size & 0xFF);
    r += static_cast<char>(size >> 8);
    r += static_cast<char>(level & 0xFF);
    r += static_cast<char>(level >> 8);
    r += name;
    r += '\0';
    return r;
}

// The limits of a scan of the drive at `path`: its file system, no depth limit.
ScanLimits limits_of(const std::string& path) {
    // Only the device number of `path` is filled in, so a scan with these limits stays on that
    // file system. Every other ScanLimits field keeps its default.
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    ScanLimits limits;
    limits.device = st.st_dev;
    return limits;
}

// Each test gets fresh drive and cache directories. The message hook collects what the scan
// reports instead of showing it, so a test can assert that nothing, or exactly one text, was
// reported.
struct TreeScanTest : ::testing::Test {
    test::TempDir drive;  // stands for a drive: its path is the mount point
    test::TempDir cache;
    TreeOptions opts;
    TreeNode root;
    std::vector<std::string> messages;

    TreeScanTest() {
        opts.cache_dir = cache.path();
        opts.hooks.message = [this](const std::string& text) { messages.push_back(text); };
    }
    // The cache path is derived from the cache directory and the drive's mount point. Tests read
    // this file, or overwrite it, directly.
    std::string cache_file() const { return tree_cache_file(cache.path(), drive.path()); }
};

// The same two directories are scanned once with line-drawing prefixes and once with ASCII ones.
// The cache bytes expected are identical in both runs; only the prefixes and the exported text
// differ.
TEST_F(TreeScanTest, ScanWritesTheRecordsAndPrefixesOfTheExampleTree) {
    make_dirs(drive, {"SRC", "DOCS/OLD"});
    drive.write("DOCS/readme.txt", "x");  // files are not nodes

    struct Case {
        bool ascii;
        std::vector<std::string> prefixes;
        std::string text;
    };
    const Case cases[] = {
        {false, {"──", "  ├─", "  │ └─", "  └─"}, "──%s\n  ├─DOCS\n  │ └─OLD\n  └─SRC\n"},
        {true, {"--", "  +-", "  | `-", "  `-"}, "--%s\n  +-DOCS\n  | `-OLD\n  `-SRC\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ascii ? "ascii" : "line drawing");
        opts.ascii = c.ascii;
        // A rescan ignores the cache written by the previous case and writes it anew.
        load_tree(root, drive.path(), TreeLoad::rescan, opts);

        // The root record carries the full drive path at level 0. Its subdirectories follow depth
        // first, so OLD comes right after DOCS and before SRC.
        EXPECT_EQ(test::read_file(cache_file()), record(drive.path(), 0) + record("DOCS", 1) +
                                                     record("OLD", 2) + record("SRC", 1));
        std::vector<std::string> prefixes;
        for (const TreeNode* n = &root; n; n = n->next.get()) prefixes.push_back(n->prefix);
        EXPECT_EQ(prefixes, c.prefixes);

        const std::string out = cache / "tree.txt";
        ASSERT_TRUE(write_tree_text_file(out, root));
        std::string expected = c.text;
        // The root line of the text shows the whole drive path, so the placeholder is filled in
        // only here.
        expected.replace(expected.find("%s"), 2, drive.path());
        EXPECT_EQ(test::read_file(out), expected);
    }
    EXPECT_TRUE(messages.empty());
    // The cache file must end up with mode 0600, read and write for its owner and nothing for
    // others.
    struct stat st {};
    ASSERT_EQ(::stat(cache_file().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// Each case writes its bytes as the cache and then asks for a cached load. Only the sound file and
// the chain exactly kMaxTreeLevel deep are taken as they stand; every other case must fall back to
// a scan of the real directories.
TEST_F(TreeScanTest, DamagedOrForeignCacheIsRescanned) {
    make_dirs(drive, {"SRC", "DOCS/OLD"});
    const std::vector<std::string> on_disk{"1 DOCS", "2 OLD", "1 SRC"};
    const std::string ghost = record(drive.path(), 0) + record("GHOST", 1);

    std::string too_long = record(drive.path(), 0) + record(std::string(262, 'n'), 1);
    std::string unterminated = ghost;
    // The size field still counts the zero, but the byte it points at is now 'x'.
    unterminated.back() = 'x';
    // One directory per level down to `depth`; a scan goes no deeper than kMaxTreeLevel.
    std::vector<std::string> deepest;
    // The lambda refills `deepest` each time it is called. too_deep is built before deep, so
    // `deepest` ends up describing deep, the chain whose outline the cases expect.
    const auto chain = [&](int depth) {
        std::string bytes = record(drive.path(), 0);
        deepest.clear();
        for (int level = 1; level <= depth; ++level) {
            bytes += record("d", level);
            deepest.push_back(std::to_string(level) + " d");
        }
        return bytes;
    };
    const std::string too_deep = chain(kMaxTreeLevel + 1);
    const std::string deep = chain(kMaxTreeLevel);
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::string> tree;
    };
    const Case cases[] = {
        {"sound", ghost, {"1 GHOST"}},
        {"one extra byte", ghost + '\0', on_disk},
        {"one byte short", ghost.substr(0, ghost.size() - 1), on_disk},
        {"empty", "", on_disk},
        {"name size 263", too_long, on_disk},
        {"name without its zero", unterminated, on_disk},
        {"level jump", record(drive.path(), 0) + record("A", 2), on_disk},
        {"second root", ghost + record("B", 0), on_disk},
        {"slash in a name", record(drive.path(), 0) + record("../x", 1), on_disk},
        {"another mount point", record("/mnt", 0) + record("GHOST", 1), on_disk},
        {"as deep as a scan goes", deep, deepest},
        {"one level deeper than a scan goes", too_deep, on_disk},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // cache.write takes a path relative to the cache directory, so the directory and its slash
        // are cut from the front of the cache file path.
        cache.write(cache_file().substr(cache.path().size() + 1), c.bytes);
        load_tree(root, drive.path(), TreeLoad::cached, opts);
        EXPECT_EQ(root.name, drive.path());
        EXPECT_EQ(outline(root), c.tree);
        // A rejected cache must also have been replaced by the rescan: reading the file back gives
        // the tree on disk, not the bytes that were written.
        if (c.tree == on_disk) {
            TreeNode again;
            ASSERT_TRUE(read_tree_file(cache_file(), again));
            EXPECT_EQ(outline(again), on_disk);
        }
    }
    // Rejecting a damaged or foreign cache reports nothing to the user.
    EXPECT_TRUE(messages.empty());
}

// With recursive off, b/deep and a/x are not read. The expected outline also puts a before b,
// although b was made first.
TEST_F(TreeScanTest, OneLevelReadListsOnlyTheRootsSubdirectories) {
    make_dirs(drive, {"b/deep/deeper", "a/x"});
    opts.recursive = false;
    load_tree(root, drive.path(), TreeLoad::rescan, opts);
    EXPECT_EQ(outline(root), (std::vector<std::string>{"1 a", "1 b"}));
}

// Only the first level is loaded here. refresh_subtree then replaces src's descendants while first
// before it and zeta after it keep their places; the returned reference is src itself.
TEST_F(TreeScanTest, PlusAndStarRefreshSplicesTheSubtreeBackInPlace) {
    make_dirs(drive, {"first", "src/one/x", "src/two/y/z", "src/three/w", "zeta"});
    opts.recursive = false;
    load_tree(root, drive.path(), TreeLoad::rescan, opts);
    TreeNode* src = find_node_by_path(drive / "src", &root);
    ASSERT_NE(src, nullptr);

    TreeNode& same = refresh_subtree(*src, 1, opts);  // "+"
    EXPECT_EQ(&same, src);
    // After the "+" refresh, opts.recursive is found set again.
    EXPECT_TRUE(opts.recursive);
    const std::vector<std::string> one_level{"1 first", "1 src", "2 one",
                                             "2 three", "2 two", "1 zeta"};
    EXPECT_EQ(outline(root), one_level);

    // A depth limit of 0 reads every level below src, as the outline shows down to level 4.
    refresh_subtree(*src, 0, opts);  // "*"
    const std::vector<std::string> all{"1 first", "1 src", "2 one", "3 x", "2 three",
                                       "3 w",     "2 two", "3 y",   "4 z", "1 zeta"};
    EXPECT_EQ(outline(root), all);
    // last_node is zeta, its prev is z, and z's prev is y. A correct full path for y shows that
    // parent links were rebuilt for the spliced nodes, and zeta's prefix shows that the prefixes
    // were rebuilt too.
    EXPECT_EQ(node_path(last_node(&root)->prev->prev), drive.path() + "/src/two/y");
    EXPECT_EQ(last_node(&root)->prefix, "  └─");

    TreeNode cached;
    // The refresh also rewrote the cache with the whole spliced tree.
    ASSERT_TRUE(read_tree_file(cache_file(), cached));
    EXPECT_EQ(outline(cached), all);

    // "+" at the root reads two levels.
    refresh_subtree(root, 2, opts);
    // The levels 3 and 4 read earlier by "*" are gone: the refresh replaced the whole subtree
    // below the root rather than merging into it.
    EXPECT_EQ(outline(root), (std::vector<std::string>{"1 first", "1 src", "2 one", "2 three",
                                                       "2 two", "1 zeta"}));
}

// Directories two levels deeper than a tree goes: neither the scan nor "+" and "*" on
// the deepest node list them, so the cache written stays one the loader takes.
TEST_F(TreeScanTest, NothingIsListedBelowTheDeepestLevel) {
    // The result is kMaxTreeLevel + 2 directories, each named d, nested one inside the other.
    std::string chain = "d";
    for (int level = 2; level <= kMaxTreeLevel + 2; ++level) chain += "/d";
    make_dirs(drive, {chain});
    // The largest level of any node in the chain, the root included.
    const auto deepest = [this] {
        int level = 0;
        for (const TreeNode* n = &root; n; n = n->next.get())
            level = std::max<int>(level, n->level);
        return level;
    };
    load_tree(root, drive.path(), TreeLoad::rescan, opts);
    EXPECT_EQ(deepest(), kMaxTreeLevel);
    // Both a one-level and an unlimited refresh start from the deepest node, and the rewritten
    // cache must still be readable after each.
    for (int depth_limit : {1, 0}) {
        SCOPED_TRACE(depth_limit);
        refresh_subtree(*last_node(&root), depth_limit, opts);
        EXPECT_EQ(deepest(), kMaxTreeLevel);
        TreeNode cached;
        EXPECT_TRUE(read_tree_file(cache_file(), cached));
    }
}

// One link sits at the top of the drive and one inside real. Neither shows up as a node, and
// skipping them reports nothing.
TEST_F(TreeScanTest, LinksAndOtherFileSystemsAreNotEntered) {
    test::TempDir outside;
    make_dirs(outside, {"secret/inner"});
    make_dirs(drive, {"real"});
    ASSERT_EQ(::symlink(outside.path().c_str(), (drive / "link").c_str()), 0);
    ASSERT_EQ(::symlink((outside / "secret").c_str(), (drive / "real/link2").c_str()), 0);

    load_tree(root, drive.path(), TreeLoad::rescan, opts);
    EXPECT_EQ(outline(root), (std::vector<std::string>{"1 real"}));
    EXPECT_TRUE(messages.empty());

    // A start directory on another device than the drive's is not read.
    ScanLimits foreign;
    struct stat st {};
    ASSERT_EQ(::stat(drive.path().c_str(), &st), 0);
    // Adding one guarantees a device number other than the drive's. With empty hooks, the scan
    // must add no children to `other`.
    foreign.device = st.st_dev + 1;
    TreeNode other;
    other.name = drive.path();
    scan_directory(other, drive.path(), foreign, {});
    EXPECT_EQ(other.next, nullptr);
}

// Mode 0 makes each uNN unreadable. run_unprivileged is used because a privileged user passes file
// permissions. The checks are folded into the returned bool rather than made as EXPECTs.
TEST_F(TreeScanTest, TwentyUnreadableDirectoriesGiveOneBoxAndTheScanGoesOn) {
    for (int i = 0; i < 20; ++i) {
        char name[8];
        // The names are two-digit zero-padded, u00 to u19.
        std::snprintf(name, sizeof name, "u%02d", i);
        make_dirs(drive, {std::string(name) + "/hidden"});
        ASSERT_EQ(::chmod((drive / name).c_str(), 0), 0);
    }
    make_dirs(drive, {"zz/below"});
    const auto cwd = fs::current_directory();

    EXPECT_TRUE(test::run_unprivileged([&] {
        opts.cache_dir.clear();
        load_tree(root, drive.path(), TreeLoad::rescan, opts);
        const std::vector<std::string> tree = outline(root);
        // There is one message, naming the first unreadable directory and counting the other 19.
        // The 20 unreadable directories still appear as nodes, zz and below follow them for 22 in
        // all, and the current directory is left where it was.
        return messages == std::vector<std::string>{"Cant change to " + drive.path() +
                                                    "/u00 and 19 more"} &&
               tree.size() == 22 && tree[0] == "1 u00" && tree[20] == "1 zz" &&
               tree[21] == "2 below" && fs::current_directory().value == cwd.value;
    }));
}

// The cancel hook answers true from its fourth poll on. The nodes read by then are kept in the
// tree and are also what the cache holds.
TEST_F(TreeScanTest, CancelKeepsThePartReadAndWritesIt) {
    make_dirs(drive, {"a/a1", "b/b1", "c/c1"});
    int polls = 0;
    opts.hooks.cancel = [&polls] { return ++polls > 3; };
    load_tree(root, drive.path(), TreeLoad::rescan, opts);
    const std::vector<std::string> part{"1 a", "2 a1", "1 b"};
    EXPECT_EQ(outline(root), part);
    TreeNode cached;
    ASSERT_TRUE(read_tree_file(cache_file(), cached));
    EXPECT_EQ(outline(cached), part);
}

// A scan with its own hooks and a screen present: the cancel hook stops it where it is,
// and nothing is drawn or read from the keyboard meanwhile (no box, no question).
TEST_F(TreeScanTest, CancelHookStopsAScanThatDrawsAndAsksNothing) {
    make_dirs(drive, {"a/a1", "b/b1", "c/c1"});
    test::UiScreen ui;
    // These queued keys must still be unread at the end, which shows the scan never asked the
    // keyboard anything.
    ui.keys("ESC y");
    const std::vector<ScreenCell> before = screen().image().cells();
    int polls = 0, progress = 0;
    bool drawn = false;
    opts.cache_dir.clear();
    // The progress hook keeps the last count it was given and notes whether the screen ever
    // differed from the snapshot.
    opts.hooks.progress = [&](int n) {
        progress = n;
        drawn = drawn || screen().image().cells() != before;
    };
    opts.hooks.cancel = [&] { return ++polls == 3; };
    load_tree(root, drive.path(), TreeLoad::rescan, opts);
    EXPECT_EQ(outline(root), (std::vector<std::string>{"1 a", "2 a1"}));
    // A progress count of 2 matches the two directories read, a and a1.
    EXPECT_EQ(progress, 2);
    EXPECT_FALSE(drawn);
    EXPECT_EQ(screen().image().cells(), before);
    EXPECT_EQ(ui.console.pending(), 2u);  // Esc and its answer were never read
    EXPECT_TRUE(messages.empty());

    TreeNode start;
    start.name = drive.path();
    // Resetting the counter makes the cancel hook fire on the third poll again, now for
    // scan_directory called directly.
    polls = 0;
    const ScanResult r = scan_directory(start, drive.path(), limits_of(drive.path()), opts.hooks);
    EXPECT_TRUE(r.cancelled);
    EXPECT_EQ(r.directories, 2);
    EXPECT_EQ(r.unreadable, 0);
}

// What a scan could not read: the first directory's full path and errno, the count of
// all, and the scan going on past them.
TEST_F(TreeScanTest, UnreadableDirectoriesAreNamedWithTheirErrno) {
    // closed and shut get mode 0 below, while open stays readable.
    make_dirs(drive, {"closed/inner", "open/inner", "shut"});
    ASSERT_EQ(::chmod((drive / "closed").c_str(), 0), 0);
    ASSERT_EQ(::chmod((drive / "shut").c_str(), 0), 0);
    struct Case {
        std::string start;
        int unreadable;
        std::string first;
        int error;
        int directories;
    };
    const Case cases[] = {
        {drive.path(), 2, drive / "closed", EACCES, 4},  // closed, open, open/inner, shut
        {drive / "shut", 1, drive / "shut", EACCES, 0},
        {drive / "missing", 1, drive / "missing", ENOENT, 0},
    };
    // All three cases use the drive's device, so only permissions and existence decide the
    // outcome.
    const ScanLimits limits = limits_of(drive.path());
    EXPECT_TRUE(test::run_unprivileged([&] {
        bool all = true;
        for (const Case& c : cases) {
            TreeNode start;
            start.name = c.start;
            const ScanResult r = scan_directory(start, c.start, limits, {});
            if (r.unreadable == c.unreadable && r.first_unreadable == c.first &&
                r.first_error == c.error && r.directories == c.directories && !r.cancelled) {
                continue;
            }
            // Only the bool leaves the unprivileged run, so a mismatch is printed to stderr to
            // show what was actually counted.
            std::fprintf(stderr, "%s: %d unreadable, first %s errno %d, %d directories\n",
                         c.start.c_str(), r.unreadable, r.first_unreadable.c_str(), r.first_error,
                         r.directories);
            all = false;
        }
        return all;
    }));
}

// In the escaped name, '/' becomes %2F and '%' becomes %25, so "/mnt/a%2Fb" and "/mnt/a/b" get
// different files, and a trailing slash on the cache directory is not doubled. An empty cache
// directory, or a mount point long enough to exceed the name limit, gives the empty string.
TEST(TreeCacheName, MountPointIsEscapedIntoOneFileName) {
    EXPECT_EQ(tree_cache_file("/c", "/"), "/c/%2F");
    EXPECT_EQ(tree_cache_file("/c/", "/mnt/a%2Fb"), "/c/%2Fmnt%2Fa%252Fb");
    EXPECT_EQ(tree_cache_file("", "/"), "");
    EXPECT_EQ(tree_cache_file("/c", "/" + std::string(300, 'm')), "");
}

}  // namespace
}  // namespace vx
