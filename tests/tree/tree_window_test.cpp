// The tree window on a headless screen over a real directory tree.
#include "tree/tree_window.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "../ui/ui_test_support.h"
#include "fileops/delete_dialogs.h"
#include "platform/file_services.h"
#include "test_support.h"
#include "tree/tree_cache.h"
#include "ui/colors.h"

namespace vx {
namespace {

// Lists the nodes after the root as "level name", in chain order.
std::vector<std::string> outline(const TreeNode& root) {
    std::vector<std::string> out;
    for (const TreeNode* n = root.next.get(); n; n = n->next.get()) {
        out.push_back(std::to_string(n->level) + " " + n->name);
    }
    return out;
}

// The drive holds docs/old, src/lib, srv and tmp; the window is 40 x 15 at column 0, row 1.
struct TreeWindowTest : ::testing::Test {
    // cwd is taken when the fixture is built. Picking a directory changes the process's current
    // directory, and the destructor goes back to it.
    test::UiScreen ui;
    test::TempDir drive;
    test::TempDir cache;
    TreeOptions opts;
    TreeWindowEnv env;
    TreeNode root;
    WindowSlot slot;
    std::vector<std::string> deleted;
    std::string cwd = fs::current_directory().value;

    // drive_root maps every path to this drive. delete_subtrees only records the directory it was
    // given, unless a test replaces it.
    TreeWindowTest() {
        for (const char* d : {"docs/old", "src/lib", "srv", "tmp"}) {
            fs::make_directories(drive / d);
        }
        opts.cache_dir = cache.path();
        env.options = &opts;
        env.drive_root = [this](const std::string&) { return drive.path(); };
        env.delete_subtrees = [this](const std::string& dir) {
            deleted.push_back(dir);
            return true;
        };
    }
    ~TreeWindowTest() override { (void)::chdir(cwd.c_str()); }

