// Renaming: the engine never replaces a name and renames links themselves; the rename
// command's input, error message and list update on the headless screen.
#include "fileops/rename.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../ui/ui_test_support.h"
#include "config/setup_file.h"
#include "fileops/rename_dialog.h"
#include "panels/directory_reader.h"
#include "test_support.h"
#include "ui/message_box.h"

namespace vx {
namespace {

namespace stdfs = std::filesystem;

// lstat describes a symbolic link itself rather than its target, so the inodes compared below
// belong to the names being renamed onto.
struct stat lstat_of(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return st;
}

// Every target kind refuses: a file, an empty and a full directory, a link and a path inside a
// directory; plain rename(2) would replace a file with a file and an empty directory with a
// directory.
TEST(RenameEngine, AnExistingNameIsNeverReplaced) {
    test::TempDir tmp;
    tmp.write("file", "source");
    tmp.write("other", "target");
    tmp.write("dir/inside", "i");
    tmp.write("full/inside", "f");
    stdfs::create_directory(tmp / "empty");
    ASSERT_EQ(symlink("other", (tmp / "link").c_str()), 0);

    struct Case {
        const char* from;
        const char* to;
    };
    const Case cases[] = {
        {"file", "other"}, {"file", "dir"},  {"dir", "other"}, {"dir", "empty"},
        {"dir", "full"},   {"link", "file"}, {"file", "link"}, {"file", "dir/inside"},
    };
    for (const Case& c : cases) {
        const struct stat before = lstat_of(tmp / c.to);
        EXPECT_EQ(rename_no_replace(tmp / c.from, tmp / c.to).error, EEXIST) << c.from << c.to;
        const struct stat after = lstat_of(tmp / c.to);
        // The same inode before and after shows the target was neither replaced nor re-created.
        EXPECT_EQ(before.st_ino, after.st_ino) << c.to;
        // symlink_status checks the source name itself, so the link case does not depend on the
        // link's target.
        EXPECT_TRUE(stdfs::exists(stdfs::symlink_status(tmp / c.from))) << c.from;
    }
    EXPECT_EQ(test::read_file(tmp / "file"), "source");
    EXPECT_EQ(test::read_file(tmp / "other"), "target");
    EXPECT_EQ(test::read_file(tmp / "dir/inside"), "i");
}

// The link points at a directory by absolute path; renaming moves only the link entry, leaving the
// directory's inode and content as they were.
TEST(RenameEngine, ALinkIsRenamedItself) {
    test::TempDir tmp;
    tmp.write("outside/keep", "k");
    ASSERT_EQ(symlink((tmp / "outside").c_str(), (tmp / "link").c_str()), 0);
    const ino_t target_inode = lstat_of(tmp / "outside").st_ino;

    ASSERT_TRUE(rename_no_replace(tmp / "link", tmp / "renamed").ok());
    EXPECT_FALSE(stdfs::exists(stdfs::symlink_status(tmp / "link")));
    EXPECT_TRUE(stdfs::is_symlink(tmp / "renamed"));
    EXPECT_EQ(stdfs::read_symlink(tmp / "renamed"), tmp / "outside");
    EXPECT_EQ(lstat_of(tmp / "outside").st_ino, target_inode);
    EXPECT_EQ(test::read_file(tmp / "outside/keep"), "k");
}

TEST(RenameEngine, TypedNamesAndPaths) {
    test::TempDir tmp;
    const std::string dir = tmp / "d";
    tmp.write("d/a", "a");
    tmp.write("d/sub/.keep", "");

    // rename_in_directory takes the new name as typed, spaces included, and reports whether the
    // entry stayed in dir.
    RenameOutcome r = rename_in_directory(dir, "a", "b c");
    EXPECT_TRUE(r.status.ok());
    EXPECT_TRUE(r.same_directory);
    EXPECT_EQ(r.new_name, "b c");
    EXPECT_EQ(test::read_file(dir + "/b c"), "a");

    // A path moves the entry, inside the file system; a name is never a pattern.
    r = rename_in_directory(dir, "b c", "sub/*?");
    EXPECT_TRUE(r.status.ok());
    EXPECT_FALSE(r.same_directory);
    EXPECT_EQ(r.target, dir + "/sub/*?");
    EXPECT_EQ(test::read_file(dir + "/sub/*?"), "a");

    // An empty name is refused with EINVAL, while ./sub resolves to the entry itself and succeeds
    // without changing anything.
    r = rename_in_directory(dir, "sub", "");
    EXPECT_EQ(r.status.error, EINVAL);
    r = rename_in_directory(dir, "sub", "./sub");  // the same name: nothing to do
    EXPECT_TRUE(r.status.ok());
    EXPECT_TRUE(stdfs::is_directory(dir + "/sub"));
}

struct RenameScreen : ::testing::Test {
    test::UiScreen ui;
    test::TempDir tmp;
    std::vector<std::string> seen;

