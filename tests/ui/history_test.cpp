// The history lists: the adding rules, the file format read back and damaged, and the
// pick list with its keys on a headless 80x25 screen.
#include "ui/history.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "test_support.h"
#include "ui/history_pick.h"
#include "ui/input_dialogs.h"
#include "ui/line_editor.h"
#include "ui_test_support.h"

namespace vx {
namespace {

// Keeps only each entry's text, in list order, so these comparisons ignore the tags.
std::vector<std::string> texts(const HistoryList& list) {
    std::vector<std::string> out;
    for (const HistoryEntry& e : list) out.push_back(e.text);
    return out;
}

// Every entry built here gets tag 0.
HistoryList listOf(std::initializer_list<std::string> items) {
    HistoryList list;
    for (const std::string& s : items) list.push_back({s, 0});
    return list;
}

// Each case copies its starting list, adds one text with tag 0 and the case's directory flag, and
// compares the texts that remain. For example, adding "/a/b" to {"/x", "/a"} as a directory drops
// the parent "/a" and leaves {"/x", "/a/b"}. Parenthood goes by whole path parts, so "/a" is not a
// parent of "/ab/c".
TEST(HistoryRules, AddingFollowsTheListRules) {
    // Exactly kHistoryMaxTextBytes bytes is still stored; the case with one byte more is refused.
    const std::string longest(kHistoryMaxTextBytes, 'x');
    struct Case {
        const char* what;
        HistoryList before;
        std::string text;
        bool directories;
        std::vector<std::string> after;
    };
    const Case cases[] = {
        {"a repeated text moves to the newest",
         listOf({"ls", "make", "cd"}),
         "ls",
         false,
         {"make", "cd", "ls"}},
        {"the newest again changes nothing", listOf({"ls", "make"}), "make", false, {"ls", "make"}},
        {"a descent replaces its parent", listOf({"/x", "/a"}), "/a/b", true, {"/x", "/a/b"}},
        {"the parent afterwards adds nothing", listOf({"/x", "/a/b"}), "/a", true, {"/x", "/a/b"}},
        {"the root is every directory's parent", listOf({"/a/b"}), "/", true, {"/a/b"}},
        {"a name that only begins the same is no parent",
         listOf({"/ab/c"}),
         "/a",
         true,
         {"/ab/c", "/a"}},
        {"a longer name that only begins the same stays",
         listOf({"/a"}),
         "/ab",
         true,
         {"/a", "/ab"}},
        {"texts know no directory rule", listOf({"/a"}), "/a/b", false, {"/a", "/a/b"}},
        {"exact bytes decide sameness", listOf({"Make"}), "make", false, {"Make", "make"}},
        {"an empty text is not stored", listOf({"ls"}), "", false, {"ls"}},
        {"the longest record is stored", listOf({}), longest, false, {longest}},
        {"a longer text is not stored", listOf({"ls"}), longest + "y", false, {"ls"}},
    };
    for (const Case& c : cases) {
        HistoryList list = c.before;
        addToHistoryList(list, c.text, 0, c.directories);
        EXPECT_EQ(texts(list), c.after) << c.what;
    }
}

// The list is filled with "0" up to the limit, and one more add pushes out "0". The size stays at
// the limit and "1" becomes the oldest.
TEST(HistoryRules, TheEntryPastTheLimitDropsTheOldest) {
    HistoryList list;
    for (std::size_t i = 0; i < kHistoryMaxEntries; ++i)
        addToHistoryList(list, std::to_string(i), 0, false);
    ASSERT_EQ(list.size(), kHistoryMaxEntries);
    addToHistoryList(list, "new", 0, false);
    ASSERT_EQ(list.size(), kHistoryMaxEntries);
    EXPECT_EQ(list.front().text, "1");
    EXPECT_EQ(list.back().text, "new");
}

// Each record is a two-byte little-endian length, the text bytes, then a two-byte little-endian
// tag. "ab" with tag 1 gives 02 00 'a' 'b' 01 00, six bytes. A length of 300 is 0x012C, so 2C 01,
// and the whole file is 6 + 2 + 300 + 2 = 310 bytes. Parsing it back must give the same entries
// with their tags.
TEST(HistoryFile, RecordsAreLengthTextAndTagLittleEndian) {
    const HistoryList list = {{"ab", 1}, {std::string(300, 'z'), 4}};
    const std::string bytes = formatHistory(list);
    EXPECT_EQ(bytes.substr(0, 6), std::string("\x02\x00"
                                              "ab\x01\x00",
                                              6));
    EXPECT_EQ(bytes.substr(6, 2), std::string("\x2c\x01", 2));  // 300
    EXPECT_EQ(bytes.size(), 6u + 2 + 300 + 2);
    const ParsedHistory back = parseHistory(bytes);
    EXPECT_FALSE(back.damaged);
    EXPECT_EQ(back.list, list);
}

// Parsing stops at the first bad record, keeps the records before it and marks the result damaged.
// In the last two cases the bad record comes first, so nothing is kept even though good records
// follow: the parser does not look for a later start.
TEST(HistoryFile, DamagedBytesKeepWhatCameBefore) {
    const std::string good = formatHistory({{"one", 0}, {"two", 1}});
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::string> kept;
    };
    const Case cases[] = {
        {"a lone length byte", good + "\x05", {"one", "two"}},
        {"a text cut short",
         good + std::string("\x09\x00"
                            "abc",
                            5),
         {"one", "two"}},
        {"a missing tag",
         good + std::string("\x01\x00"
                            "q\x00",
                            4),
         {"one", "two"}},
        {"a length past the record limit", std::string("\xff\x0f", 2) + good, {}},
        {"a NUL inside a text",
         std::string("\x03\x00"
                     "a\0b\x00\x00",
                     7) +
             good,
         {}},
    };
    for (const Case& c : cases) {
        const ParsedHistory parsed = parseHistory(c.bytes);
        EXPECT_TRUE(parsed.damaged) << c.what;
        EXPECT_EQ(texts(parsed.list), c.kept) << c.what;
    }
}

// Each test starts with the history state reset and the text list, directory list and export file
// pointed into a fresh temporary directory. The state is reset again afterwards so no test sees
// another's lists.
struct HistoryFiles_ : ::testing::Test {
    test::TempDir dir;
    HistoryFiles_() {
        resetHistoryForTests();
        setHistoryFiles(
            {{dir / "state/vormix._c_", dir / "state/vormix._d_"}, dir / "state/vormix.cal"});
    }
    ~HistoryFiles_() override { resetHistoryForTests(); }
};

// The tags come back as stored: command as 1, stored directory as 4, typed as 0. In the directory
// list "/home/u" replaces its parent "/home".
TEST_F(HistoryFiles_, WrittenAndReadBackWithTagsApart) {
    const std::string longest(kHistoryMaxTextBytes, 'q');
    addHistory("make", kTagCommand, kTextHistory);
    addHistory("/srv/data", kTagStoredDirectory, kTextHistory);
    addHistory(longest, kTagTyped, kTextHistory);
    addHistory("/home", kTagTyped, kDirectoryHistory);
    addHistory("/home/u", kTagTyped, kDirectoryHistory);

    const HistoryList texts_ = loadHistory(kTextHistory);
    EXPECT_EQ(texts_, (HistoryList{{"make", 1}, {"/srv/data", 4}, {longest, 0}}));
    EXPECT_EQ(texts(loadHistory(kDirectoryHistory)), std::vector<std::string>{"/home/u"});
    // The file holds exactly the records; no temporary file is left beside it.
    EXPECT_EQ(test::read_file(dir / "state/vormix._c_"), formatHistory(texts_));
    // Only the text and directory list files may be in the state directory. Two entries means no
    // temporary file was left and no export file was written.
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir / "state")) {
        (void)e;
        ++files;
    }
    EXPECT_EQ(files, 2);
}

