// Deleting: the tree walk on real files (hidden files, links, special files, read-only
// files, permissions, cancelling) and the delete commands with their questions on the
// headless screen.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "../ui/ui_test_support.h"
#include "config/setup_file.h"
#include "fileops/delete_commands.h"
#include "fileops/delete_dialogs.h"
#include "fileops/delete_tree.h"
#include "panels/directory_reader.h"
#include "platform/signals.h"
#include "test_support.h"
#include "ui/message_box.h"

namespace vx {
namespace {

namespace stdfs = std::filesystem;

// Owner that child_workspace gives the work directory when the tests run as root, so the
// unprivileged child of run_unprivileged can create and delete inside it.
constexpr uid_t kNobody = 65534;

// Uses lstat, so a link is checked itself and not its target: a dangling link counts as present,
// and a removed link counts as gone even while its target remains.
bool present(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

// ASSERT_EQ in a void helper only returns from the helper; the calling test goes on with the
// failure already recorded.
void make_fifo(const std::string& path) {
    ASSERT_EQ(mkfifo(path.c_str(), 0644), 0) << path;
}

// symlink stores the target text as given, so the target need not exist, and a relative target
// resolves from the link's own directory.
void make_link(const std::string& target, const std::string& path) {
    ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0) << path;
}

// Sorted so the result can be compared with a literal vector whatever order the directory yields;
// directory_iterator lists hidden names but leaves out "." and "..".
std::vector<std::string> names_in(const std::string& dir) {
    std::vector<std::string> out;
    for (const auto& e : stdfs::directory_iterator(dir)) out.push_back(e.path().filename());
    std::sort(out.begin(), out.end());
    return out;
}

// One call of the failed hook, kept in the order the engine made the calls.
struct Failure {
    DeleteFailure kind;
    std::string path;
    int error;
};

// The hook captures failures by reference, so the vector must outlive the TreeDelete holding these
// hooks; delete_read_only defaults to false, which leaves files without the owner's write
// permission in place.
DeleteHooks recording(std::vector<Failure>& failures, bool delete_read_only = false) {
    DeleteHooks hooks;
    hooks.delete_read_only = delete_read_only;
    hooks.failed = [&failures](DeleteFailure kind, const std::string& path, int error) {
        failures.push_back({kind, path, error});
    };
    return hooks;
}

// A directory the unprivileged child of run_unprivileged may write.
std::string child_workspace(const test::TempDir& tmp) {
    const std::string dir = tmp / "work";
    stdfs::create_directory(dir);
    // Only root needs the chown, since an ordinary user already owns the new directory; a failed
    // chown is printed rather than asserted, and the child's own checks then fail.
    if (geteuid() == 0 && chown(dir.c_str(), kNobody, kNobody) != 0) std::perror("chown");
    return dir;
}

// ---- The engine ----------------------------------------------------------------------

TEST(DeleteTree, RemovesHiddenFilesSpecialFilesAndEmptyDirectories) {
    test::TempDir tmp;
    const std::string t = tmp / "tree";
    tmp.write("tree/.hidden", "h");
    tmp.write("tree/a/.b/.c/deep", "d");
    tmp.write("tree/a/x", "x");
    tmp.write("tree/.dir/y", "y");
    stdfs::create_directories(t + "/empty");
    make_fifo(t + "/fifo");
    // The target does not exist, so the engine must remove the link without following it.
    make_link("/nonexistent/target", t + "/dangling");

    std::vector<Failure> failures;
    TreeDelete session(recording(failures));
    EXPECT_TRUE(session.remove_tree(t));
    EXPECT_FALSE(present(t));
    EXPECT_TRUE(failures.empty());
    EXPECT_EQ(session.counts().files, 6u);        // .hidden deep x y fifo dangling
    EXPECT_EQ(session.counts().directories, 6u);  // tree a .b .c .dir empty
    EXPECT_FALSE(session.counts().cancelled);
}

TEST(DeleteTree, LinkToAnOutsideDirectoryIsRemovedAsALink) {
    test::TempDir tmp;
    const std::string outside = tmp / "outside";
    tmp.write("outside/keep.txt", "keep");
    tmp.write("outside/inner/also.txt", "also");
    tmp.write("tree/file", "f");
    stdfs::create_directories(tmp / "tree/sub");
    make_link(outside, tmp / "tree/abs-link");
    // From tree/sub, "../../outside" climbs to tmp and back down, so the absolute and the relative
    // link name the same directory.
    make_link("../../outside", tmp / "tree/sub/rel-link");
    make_link(outside, tmp / "lone-link");

    std::vector<Failure> failures;
    TreeDelete session(recording(failures));
    EXPECT_TRUE(session.remove_tree(tmp / "tree"));
    EXPECT_FALSE(present(tmp / "tree"));
    // Named alone, even with a slash after it, the link is what goes.
    EXPECT_TRUE(session.remove_tree(tmp / "lone-link/"));
    EXPECT_FALSE(present(tmp / "lone-link"));

    EXPECT_TRUE(failures.empty());
    // The outside files being intact shows that none of the three links was followed.
    EXPECT_EQ(test::read_file(outside + "/keep.txt"), "keep");
    EXPECT_EQ(test::read_file(outside + "/inner/also.txt"), "also");
    // Counts add up over both remove_tree calls on this session: files are file, abs-link,
    // rel-link and lone-link; directories are tree and sub.
    EXPECT_EQ(session.counts().files, 4u);
    EXPECT_EQ(session.counts().directories, 2u);
}

TEST(DeleteTree, SubtreesGoTheDirectoryItsFilesAndLinksStay) {
    test::TempDir tmp;
    const std::string d = tmp / "d";
    tmp.write("d/f1", "1");
    tmp.write("d/.f2", "2");
    tmp.write("d/s1/x", "x");
    tmp.write("d/.s2/.y/z", "z");
    tmp.write("outside/keep", "k");
    // The link points at a directory but is not one, so remove_subtrees keeps it as it keeps plain
    // files.
    make_link(tmp / "outside", d + "/dirlink");

    std::vector<Failure> failures;
    TreeDelete session(recording(failures));
    EXPECT_TRUE(session.remove_subtrees(d));
    EXPECT_EQ(names_in(d), (std::vector<std::string>{".f2", "dirlink", "f1"}));
    EXPECT_EQ(test::read_file(tmp / "outside/keep"), "k");
    // Only the contents of removed subtrees count: files x and z, directories s1, .s2 and .y; d
    // itself stays and is not counted.
    EXPECT_EQ(session.counts().files, 2u);
    EXPECT_EQ(session.counts().directories, 3u);
    EXPECT_TRUE(failures.empty());
}

TEST(DeleteTree, CancelStopsAndKeepsWhatIsLeft) {
    test::TempDir tmp;
    for (int i = 0; i < 10; ++i) tmp.write("tree/f" + std::to_string(i), "x");
    int asked = 0;
    std::vector<Failure> failures;
    DeleteHooks hooks = recording(failures);
    // Calls one to three return false and three files go; the fourth returns true and the walk
    // stops, leaving seven files and the top directory.
    hooks.cancel = [&asked] { return ++asked == 4; };
    TreeDelete session(std::move(hooks));
    // A cancel makes remove_tree return false as a failure does; counts().cancelled tells the two
    // apart.
    EXPECT_FALSE(session.remove_tree(tmp / "tree"));
    EXPECT_TRUE(session.counts().cancelled);
    EXPECT_EQ(session.counts().files, 3u);
    EXPECT_EQ(session.counts().directories, 0u);
    EXPECT_EQ(names_in(tmp / "tree").size(), 7u);
    EXPECT_TRUE(failures.empty());  // a cancel is not a failure
}

// A file system mounted inside the tree is never entered, nor is one mounted on the
// directory named. The child gets a mount namespace of its own (exit 77: none to have).
TEST(DeleteTree, MountedFileSystemsAreNotEntered) {
    test::TempDir tmp;
    tmp.write("tree/file", "f");
    const std::string mnt = tmp / "tree/mnt";
    stdfs::create_directories(mnt);
    // Forked so the namespace and the mount stay in the child; the parent only reads the exit
    // code.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Without root a plain CLONE_NEWNS is refused; adding CLONE_NEWUSER lets an ordinary user
        // get a mount namespace of its own.
        if (unshare(CLONE_NEWNS) != 0 && unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) _exit(77);
        // Making every mount below / private first keeps the tmpfs from propagating back into the
        // parent's namespace.
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("none", mnt.c_str(), "tmpfs", 0, nullptr) != 0)
            _exit(77);
        const int fd = open((mnt + "/inside").c_str(), O_CREAT | O_WRONLY, 0644);
        if (fd < 0 || close(fd) != 0) _exit(1);
        std::vector<Failure> failures;
        // delete_read_only is on so that only the mount boundary can stop a removal.
        TreeDelete session(recording(failures, true));
        // Named directly, the mount point is refused with EXDEV, the single failure so far.
        const bool top_refused = !session.remove_tree(mnt) && failures.size() == 1 &&
                                 failures[0].path == mnt && failures[0].error == EXDEV;
        // The walk removes the plain file but not mnt, so the tree's top cannot go either; this
        // call adds two failures, three in all.
        const bool tree_kept = !session.remove_tree(tmp / "tree") && !present(tmp / "tree/file");
        const bool inside_kept = present(mnt + "/inside");
        // _exit keeps the forked child from running atexit handlers or flushing stdio buffers
        // copied from the parent.
        _exit(top_refused && tree_kept && inside_kept && failures.size() == 3 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no mount namespace here";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Read-only is the user's own write permission; the preference decides whether such a
// file goes, and nothing ever changes a mode to make a delete succeed.
TEST(DeleteTree, ReadOnlyFileGoesOnlyWithThePreference) {
    test::TempDir tmp;
    const std::string work = child_workspace(tmp);
    // The lambda runs in the unprivileged child and its boolean is the verdict, so every check is
    // folded into plain bools rather than gtest assertions.
    EXPECT_TRUE(test::run_unprivileged([&] {
        const std::string tree = work + "/tree";
        const std::string ro = tree + "/sub/ro";
        const std::string single = work + "/single";
        // ok chains the steps, so after the first failure the rest are skipped and the lambda
        // gives up.
        bool ok = mkdir(tree.c_str(), 0755) == 0 && mkdir((tree + "/sub").c_str(), 0755) == 0;
        for (const std::string& p : {ro, single, tree + "/sub/rw"}) {
            const int fd = open(p.c_str(), O_CREAT | O_WRONLY, 0644);
            ok = ok && fd >= 0 && close(fd) == 0;
        }
        // 0444 takes away the owner's write bit, which is what makes a file read-only here; the
        // directories keep 0755, so unlinking is still allowed.
        ok = ok && chmod(ro.c_str(), 0444) == 0 && chmod(single.c_str(), 0444) == 0;
        if (!ok) return false;

        std::vector<Failure> failures;
        TreeDelete keep(recording(failures, false));
        const bool single_kept = !keep.remove_file(single) && present(single);
        // The writable sibling goes while the read-only file stays, so the walk carries on past a
        // refused file.
        const bool tree_kept = !keep.remove_tree(tree) && present(ro) && !present(tree + "/sub/rw");
        struct stat st {};
        // 07777 keeps the permission and special bits; they must still read 0444, so no chmod was
        // made to force the delete.
        const bool mode_kept = lstat(ro.c_str(), &st) == 0 && (st.st_mode & 07777) == 0444;
        // The file, then its directory and the tree's top, each reported once.
        const bool reported = failures.size() == 4 && failures[0].path == single &&
                              failures[1].kind == DeleteFailure::File && failures[1].path == ro &&
                              failures[2].kind == DeleteFailure::Directory &&
                              failures[2].path == tree + "/sub" && failures[3].path == tree;

        std::vector<Failure> none;
        TreeDelete also(recording(none, true));
        // A second session with the preference on deletes what the first left, with no failures at
        // all.
        const bool gone = also.remove_file(single) && also.remove_tree(tree) && !present(tree);
        if (!(single_kept && tree_kept && mode_kept && reported && gone && none.empty())) {
            // Each flag is printed so a failure inside the child can be traced from its stderr.
            std::fprintf(stderr, "kept %d %d mode %d reported %d (%zu) gone %d\n", single_kept,
                         tree_kept, mode_kept, reported, failures.size(), gone);
            return false;
        }
        return true;
    }));
}

TEST(DeleteTree, LockedDirectoryIsReportedAndLeftAsItWas) {
    test::TempDir tmp;
    const std::string work = child_workspace(tmp);
    EXPECT_TRUE(test::run_unprivileged([&] {
        const std::string locked = work + "/locked";
        const std::string inner = locked + "/inner";
        if (mkdir(locked.c_str(), 0755) != 0) return false;
        const int fd = open(inner.c_str(), O_CREAT | O_WRONLY, 0644);
        // 0555 takes write permission from the directory, so inner cannot be unlinked although the
        // file itself is writable.
        if (fd < 0 || close(fd) != 0 || chmod(locked.c_str(), 0555) != 0) return false;

        std::vector<Failure> failures;
        TreeDelete session(recording(failures, true));
        const bool kept = !session.remove_tree(locked) && present(inner);
        struct stat st {};
        const bool mode_kept = lstat(locked.c_str(), &st) == 0 && (st.st_mode & 07777) == 0555;
        const bool reported = failures.size() == 2 && failures[0].path == inner &&
                              failures[0].error == EACCES && failures[1].path == locked;
        // Write permission is restored before returning so the temporary directory can be cleaned
        // up whatever the verdict.
        chmod(locked.c_str(), 0755);
        return kept && mode_kept && reported;
    }));
}

// A chain of 3,000 directories, each with a file, goes under a limit of 64 descriptors.
// Eight read-only files one level down stay, reported once each however often their
// directory is read again, with the two directories that hold them; with the
// preference they go too.
TEST(DeleteTree, DeepTreeGoesWithFewDescriptors) {
    // Levels 0 to 3000 each get a file z, 3001 in all; the read-only files r0 to r7 go into level
    // 1, deep/d.
    constexpr int kDepth = 3000, kReadOnly = 8;
    test::TempDir tmp;
    const std::string work = child_workspace(tmp);
    EXPECT_TRUE(test::run_unprivileged([&] {
        const std::string deep = work + "/deep";
        if (mkdir(deep.c_str(), 0755) != 0) return false;
        // Each level is made with openat relative to one directory descriptor, so no path longer
        // than one component is passed; a full path 3000 levels deep would exceed the system's
        // path length limit.
        int fd = open(deep.c_str(), O_RDONLY | O_DIRECTORY);
        for (int level = 0; level <= kDepth && fd >= 0; ++level) {
            const int file = openat(fd, "z", O_CREAT | O_WRONLY, 0644);
            if (file < 0 || close(file) != 0) return false;
            for (int i = 0; level == 1 && i < kReadOnly; ++i) {
                const std::string name = "r" + std::to_string(i);
                // Mode 0444 at creation gives a read-only file, while this first O_WRONLY open of
                // a new file still succeeds.
                const int r = openat(fd, name.c_str(), O_CREAT | O_WRONLY, 0444);
                if (r < 0 || close(r) != 0) return false;
            }
            if (level == kDepth) break;
            if (mkdirat(fd, "d", 0755) != 0) return false;
            const int next = openat(fd, "d", O_RDONLY | O_DIRECTORY);
            // The parent's descriptor is closed before moving down, so building the chain holds at
            // most two open.
            close(fd);
            fd = next;
        }
        // fd is negative here if opening a level failed, which also ended the loop early.
        if (fd < 0 || close(fd) != 0) return false;
        // Set only after the chain is built; 64 descriptors are far fewer than the 3001 levels, so
        // the engine cannot keep one open per level.
        const struct rlimit lim = {64, 64};
        if (setrlimit(RLIMIT_NOFILE, &lim) != 0) return false;

        std::vector<Failure> failures;
        TreeDelete kept(recording(failures));
        // All 3001 z files go, but deep/d keeps its read-only files and deep keeps deep/d, so 3001
        // - 2 = 2999 directories go, which is kDepth - 1.
        const bool first = !kept.remove_tree(deep) && kept.counts().files == kDepth + 1 &&
                           kept.counts().directories == kDepth - 1;
        int read_only = 0;
        for (const Failure& f : failures)
            read_only += f.kind == DeleteFailure::File && f.error == EACCES;
        // Ten failures: the eight read-only files with EACCES, then deep/d, and last deep itself.
        const bool reported = failures.size() == kReadOnly + 2 && read_only == kReadOnly &&
                              failures.back().path == deep;
        if (!first || !reported)
            std::fprintf(stderr, "kept: %zu failures, %llu files, %llu directories\n",
                         failures.size(), static_cast<unsigned long long>(kept.counts().files),
                         static_cast<unsigned long long>(kept.counts().directories));

        std::vector<Failure> none;
        TreeDelete all(recording(none, true));
        // The second session finds only what was left: eight files and the two directories deep/d
        // and deep.
        const bool gone = all.remove_tree(deep) && !present(deep) && none.empty() &&
                          all.counts().files == kReadOnly && all.counts().directories == 2;
        return first && reported && gone;
    }));
}

// ---- The commands on the screen ------------------------------------------------------

struct DeleteScreen : ::testing::Test {
    test::UiScreen ui;
    test::TempDir tmp;
    std::vector<std::string> seen;  // the screen each time the program waited for a key

    DeleteScreen() {
        resetSetup();
        resetErrorBoxForTests();
        // The dry handler fires when the program waits for a key with none queued, and such a wait
        // gets Esc; keys queued with ui.keys answer without adding to seen.
        ui.console.set_dry_handler([this] { seen.push_back(ui.console.screen_text()); });
    }
    // Setup is reset on both ends so preferences set by one test never reach another.
    ~DeleteScreen() override { resetSetup(); }

    // Writes 1 or 0 into the setup's preference array at the enum's position.
    static void set(Pref p, bool on) { setup().preferences[static_cast<int>(p)] = on ? 1 : 0; }

    static std::size_t index_of(const Panel& p, const std::string& name) {
        for (std::size_t i = 0; i < p.entries.size(); ++i)
            if (p.entries[i].name() == name) return i;
        // A missing name records a failure and yields 0, so the test goes on with an index inside
        // the entries.
        ADD_FAILURE() << name << " not listed";
        return 0;
    }
    bool saw(std::size_t i, const std::string& text) const {
        // A missing screen gives false rather than reading past the end of seen.
        return i < seen.size() && seen[i].find(text) != std::string::npos;
    }
};

TEST_F(DeleteScreen, FileAsksThenLeavesTheListAndTheCursorMovesOn) {
    const std::string dir = tmp / "d";
    for (const char* n : {"a", "b", "c"}) tmp.write(std::string("d/") + n, n);
    set(Pref::ConfirmDelete, true);
    Panel p = test::read_panel(dir);

    // Esc on the question keeps the file.
    EXPECT_FALSE(delete_entry(p, index_of(p, "b")).changed);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(saw(0, " Delete ' b ' ? ")) << seen[0];
    EXPECT_TRUE(present(dir + "/b"));

    // "y" is queued first, so the question is answered without a dry wait and seen stays at one.
    ui.keys("y");
    const DeleteResult r = delete_entry(p, index_of(p, "b"));
    EXPECT_TRUE(r.changed);
    EXPECT_FALSE(r.emptied);
    EXPECT_FALSE(present(dir + "/b"));
    EXPECT_EQ(test::entry_names(p), (std::vector<std::string>{"..", "a", "c"}));
    EXPECT_EQ(p.cursor_index, 2);  // "c" took the place of "b"
    EXPECT_EQ(p.entry_count, 3);

    // Without the preference there is no question; the last entry hands the cursor back.
    set(Pref::ConfirmDelete, false);
    p.cursor_index = 2;
    EXPECT_TRUE(delete_entry(p, 2).changed);
    EXPECT_EQ(test::entry_names(p), (std::vector<std::string>{"..", "a"}));
    EXPECT_EQ(p.cursor_index, 1);
    // emptied is set once only ".." is left, which deleting "a" at index 1 brings about.
    EXPECT_TRUE(delete_entry(p, 1).emptied);
    EXPECT_TRUE(names_in(dir).empty());
    // With the preference off nothing was waited on, so seen still holds only the first Esc
    // screen.
    EXPECT_EQ(seen.size(), 1u);
}

TEST_F(DeleteScreen, LinkToADirectoryGetsTheFileQuestionAndOnlyTheLinkGoes) {
    tmp.write("outside/keep", "k");
    stdfs::create_directories(tmp / "d");
    make_link(tmp / "outside", tmp / "d/link");
    set(Pref::ConfirmDelete, true);
    Panel p = test::read_panel(tmp / "d");
    const std::size_t i = index_of(p, "link");
    // Listed as a directory, yet the delete treats it as a file: one question, and only the link
    // removed.
    ASSERT_TRUE(p.entries[i].is_directory());  // listed as what it points to

    ui.keys("y");
    EXPECT_TRUE(delete_entry(p, i).changed);
    EXPECT_TRUE(seen.empty());  // one question, answered
    EXPECT_FALSE(present(tmp / "d/link"));
    EXPECT_EQ(test::read_file(tmp / "outside/keep"), "k");
}

TEST_F(DeleteScreen, DirectoryAsksTwiceThenReports) {
    tmp.write("d/tree/.hidden", "h");
    tmp.write("d/tree/sub/.x", "x");
    tmp.write("d/tree/sub/y", "y");
    set(Pref::ConfirmDeleteSubdirectories, true);
    Panel p = test::read_panel(tmp / "d");
    const std::size_t i = index_of(p, "tree");

    EXPECT_FALSE(delete_entry(p, i).changed);  // Esc on the first question
    ui.keys("y");
    EXPECT_FALSE(delete_entry(p, i).changed);  // Esc on the second
    EXPECT_TRUE(present(tmp / "d/tree/sub/y"));
    // Both questions are answered; the summary then waits with no key left and becomes seen[2].
    ui.keys("y y");
    const DeleteResult r = delete_entry(p, i);  // the summary waits for a key

    ASSERT_EQ(seen.size(), 3u);
    EXPECT_TRUE(saw(0, " Delete all directories below ")) << seen[0];
    EXPECT_TRUE(saw(0, "'" + tmp / "d/tree" + "' ? ")) << seen[0];
    EXPECT_TRUE(saw(1, " ATTENTION, ALL FILES AND DIRECTORIES BELOW ")) << seen[1];
    EXPECT_TRUE(saw(1, " WILL BE DELETED !")) << seen[1];
    // Files .hidden, .x and y; directories sub and tree, the named one counted.
    EXPECT_TRUE(saw(2, "3 Files and 2 Directories deleted !")) << seen[2];
    EXPECT_TRUE(r.changed);
    EXPECT_TRUE(r.emptied);
    EXPECT_FALSE(present(tmp / "d/tree"));
    EXPECT_EQ(test::entry_names(p), (std::vector<std::string>{".."}));
}

TEST_F(DeleteScreen, GroupWithoutConfirmationDeletesEverySelectedEntry) {
    for (const char* n : {"a", "b", "c", "d"}) tmp.write(std::string("d/") + n, n);
    tmp.write("d/e/.inner/f", "f");
    set(Pref::ConfirmDeleteMultiple, true);
    Panel p = test::read_panel(tmp / "d");
    // a, c and the directory e are marked; recount brings selected_count in line with the marks.
    for (const char* n : {"a", "c", "e"}) p.entries[index_of(p, n)].marks |= kMarkSelected;
    recount(p);
    p.cursor_index = static_cast<int>(index_of(p, "a"));

    EXPECT_FALSE(group_delete(p).changed);  // Esc on " Delete ' all selected Files ' ? "
    ui.keys("y");
    EXPECT_FALSE(group_delete(p).changed);  // Esc on " With confirmation ? "
    EXPECT_EQ(names_in(tmp / "d").size(), 5u);
    // "y" answers the delete question and "n" the confirmation question, so every marked entry
    // goes, e with its hidden contents, with no dry wait after the two answers.
    ui.keys("y n");
    const DeleteResult r = group_delete(p);

    ASSERT_EQ(seen.size(), 2u);
    EXPECT_TRUE(saw(0, " Delete ' all selected Files ' ? ")) << seen[0];
    EXPECT_TRUE(saw(1, " With confirmation ? ")) << seen[1];
    EXPECT_TRUE(r.changed);
    EXPECT_EQ(names_in(tmp / "d"), (std::vector<std::string>{"b", "d"}));
    EXPECT_EQ(test::entry_names(p), (std::vector<std::string>{"..", "b", "d"}));
    // Deleted entries take their marks with them, so nothing stays selected.
    EXPECT_EQ(p.selected_count, 0);
    EXPECT_EQ(p.entry_count, 3);
    // The cursor was on a, which is gone, and lands on b.
    EXPECT_EQ(p.entries[static_cast<std::size_t>(p.cursor_index)].name(), "b");
}

TEST_F(DeleteScreen, GroupWithConfirmationAsksBeforeEachEntryAndNoStops) {
    for (const char* n : {"a", "b", "c"}) tmp.write(std::string("d/") + n, n);
    Panel p = test::read_panel(tmp / "d");
    for (const char* n : {"a", "b", "c"}) p.entries[index_of(p, n)].marks |= kMarkSelected;
    recount(p);

    ui.keys("y y");  // with confirmation; continue with "a"; Esc at "b"
    EXPECT_TRUE(group_delete(p).changed);
    ASSERT_EQ(seen.size(), 1u);
    // The only dry wait is at b: the continue question names the next entry.
    EXPECT_TRUE(saw(0, " Continue ? ")) << seen[0];
    EXPECT_TRUE(saw(0, "Delete b")) << seen[0];
    EXPECT_EQ(names_in(tmp / "d"), (std::vector<std::string>{"b", "c"}));
    EXPECT_EQ(test::entry_names(p), (std::vector<std::string>{"..", "b", "c"}));
    // b and c keep their marks after the stop.
    EXPECT_EQ(p.selected_count, 2);
    EXPECT_EQ(p.cursor_index, 0);
}

TEST_F(DeleteScreen, EscapeDuringATreeDeleteAsksAndNoGoesOn) {
    for (int i = 0; i < 5; ++i) tmp.write("tree/f" + std::to_string(i), "x");
    ui.keys("ESC");  // typed while the delete runs; the question then gets Esc: No
    // With false as the second argument no summary follows, so seen holds only the break-in
    // question.
    EXPECT_TRUE(delete_tree(tmp / "tree", false));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(saw(0, " Cancel operation ? ")) << seen[0];
    EXPECT_FALSE(present(tmp / "tree"));
}

TEST_F(DeleteScreen, EscapeAnsweredYesStopsTheTreeDelete) {
    for (int i = 0; i < 5; ++i) tmp.write("tree/f" + std::to_string(i), "x");
    ui.keys("ESC y");
    EXPECT_FALSE(delete_tree(tmp / "tree", true));
    ASSERT_EQ(seen.size(), 1u);
    // The summary still comes after a cancel, here with nothing counted, since the break-in was
    // taken before the first file went.
    EXPECT_TRUE(saw(0, "0 Files and 0 Directories deleted !")) << seen[0];
    EXPECT_EQ(names_in(tmp / "tree").size(), 5u);
}

// While the program shuts down (SIGTERM) a tree delete stops without the break-in
// question and without the summary.
TEST_F(DeleteScreen, ShutdownStopsTheTreeDeleteWithoutQuestions) {
    for (int i = 0; i < 5; ++i) tmp.write("tree/f" + std::to_string(i), "x");
    signals::install();
    // The handler's flag is set before the delete starts.
    raise(SIGTERM);
    const bool gone = delete_tree(tmp / "tree", true);
    signals::reset_flags_for_tests();
    EXPECT_FALSE(gone);
    // The streamed message, and with it seen[0], is only evaluated when the expectation fails,
    // that is when seen has an entry.
    EXPECT_TRUE(seen.empty()) << seen[0];
    EXPECT_EQ(names_in(tmp / "tree").size(), 5u);
}

TEST_F(DeleteScreen, FailuresAreReportedByName) {
    const std::string work = child_workspace(tmp);
    // The child has a screen of its own; its verdict comes back as the exit code.
    EXPECT_TRUE(test::run_unprivileged([&] {
        const std::string ro = work + "/ro";
        const int fd = open(ro.c_str(), O_CREAT | O_WRONLY, 0444);
        if (fd < 0 || close(fd) != 0) return false;
        std::vector<std::string> shown;
        // The child sets a handler on its own screen, so what it sees is collected and judged
        // inside the child.
        ui.console.set_dry_handler([&] { shown.push_back(ui.console.screen_text()); });
        Panel p = test::read_panel(work);
        const bool kept = !delete_entry(p, index_of(p, "ro")).changed && present(ro);
        // The single dry wait is the error box, which names the file as listed in the panel, not
        // by its full path.
        return kept && shown.size() == 1 &&
               shown[0].find("Error : File ro not deleted") != std::string::npos;
    }));
}

}  // namespace
}  // namespace vx