    RenameScreen() {
        resetSetup();
        resetErrorBoxForTests();
        // Each time the queued keys run out the whole screen is kept, so a test can check what the
        // dialog showed while waiting.
        ui.console.set_dry_handler([this] { seen.push_back(ui.console.screen_text()); });
    }

};

TEST_F(RenameScreen, PromptThenRenameInPlaceWithoutResorting) {
    tmp.write("d/b", "b");
    tmp.write("d/m", "m");
    Panel p = test::read_panel(tmp / "d");
    ASSERT_EQ(test::entry_names(p), (std::vector<std::string>{"..", "b", "m"}));

    EXPECT_FALSE(rename_entry(p, 1));  // Esc in the input
    // One snapshot: the dialog waited once, showing the old name both in the heading and as the
    // proposed new name.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_NE(seen[0].find(" Rename File : b            "), std::string::npos) << seen[0];
    EXPECT_NE(seen[0].find(" New Name    : b"), std::string::npos) << seen[0];

    ui.keys("z Enter");  // the first letter typed replaces the proposed name
    EXPECT_TRUE(rename_entry(p, 1));
    // z keeps index 1, before m, so the list was updated in place and not sorted again.
    EXPECT_EQ(test::entry_names(p), (std::vector<std::string>{"..", "z", "m"}));
    EXPECT_EQ(test::read_file(tmp / "d/z"), "b");
    EXPECT_FALSE(stdfs::exists(tmp / "d/b"));
}

TEST_F(RenameScreen, OntoAnExistingNameShowsTheErrorAndChangesNothing) {
    tmp.write("d/a", "first");
    tmp.write("d/b", "second");
    Panel p = test::read_panel(tmp / "d");

    // b replaces the proposed a; the rename meets the existing b, and the error box is the only
    // wait.
    ui.keys("b Enter");
    EXPECT_FALSE(rename_entry(p, 1));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_NE(seen[0].find("Rename Error  a -> b"), std::string::npos) << seen[0];
    EXPECT_EQ(test::read_file(tmp / "d/a"), "first");
    EXPECT_EQ(test::read_file(tmp / "d/b"), "second");
    EXPECT_EQ(test::entry_names(p), (std::vector<std::string>{"..", "a", "b"}));
}

TEST_F(RenameScreen, MovedIntoASubdirectoryTheEntryLeavesTheList) {
    tmp.write("d/sub/.keep", "");
    tmp.write("d/x", "x");
    Panel p = test::read_panel(tmp / "d");
    ASSERT_EQ(test::entry_names(p), (std::vector<std::string>{"..", "sub", "x"}));
    // The cursor is on x, the entry that is about to leave the list.
    p.cursor_index = 2;

    ui.keys("s u b / y Enter");
    EXPECT_TRUE(rename_entry(p, 2));
    EXPECT_EQ(test::entry_names(p), (std::vector<std::string>{"..", "sub"}));
    // With x gone the cursor moves to index 1, the last remaining entry.
    EXPECT_EQ(p.cursor_index, 1);
    EXPECT_EQ(test::read_file(tmp / "d/sub/y"), "x");
}

}  // namespace
}  // namespace vx