// The stray trailing byte makes the file damaged. Loading still yields "kept", and the next add
// writes the whole file again from that list without the stray byte.
TEST_F(HistoryFiles_, ADamagedFileIsReadAsFarAsItGoesAndRepairedByTheNextAdd) {
    dir.write("state/vormix._c_", formatHistory({{"kept", 0}}) + "\x07");
    EXPECT_EQ(texts(loadHistory(kTextHistory)), std::vector<std::string>{"kept"});
    addHistory("more", 0, kTextHistory);
    EXPECT_EQ(test::read_file(dir / "state/vormix._c_"), formatHistory({{"kept", 0}, {"more", 0}}));
}

// Recall walks only the entries tagged kTagCommand, from newest to oldest, so "typed" is never
// returned. Going past the newest gives an empty line, and the next previous starts again from the
// newest.
TEST_F(HistoryFiles_, CommandRecallStepsThroughCommandsOnly) {
    addHistory("make", kTagCommand, kTextHistory);
    addHistory("typed", kTagTyped, kTextHistory);
    addHistory("ls -l", kTagCommand, kTextHistory);
    CommandRecall recall;
    EXPECT_EQ(recall.previous(), "ls -l");
    EXPECT_EQ(recall.previous(), "make");
    EXPECT_EQ(recall.previous(), "make");  // the oldest stays
    EXPECT_EQ(recall.next(), "ls -l");
    EXPECT_EQ(recall.next(), "");  // past the newest: an empty line
    EXPECT_EQ(recall.previous(), "ls -l");
}

