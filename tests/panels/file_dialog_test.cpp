// The file selection dialog on a headless 80x25 screen over a temporary directory:
// entering directories, the parent and root keys, the typed name after Tab, the mask,
// clicks and the list fed by a callback.
#include "panels/file_dialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../ui/ui_test_support.h"
#include "platform/file_services.h"
#include "test_support.h"

namespace vx {
namespace {

std::string sgrRightClick(int x, int y) {  // 0-based cell
    const std::string at = std::to_string(x + 1) + ";" + std::to_string(y + 1);
    return "\x1b[<2;" + at + "M";
}

struct FileDialogTest : ::testing::Test {
    test::UiScreen ui;
    test::TempDir tmp;
    std::string home = fs::current_directory().value;
    std::string pathLine;           // the path line when the keys ran out
    std::vector<std::string> rows;  // the list's interior rows then (first 60 cells)
    std::string title;              // the list's top frame row then

    FileDialogTest() {
        fs::make_directories(tmp / "docs");
        tmp.write("docs/inner.txt", "x");
        tmp.write("a.txt", "a");
        tmp.write("b.dat", "b");
        ui.console.set_dry_handler([this] {
            pathLine = ui.text(4, 19, 65);
            title = ui.text(4, 2, 65);
            rows.clear();
            for (int y = 3; y < 8; ++y) rows.push_back(ui.text(5, y, 60));
        });
    }
    ~FileDialogTest() override {
        // The dialog must have put the program's directory back already.
        EXPECT_EQ(fs::current_directory().value, home);
    }

    static std::string trimmed(std::string s) {
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    }
};

TEST_F(FileDialogTest, EnterGoesIntoADirectoryAndChoosesAFile) {
    ui.keys("Down Enter Down Enter");  // "..", "docs" -> "..", "inner.txt"
    EXPECT_EQ(pickFile(15, tmp / "*.*", kFileDialogBrowse), tmp / "docs/inner.txt");
    ui.keys("End Enter");
    EXPECT_EQ(pickFile(15, tmp / "*.*", kFileDialogBrowse), tmp / "b.dat");
}

TEST_F(FileDialogTest, BackspaceGoesUpOntoTheDirectoryLeftAndStaysAtTheRoot) {
    ui.keys("Down Enter Backspace Enter");  // back up with the cursor on "docs", then in again
    EXPECT_EQ(pickFile(15, tmp / "*.*", kFileDialogBrowse), std::nullopt);
    EXPECT_EQ(trimmed(pathLine), tmp / "docs");

    ui.keys("Backspace Backspace");
    EXPECT_EQ(pickFile(15, "/*.*", kFileDialogBrowse), std::nullopt);
    EXPECT_EQ(trimmed(pathLine), "/");
    EXPECT_NE(rows[0].substr(0, 2), "..");
}

// Whether the mount table lists `dir` as a mount point.
bool isMountPoint(const std::string& dir) {
    const std::string table = test::read_file("/proc/self/mountinfo");
    return table.find(" " + dir + " ") != std::string::npos;
}

TEST_F(FileDialogTest, CtrlBackspaceGoesToTheTopOfTheFileSystem) {
    ui.keys("Down Enter CTRL_BS");
    EXPECT_EQ(pickFile(15, tmp / "*.*", kFileDialogBrowse), std::nullopt);
    const std::string top = trimmed(pathLine);
    EXPECT_TRUE(isMountPoint(top)) << top;
    EXPECT_EQ((tmp / "docs").rfind(top == "/" ? "/" : top + "/", 0), 0u) << top;
}

TEST_F(FileDialogTest, TabReturnsExactlyTheTypedText) {
    ui.keys("Tab n a m e Space 2 . t x t Enter");
    EXPECT_EQ(pickFile(15, tmp / "*.*", kFileDialogBrowse), "name 2.txt");
    ui.keys("Tab ESC ESC");  // leaving the edit goes back to the list
    EXPECT_EQ(pickFile(15, tmp / "*.*", kFileDialogBrowse), std::nullopt);
}

TEST_F(FileDialogTest, TheMaskIsLoweredAndShownAsTheTitle) {
    ui.keys("k * . D A T Enter");
    EXPECT_EQ(pickFile(15, tmp / "*.*", kFileDialogBrowse), std::nullopt);
    EXPECT_NE(title.find("*.dat"), std::string::npos);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(trimmed(rows[2]).find("b"), 0u) << rows[2];
    EXPECT_EQ(trimmed(rows[3]), "");  // a.txt no longer listed

    ui.keys("k Enter End Enter");  // an empty mask lists everything again
    EXPECT_EQ(pickFile(15, tmp / "*.dat", kFileDialogBrowse), tmp / "b.dat");
}

TEST_F(FileDialogTest, SpaceSwitchesBetweenNarrowColumnsAndFullLines) {
    ui.keys("Space");
    pickFile(15, tmp / "*.*", kFileDialogBrowse);
    EXPECT_NE(rows[1].find("docs"), std::string::npos);
    EXPECT_NE(rows[1].find("<DIR>"), std::string::npos) << rows[1];
    const std::vector<std::string> wide = rows;
    ui.keys("Space Space");
    pickFile(0, tmp / "*.*", kFileDialogBrowse);  // opened wide, switched twice
    EXPECT_EQ(rows, wide);
    ui.keys("Space");
    pickFile(0, tmp / "*.*", kFileDialogBrowse);
    EXPECT_EQ(trimmed(rows[1]), "docs");
}

TEST_F(FileDialogTest, ARightClickActsAsEnterOnTheEntry) {
    // Interior rows start at screen row 3: "..", "docs", "a.txt".
    ui.console.push_bytes(sgrRightClick(8, 5));
    EXPECT_EQ(pickFile(15, tmp / "*.*", kFileDialogBrowse), tmp / "a.txt");
}

TEST_F(FileDialogTest, TheCallbackListKeepsItsOrderAndReturnsBareNames) {
    const std::vector<std::string> names = {"zeta.c", "alpha.h", "mid.txt"};
    std::size_t at = 0;
    const EntrySource source = [&](FileEntry& e, bool next) {
        if (!next) at = 0;
        if (at >= names.size()) return 1;
        e = FileEntry{};
        e.name = names[at++];
        e.attributes = 0x20;
        return 0;
    };
    ui.keys("Tab Backspace Space Down Enter");  // no path, parent or format keys here
    EXPECT_EQ(pickFile(15, "*.*", kFileDialogList, source), "alpha.h");
    ui.keys("#");  // sorted as the program sorts, then narrowed by a mask
    EXPECT_EQ(pickFile(15, "*.*", kFileDialogList, source), std::nullopt);
    EXPECT_EQ(trimmed(pathLine), "");
    EXPECT_EQ(rows[0].substr(0, 8), "alpha.h ");
    ui.keys("k * . C Enter Enter");
    EXPECT_EQ(pickFile(15, "*.*", kFileDialogList, source), "zeta.c");
}

}  // namespace
}  // namespace vx