    // Every call shares the same slot and root, so a tree read by one open is still in root for
    // the next, unless a test frees it.
    TreeResult open(TreeMode mode, const std::string& start = {}) {
        return open_tree_window(start.empty() ? drive.path() : start, mode, Rect{0, 1, 40, 15},
                                slot, root, env);
    }
    std::string cache_file() const { return tree_cache_file(cache.path(), drive.path()); }
};

// In draw_once mode the window draws and returns Esc with no path. The name of the cursor's node,
// src at column 5, and the blank after it at column 8 take the SelectFiles colour. Its prefix,
// ending at column 4, and lib's name at column 7 on the next row keep the Tree colour.
TEST_F(TreeWindowTest, DrawsOneDirectoryPerRowWithTheCursorHighlighted) {
    const TreeResult r = open(TreeMode::draw_once, drive / "src");
    EXPECT_EQ(r.key, keys::Esc);
    EXPECT_FALSE(r.path);
    // The cursor sits on row 2, so the rows start one node before it.
    EXPECT_EQ(ui.text(1, 2, 8), "  │ └─ol");
    EXPECT_EQ(ui.text(1, 3, 7), "  ├─src");
    EXPECT_EQ(ui.text(1, 4, 9), "  │ └─lib");
    EXPECT_EQ(ui.text(1, 6, 7), "  └─tmp");
    EXPECT_EQ(ui.text(1, 7, 10), std::string(10, ' '));
    EXPECT_EQ(ui.attr(5, 3), colour(ColorRole::SelectFiles));
    EXPECT_EQ(ui.attr(8, 3), colour(ColorRole::SelectFiles));  // the blank after the name
    EXPECT_EQ(ui.attr(4, 3), colour(ColorRole::Tree));         // the prefix is not highlighted
    EXPECT_EQ(ui.attr(7, 4), colour(ColorRole::Tree));
}

// Each case queues keys and then picks. Enter returns the cursor's path, changes the current
// directory to it and closes the window. Left goes from old to its parent docs. Ctrl+PgDn from
// docs and Ctrl+PgUp from tmp go to the next or previous node of the same level.
TEST_F(TreeWindowTest, MovingKeysPickTheirDirectory) {
    struct Case {
        const char* keys;
        const char* picked;
    };
    const Case cases[] = {
        {"Enter", ""},
        {"Down Down Enter", "/docs/old"},
        {"End Enter", "/tmp"},
        {"End Home Enter", ""},
        {"Down Down Left Enter", "/docs"},
        {"Down CTRL_PgDn Enter", "/src"},
        {"End CTRL_PgUp Enter", "/srv"},
        {"PgDn Enter", "/tmp"},
        {"End Up Up Enter", "/src/lib"},
        {"WheelDown WheelDown WheelUp Enter", "/docs"},
        {"s r x v Enter", "/srv"},  // "x" matches nothing and is dropped
        {"s F4 Enter", "/srv"},     // F4 searches from the node after the cursor,
        {"s F4 F4 Enter", "/src"},  // then from the root
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        ui.keys(c.keys);
        const TreeResult r = open(TreeMode::pick);
        EXPECT_EQ(r.key, keys::Enter);
        EXPECT_EQ(r.path.value_or("none"), drive.path() + c.picked);
        EXPECT_EQ(fs::current_directory().value, drive.path() + c.picked);
        EXPECT_FALSE(slot);
    }
}

// Builds an SGR mouse press ("M") and release ("m") of button 0. The escape sequence counts from
// 1, so both coordinates are raised by one.
std::string sgr_click(int x, int y) {  // 0-based cell
    const std::string at = std::to_string(x + 1) + ";" + std::to_string(y + 1);
    return "\x1b[<0;" + at + "M\x1b[<0;" + at + "m";
}

// A single click only moves the cursor, so Enter is still needed. Two clicks on the same cell
// choose without Enter. A click below the last row leaves the cursor on the root.
TEST_F(TreeWindowTest, ClickMovesTheCursorAndDoubleClickChooses) {
    ui.console.push_bytes(sgr_click(6, 5));  // the row of src
    ui.keys("Enter");
    EXPECT_EQ(open(TreeMode::pick).path.value_or("none"), drive / "src");

    ui.console.push_bytes(sgr_click(3, 4) + sgr_click(3, 4));  // the row of old, twice
    EXPECT_EQ(open(TreeMode::pick).path.value_or("none"), drive / "docs/old");

    ui.console.push_bytes(sgr_click(3, 12));  // below the last row: nothing there
    ui.keys("Enter");
    EXPECT_EQ(open(TreeMode::pick).path.value_or("none"), drive.path());
}

// Down puts the cursor on docs, F2 makes "new" below it, and the second Enter picks the new node.
// The new node lies under docs before old, and the cache holds the same order.
TEST_F(TreeWindowTest, F2MakesTheDirectoryInsertsItsNodeAndRewritesTheCache) {
    ui.keys("Down F2 n e w Enter Enter");
    const TreeResult r = open(TreeMode::pick);
    EXPECT_EQ(r.path.value_or("none"), drive / "docs/new");
    EXPECT_TRUE(fs::exists(drive / "docs/new"));
    const std::vector<std::string> tree{"1 docs", "2 new", "2 old", "1 src",
                                        "2 lib",  "1 srv", "1 tmp"};
    EXPECT_EQ(outline(root), tree);
    TreeNode cached;
    ASSERT_TRUE(read_tree_file(cache_file(), cached));
    EXPECT_EQ(outline(cached), tree);
}

// The export goes to _vx_.tre in the current directory, here the cache directory, using the same
// line-drawing prefixes as the window.
TEST_F(TreeWindowTest, AltYExportsTheTreeAsTextInTheCurrentDirectory) {
    ASSERT_EQ(::chdir(cache.path().c_str()), 0);
    ui.keys("ALT_Y Enter ESC");
    open(TreeMode::view, drive.path());
    EXPECT_EQ(
        test::read_file(cache / "_vx_.tre"),
        "──" + drive.path() + "\n  ├─docs\n  │ └─old\n  ├─src\n  │ └─lib\n  ├─srv\n  └─tmp\n");
}

// Each case starts with no tree in memory and no cache, so the window rescans. After deleting,
// docs stays as a node while its children leave the tree, which makes src the second entry in the
// cache.
TEST_F(TreeWindowTest, DelNeedsTwoYesAnswers) {
    struct Case {
        const char* keys;
        bool deletes;
    };
    for (const Case& c : {Case{"Down Del y y ESC", true}, Case{"Down Del y n ESC", false},
                          Case{"Down Del n ESC", false}}) {
        SCOPED_TRACE(c.keys);
        deleted.clear();
        free_tree(root);
        ::unlink(cache_file().c_str());
        ui.keys(c.keys);
        open(TreeMode::pick);
        EXPECT_EQ(deleted, c.deletes ? std::vector<std::string>{drive / "docs"}
                                     : std::vector<std::string>{});
        TreeNode cached;
        ASSERT_TRUE(read_tree_file(cache_file(), cached));
        EXPECT_EQ(outline(cached).at(1), c.deletes ? "1 src" : "2 old");
    }
}

// With the program's subtree delete behind Del: the directories below go from the disk
// and from the tree; a link inside goes as a link, the directory it points to stays.
TEST_F(TreeWindowTest, DelRemovesTheSubtreesFromDiskAndTree) {
    test::TempDir outside;
    fs::make_directories(outside / "kept");
    ASSERT_EQ(::symlink(outside.path().c_str(), (drive / "docs/old/link").c_str()), 0);
    drive.write("docs/file.txt", "stays\n");
    // This hook deletes for real, so the disk itself is checked afterwards.
    env.delete_subtrees = [](const std::string& dir) {
        delete_subtrees(dir);
        return true;
    };
    // The last key answers the summary "… Directories deleted !".
    ui.keys("Down Del y y Space ESC");
    open(TreeMode::pick);
    EXPECT_FALSE(fs::exists(drive / "docs/old"));
    EXPECT_TRUE(fs::exists(drive / "docs/file.txt"));
    EXPECT_TRUE(fs::exists(outside / "kept"));
    EXPECT_EQ(outline(root).at(0), "1 docs");
    EXPECT_EQ(outline(root).at(1), "1 src");
}

// The delete's summary waits for a key over the tree, which already lacks what it deleted.
TEST_F(TreeWindowTest, DelRedrawsTheTreeBeforeTheSummary) {
    // The dry handler runs when the queued keys run out, which first happens when the summary
    // waits for its key. That screen is kept for the checks.
    env.delete_subtrees = [](const std::string& dir) {
        delete_subtrees(dir);
        return true;
    };
    std::string shown;  // the screen when the summary waited for its key
    ui.console.set_dry_handler([&] {
        if (shown.empty()) shown = ui.console.screen_text();
    });
    ui.keys("Down Del y y");
    open(TreeMode::pick);
    EXPECT_NE(shown.find("Directories deleted"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("─old"), std::string::npos) << shown;
    EXPECT_NE(shown.find("├─src"), std::string::npos) << shown;
}

// "-" on src drops lib from the tree. In the second open, "+" on src reads lib back, and "+" on
// lib reads deep but not deeper.
TEST_F(TreeWindowTest, PlusReadsOneLevelAndMinusCollapses) {
    fs::make_directories(drive / "src/lib/deep/deeper");
    ui.keys("Down Down Down - ESC");  // src: collapse
    open(TreeMode::pick);
    EXPECT_EQ(outline(root),
              (std::vector<std::string>{"1 docs", "2 old", "1 src", "1 srv", "1 tmp"}));
    ui.keys("Down Down Down + Down + ESC");  // src, then lib: one level each
    open(TreeMode::pick);
    EXPECT_EQ(outline(root), (std::vector<std::string>{"1 docs", "2 old", "1 src", "2 lib",
                                                       "3 deep", "1 srv", "1 tmp"}));
}

// The tree is read before src/lib/new exists. Opening at that unknown path refreshes lib, its
// nearest node, deeply enough that new/inner is found. The start path is returned even though Esc
// ended the view.
TEST_F(TreeWindowTest, UnknownStartDirectoryRefreshesTheNearestNode) {
    load_tree(root, drive.path(), TreeLoad::rescan, opts);
    fs::make_directories(drive / "src/lib/new/inner");
    ui.keys("ESC");
    const TreeResult r = open(TreeMode::view, drive / "src/lib/new");
    EXPECT_EQ(r.key, keys::Esc);
    EXPECT_EQ(r.path.value_or("none"), drive / "src/lib/new");
    EXPECT_NE(find_node_by_path(drive / "src/lib/new/inner", &root), nullptr);
}

// In beside_list mode, keys the tree does not handle end the call and leave the window open. The
// current directory follows the cursor before returning, except with Tab.
TEST_F(TreeWindowTest, BesideTheListKeysGoBackToTheLoop) {
    struct Case {
        const char* keys;
        KeyCode key;
        const char* dir;  // the current directory afterwards, below the drive
    };
    const Case cases[] = {
        {"Down", keys::F(3), "/docs"},              // nothing more waiting: read the list
        {"Down Down F5", keys::F(5), "/docs/old"},  // not a tree key: handed back
        {"Down Tab", keys::Tab, ""},                // Tab leaves the current directory alone
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        ASSERT_EQ(::chdir(drive.path().c_str()), 0);
        ui.keys(c.keys);
        const TreeResult r = open(TreeMode::beside_list);
        EXPECT_EQ(r.key, c.key);
        EXPECT_EQ(fs::current_directory().value, drive.path() + c.dir);
        EXPECT_TRUE(slot);
    }
}

// change_drive receives the drive number: Ctrl+C asks for 3 and Ctrl+D for 4. Drive 3 is not
// ready, so the tree stays on the current drive. Drive 4 changes into `other`, and drive_root then
// maps it to other's tree.
TEST_F(TreeWindowTest, CtrlLetterLoadsTheTreeOfThatDrive) {
    test::TempDir other;
    fs::make_directories(other / "only");
    env.drive_root = [&](const std::string& dir) {
        return dir.rfind(other.path(), 0) == 0 ? other.path() : drive.path();
    };
    std::vector<int> asked;
    env.change_drive = [&](int n) {
        asked.push_back(n);
        return n == 4 && ::chdir(other.path().c_str()) == 0;  // D: is ready, C: is not
    };
    ui.keys("CTRL_C Down Enter");
    EXPECT_EQ(open(TreeMode::pick).path.value_or("none"), drive / "docs");
    ui.keys("CTRL_D Down Enter");
    EXPECT_EQ(open(TreeMode::pick).path.value_or("none"), other / "only");
    ui.keys("CTRL_I CTRL_J Enter");  // Ctrl+Tab and Ctrl+J are no drive keys
    open(TreeMode::pick);
    EXPECT_EQ(asked, (std::vector<int>{3, 4}));
}

// Row 23 holds the key bar of the chosen layout. Row 24 holds the search text "sr", padded to 24
// columns, followed by the path of the cursor's node, src.
TEST_F(TreeWindowTest, KeyBarShowsTheKeysTheSearchTextAndTheCursorPath) {
    struct Case {
        TreeKeyLayout layout;
        const char* keys_row;
    };
    for (const Case& c :
         {Case{TreeKeyLayout::vormix, "CTRL_A-Z  a-z  F2=Make F3=Read F4=Search"},
          Case{TreeKeyLayout::commander, " 1Help   2       3Read  4Search5Expand"}}) {
        env.layout = c.layout;
        ui.keys("s r");
        open(TreeMode::beside_list);
        EXPECT_EQ(ui.row(23).substr(0, std::string(c.keys_row).size()), c.keys_row);
        const std::string search = "Search: sr" + std::string(14, ' ') + (drive / "src");
        EXPECT_EQ(ui.row(24).substr(0, search.size()), search);
    }
}

// In the commander layout, keys map to tree keys, and only F3 and Ctrl+J set `ends`. `ends` starts
// true, so the false results show that the call clears it. The vormix layout returns every key
// unchanged and always clears `ends`.
TEST(TreeKeyTranslation, CommanderKeysBecomeTreeKeys) {
    struct Case {
        KeyCode key;
        KeyCode commander;
        bool ends;
    };
    const Case cases[] = {
        {keys::F(5), KeyCode('+'), false},        {keys::F(6), KeyCode('-'), false},
        {keys::F(7), keys::F(2), false},          {keys::F(8), keys::Del, false},
        {keys::Ctrl('r'), keys::F(3), false},     {keys::AltF(1), KeyCode(','), false},
        {keys::GrayPlus, KeyCode(0x0451), false}, {keys::Enter, keys::Enter, false},
        {keys::F(3), keys::F(3), true},           {keys::CtrlJ, keys::CtrlJ, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key.name());
        bool ends = true;
        EXPECT_EQ(translate_tree_key(c.key, ends, TreeKeyLayout::commander), c.commander);
        EXPECT_EQ(ends, c.ends);
        EXPECT_EQ(translate_tree_key(c.key, ends, TreeKeyLayout::vormix), c.key);
        EXPECT_FALSE(ends);
    }
}

}  // namespace
}  // namespace vx