// ALT_7 says whether the directory reached the list file. The child drops root so the
// state directory's mode holds.
TEST_F(HistoryFiles_, StoringADirectoryTellsWhetherItWasWritten) {
    struct Case {
        const char* what;
        mode_t mode;  // of the state directory
        const char* message;
        bool stored;
    };
    // The writable case must store the entry with kTagStoredDirectory. The read-only case must
    // show the system error text and leave the text list empty.
    const Case cases[] = {
        {"writable", 0777, "Path /srv/data stored", true},
        {"read-only", 0555, "Path /srv/data not stored: Permission denied", false},
    };
    const std::string state = dir / "state";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The directory is made again for each case so the first case's file cannot affect the
        // second.
        std::filesystem::remove_all(state);
        std::filesystem::create_directories(state);
        ASSERT_EQ(::chmod(state.c_str(), c.mode), 0);
        test::UiScreen ui;
        std::string shown;  // the screen when the message waited for its key
        // The screen is captured the first time the key queue runs dry, which is while the message
        // box waits for a key.
        ui.console.set_dry_handler([&] {
            if (shown.empty()) shown = ui.console.screen_text();
        });
        // The check runs in the unprivileged child and only its boolean comes back. On failure,
        // the captured screen is printed to stderr.
        EXPECT_TRUE(test::run_unprivileged([&] {
            storeDirectory("/srv/data");
            const bool ok = shown.find(c.message) != std::string::npos &&
                            (loadHistory(kTextHistory) ==
                             (c.stored ? HistoryList{{"/srv/data", kTagStoredDirectory}}
                                       : HistoryList{}));
            if (!ok) std::fprintf(stderr, "%s\n", shown.c_str());
            return ok;
        }));
    }
}

// The pick list on the screen.
struct PickListTest : HistoryFiles_ {
    // The list holds three typed entries and one command entry, "make all", which is the newest.
    test::UiScreen ui;
    std::vector<std::string> shown;     // interior rows of the list when the keys ran out
    std::string title;                  // the title row then
    std::vector<std::uint8_t> colours;  // the first cell's colour of each interior row

    PickListTest() {
        resetLineEditorForTests();
        for (const char* t : {"alpha", "beta", "gamma"}) addHistory(t, kTagTyped, kTextHistory);
        addHistory("make all", kTagCommand, kTextHistory);
        // Each time the keys run out, this snapshot replaces the previous one, so after a pick it
        // shows the last screen the list drew.
        ui.console.set_dry_handler([this] {
            shown.clear();
            colours.clear();
            title = ui.row(2);
            // Twenty interior rows, read 20 cells wide from column 2.
            for (int y = 3; y < 23; ++y) {
                shown.push_back(ui.text(2, y, 20));
                colours.push_back(ui.attr(2, y));
            }
        });
    }
    ~PickListTest() override { resetLineEditorForTests(); }
};

// The list opens on the newest entry, "make all" on row 3, and three Ups reach alpha on row 0. In
// the second run, Up Up from "make all" lands on beta, and choosing it moves it to the end of the
// file.
TEST_F(PickListTest, OpensOnTheNewestAndAChoiceBecomesTheNewest) {
    ui.keys("Up Up Up");
    EXPECT_EQ(pickHistory(0, false, kTextHistory), std::nullopt);  // Esc when the keys ran out
    EXPECT_NE(title.find(" Select text "), std::string::npos);
    ASSERT_GE(shown.size(), 5u);
    EXPECT_EQ(shown[0].substr(0, 5), "alpha");
    EXPECT_EQ(shown[3].substr(0, 8), "make all");
    EXPECT_EQ(shown[4], std::string(20, ' '));
    // The highlighted row: the newest entry three rows up, so the oldest.
    EXPECT_EQ(colours[0], colour(ColorRole::FileCursor));
    EXPECT_NE(colours[3], colour(ColorRole::FileCursor));

    ui.keys("Up Up Enter");
    EXPECT_EQ(pickHistory(0, false, kTextHistory), "beta");
    EXPECT_EQ(texts(loadHistory(kTextHistory)),
              (std::vector<std::string>{"alpha", "gamma", "make all", "beta"}));
}

// With the command tag only "make all" is listed. A tag that no entry carries gives no choice.
TEST_F(PickListTest, TheTagFilterShowsOnlyItsEntries) {
    ui.keys("Enter");
    EXPECT_EQ(pickHistory(kTagCommand, false, kTextHistory), "make all");
    ui.keys("Up");
    EXPECT_EQ(pickHistory(kTagCommand, false, kTextHistory), std::nullopt);
    EXPECT_EQ(shown[0].substr(0, 8), "make all");
    EXPECT_EQ(shown[1], std::string(20, ' '));
    EXPECT_EQ(pickHistory(kTagStoredDirectory, false, kTextHistory), std::nullopt);  // none
}

// Up moves from "make all" to gamma, and Del removes gamma from the file, not only from the
// screen.
TEST_F(PickListTest, DelRemovesTheEntryFromTheFile) {
    ui.keys("Up Del ESC");
    EXPECT_EQ(pickHistory(0, false, kTextHistory), std::nullopt);
    EXPECT_EQ(texts(loadHistory(kTextHistory)),
              (std::vector<std::string>{"alpha", "beta", "make all"}));
}

// The mask match ignores case: "G*" leaves only gamma. The masks typed in the list are not
// recorded, so the file keeps its four entries.
TEST_F(PickListTest, TheMaskNarrowsTheListAndEmptyShowsAllAgain) {
    ui.keys("k * a * Enter Home Enter");  // *a* : alpha beta gamma make all
    EXPECT_EQ(pickHistory(0, false, kTextHistory), "alpha");
    ui.keys("k G * Enter Up");  // case ignored; only gamma
    EXPECT_EQ(pickHistory(0, false, kTextHistory), std::nullopt);
    EXPECT_EQ(shown[0].substr(0, 5), "gamma");
    EXPECT_EQ(shown[1], std::string(20, ' '));
    ui.keys("k b * Enter k Enter Home Enter");
    EXPECT_EQ(pickHistory(0, false, kTextHistory), "beta");
    // The masks typed were not added to the list they narrowed.
    EXPECT_EQ(loadHistory(kTextHistory).size(), 4u);
}

// ALT_Y writes every entry, one per line, into the export file, even though this list is filtered
// to commands. The message names the file after "--> ".
TEST_F(PickListTest, AltYWritesEveryEntryAndNamesTheFile) {
    std::string message;
    ui.keys("ALT_Y");
    ui.console.set_dry_handler([&] {
        if (message.empty()) message = ui.console.screen_text();
    });
    EXPECT_EQ(pickHistory(kTagCommand, false, kTextHistory), std::nullopt);
    EXPECT_EQ(test::read_file(dir / "state/vormix.cal"), "alpha\nbeta\ngamma\nmake all\n");
    EXPECT_NE(message.find("--> " + (dir / "state/vormix.cal")), std::string::npos);
}

// With editing on, Enter opens the chosen command for editing, and the edited text is returned and
// stored as the newest command. Esc returns nothing and adds nothing: the count stays at 5. An
// emptied line removes the entry that was edited, "make all -k", leaving the original four.
TEST_F(PickListTest, TheCommandEditReturnsTheEditedText) {
    ui.keys("Enter End Space - k Enter");
    EXPECT_EQ(pickHistory(kTagCommand, true, kTextHistory), "make all -k");
    EXPECT_EQ(loadHistory(kTextHistory).back(), (HistoryEntry{"make all -k", kTagCommand}));

    ui.keys("Enter ESC");
    EXPECT_EQ(pickHistory(kTagCommand, true, kTextHistory), std::nullopt);
    EXPECT_EQ(loadHistory(kTextHistory).size(), 5u);

    ui.keys("Enter Home CTRL_E Enter");  // left empty: the entry goes
    EXPECT_EQ(pickHistory(kTagCommand, true, kTextHistory), std::nullopt);
    EXPECT_EQ(texts(loadHistory(kTextHistory)),
              (std::vector<std::string>{"alpha", "beta", "gamma", "make all"}));
}

// Once the hooks are installed, CTRL_Up in the input box opens the pick list. Up from "make all"
// picks gamma, and confirming the box records gamma as the newest entry. Text typed by hand is
// recorded with kTagTyped.
TEST_F(PickListTest, TheLineEditorPicksAndRecordsThroughTheHooks) {
    installHistoryHooks();
    std::string text;
    ui.keys("CTRL_Up Up Enter Enter");
    EXPECT_EQ(inputBox(text, "Name :", 10, 10, 40, 80), keys::Enter);
    EXPECT_EQ(text, "gamma");
    EXPECT_EQ(loadHistory(kTextHistory).back().text, "gamma");

    text.clear();
    ui.keys("n e w Enter");
    inputBox(text, "Name :", 10, 10, 40, 80);
    EXPECT_EQ(loadHistory(kTextHistory).back(), (HistoryEntry{"new", kTagTyped}));
}

TEST_F(PickListTest, ASecondPickListCannotOpen) {
    {
        // While a HeldHistory exists, pickHistory returns at once. The dry handler never runs, so
        // nothing is captured. Adds go to the held copy, and the file still has four entries until
        // the holder goes out of scope.
        HeldHistory held(kTextHistory);
        EXPECT_EQ(pickHistory(0, false, kTextHistory), std::nullopt);
        EXPECT_EQ(shown.size(), 0u);  // nothing was shown, no key was read
        // While held, an add goes to the held copy and reaches the file when it is let go.
        addHistory("later", 0, kTextHistory);
        EXPECT_EQ(held.entries().back().text, "later");
        EXPECT_EQ(loadHistory(kTextHistory).size(), 4u);
    }
    EXPECT_EQ(loadHistory(kTextHistory).back().text, "later");
}

}  // namespace
}  // namespace vx
