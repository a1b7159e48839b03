// The copy dialogs on a headless 80x25 screen: the overwrite question's texts and
// answers, the progress window, the destination question and the copy and move
// commands of a panel, checked on disk.
#include "fileops/copy_dialogs.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <functional>
#include <string>

#include "../ui/ui_test_support.h"
#include "config/settings_tables.h"
#include "config/setup_file.h"
#include "panels/panel.h"
#include "test_support.h"
#include "ui/message_box.h"

namespace vx {
namespace {

using test::read_file;
using test::TempDir;

// Each test starts with a fresh setup, error box and copy dialog state. The dry handler counts
// every moment the UI would wait with no key queued, and runs on_wait there so a test can inspect
// the screen. A waits of 0 means the queued keys answered every read.
struct CopyDialogFixture : ::testing::Test {
    test::UiScreen ui;
    TempDir tmp;
    int waits = 0;
    std::function<void()> on_wait;

    CopyDialogFixture() {
        resetSetup();
        resetErrorBoxForTests();
        reset_copy_dialogs_for_tests();
        ui.console.set_dry_handler([this] {
            ++waits;
            if (on_wait) on_wait();
        });
    }
    // Reset again so that dialog state and preferences do not carry over into the next test.
    ~CopyDialogFixture() override {
        reset_copy_dialogs_for_tests();
        resetSetup();
    }
    void set_pref(Pref p, int v) {
        setup().preferences[static_cast<std::size_t>(p)] = static_cast<std::int16_t>(v);
    }

    std::string write(const std::string& name, const std::string& text) {
        return tmp.write(name, text);
    }

    // A two-list pair: the left panel lists `names` of `left`, the right one shows `right`.
    void make_panels(Panel& a, Panel& b, const std::string& left, const std::string& right,
                     const std::vector<std::pair<std::string, bool>>& names) {
        // The left panel gets the ".." entry first, then the names in the given order. Directories
        // are detected by stat on disk, and a name that is missing stays a plain entry. The
        // next/prev links let the copy commands preset the destination from the other panel.
        a.layout = b.layout = kLayoutTwoLists;
        a.next_panel = &b;
        b.prev_panel = &a;
        a.path = left;
        b.path = right;
        a.entries.push_back(EntryNode{parent_entry()});
        for (const auto& [name, selected] : names) {
            EntryNode n;
            n.entry.name = name;
            struct stat st;
            if (stat((left + "/" + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode))
                n.entry.attributes = kEntryDirectory;
            if (selected) n.marks = kMarkSelected;
            a.entries.push_back(n);
        }
        // recount runs after the marks are set, so selected_count matches them; the move test
        // checks it drops to 0.
        recount(a);
    }
};

OverwriteQuestion question(const std::string& src, const std::string& dst, int level, bool cont) {
    OverwriteQuestion q;
    q.source = src;
    q.destination = dst;
    q.level = level;
    q.continue_form = cont;
    // The exists flags and stats come from disk, so a missing destination yields
    // destination_exists false, which the level-2 text case relies on.
    q.source_exists = stat(src.c_str(), &q.source_stat) == 0;
    q.destination_exists = stat(dst.c_str(), &q.destination_stat) == 0;
    return q;
}

TEST_F(CopyDialogFixture, CopyOverwriteQuestionKeysGiveChoices) {
    const std::string a = write("a", "12345"), b = write("b", "xy");
    const struct {
        const char* keys;
        Choice choice;
    } cases[] = {
        {"s", Choice::skip}, {"a", Choice::all},      {"c", Choice::cancel},   {"y", Choice::yes},
        {"n", Choice::no},   {"e", Choice::only_new}, {"ESC", Choice::cancel},
    };
    // Each key is queued before the call and answers the question at once, so waits stays 0. ESC
    // gives cancel, as "c" does.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        ui.keys(c.keys);
        EXPECT_EQ(ask_overwrite(question(a, b, 1, false)), c.choice);
    }
    EXPECT_EQ(waits, 0);
}

TEST_F(CopyDialogFixture, CopyOverwriteQuestionTexts) {
    const std::string a = write("a", "12345"), b = write("b", "xy");
    const std::string missing = tmp / "missing";
    struct Case {
        OverwriteQuestion q;
        std::vector<std::string> shown;
    };
    const Case cases[] = {
        {question(a, b, 1, false),
         {" FILE EXISTS !, Copy file ? ", " Source : " + a, " Dest.  : " + b, "< Only NEw >"}},
        {question(a, b, 1, true), {" FILE EXISTS : " + a, " Continue execution ?"}},
        {question(a, missing, 2, false), {" Copy File : " + a}},
    };
    // No keys are queued, so each question waits: on_wait checks the screen, then the box gets Esc
    // and returns cancel. Three cases give three waits. Level 1 shows the full form with "< Only
    // NEw >", the continue form shows "Continue execution ?", and level 2 with a missing
    // destination shows " Copy File : ".
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown[0]);
        on_wait = [&] {
            for (const std::string& s : c.shown) EXPECT_TRUE(ui.console.find_text(s)) << s;
        };
        EXPECT_EQ(ask_overwrite(c.q), Choice::cancel);
    }
    EXPECT_EQ(waits, 3);
    // The size follows the name on the source line.
    on_wait = [&] {
        const auto at = ui.console.find_text(" Source : ");
        ASSERT_TRUE(at);
        EXPECT_NE(ui.row(at->y).find(" 5 "), std::string::npos) << ui.row(at->y);
    };
    ask_overwrite(question(a, b, 1, false));
    // ask_read_only also ends in cancel when its wait gets Esc.
    on_wait = [&] { EXPECT_TRUE(ui.console.find_text(" File '" + b + "' is readonly ! ")); };
    EXPECT_EQ(ask_read_only(b), Choice::cancel);
}

TEST_F(CopyDialogFixture, CopyProgressWindowShowsNamesAndBar) {
    CopyProgress p;
    p.source = "/src/file";
    p.destination = "/dst/file";
    // 122880 bytes with 61440 done is exactly half of the total.
    p.size = 2 * 61440;
    p.done = 61440;
    show_copy_progress(p);
    // 70 wide and centred, its top on row 13 (one below half of 25).
    const auto at = ui.console.find_text("Source: /src/file");
    ASSERT_TRUE(at);
    EXPECT_EQ(at->y, 13);
    EXPECT_EQ(at->x, 7);
    // The frame corner is checked at (5, 12); 5 is (80 - 70) / 2 for a 70-wide window.
    EXPECT_EQ(ui.ch(5, 12), U'\u2554');
    // The total is printed with a dot grouping the thousands: "122.880 Bytes".
    EXPECT_NE(ui.row(at->y).find("122.880 Bytes"), std::string::npos) << ui.row(at->y);
    EXPECT_TRUE(ui.console.find_text(" Dest  : /dst/file"));
    // Three blocks make six cells of two characters; one block read fills two of them.
    const std::string bar = ui.text(at->x, at->y + 2, 12);
    EXPECT_EQ(bar, "\u2592\u2592\u2592\u2592\u2591\u2591\u2591\u2591\u2591\u2591\u2591\u2591");
    // After closing, the window's text is gone from the screen.
    close_progress_window();
    EXPECT_FALSE(ui.console.find_text("Source: /src/file"));
}

TEST_F(CopyDialogFixture, CopyDestinationQuestionTakesOrCreatesDirectories) {
    Panel panel;
    mkdir((tmp / "there").c_str(), 0755);
    set_pref(Pref::ConfirmMakeDirectory, 1);

    // A trailing slash on an existing directory is accepted, and the slash is dropped from the
    // buffer.
    std::string buffer = tmp / "there/";
    ui.keys("Enter");
    EXPECT_EQ(ask_destination(buffer, panel), 1);
    EXPECT_EQ(buffer, tmp / "there");

    buffer = tmp / "new/deeper";
    on_wait = [&] { EXPECT_TRUE(ui.console.find_text("Create path '")); };
    // With ConfirmMakeDirectory on, a missing path asks "Create path '"; y creates both levels of
    // new/deeper.
    ui.keys("Enter y");
    EXPECT_EQ(ask_destination(buffer, panel), 1);
    struct stat st;
    EXPECT_EQ(stat((tmp / "new/deeper").c_str(), &st), 0);

    // A refused creation asks for the destination again; Esc ends it.
    buffer = tmp / "refused";
    // n refuses the creation, so the destination is asked again; ESC then ends with 0 and nothing
    // is created.
    ui.keys("Enter n ESC");
    EXPECT_EQ(ask_destination(buffer, panel), 0);
    EXPECT_NE(stat((tmp / "refused").c_str(), &st), 0);
    EXPECT_EQ(waits, 0);
}

TEST_F(CopyDialogFixture, CopyGroupCopiesTheSelectionWithQuestions) {
    set_pref(Pref::ConfirmOverwrite, 1);
    const std::string left = tmp / "left", right = tmp / "right";
    write("left/a", "new a");
    write("left/b", "new b");
    write("left/c", "not selected");
    write("left/dir/inner", "inner");
    write("right/b", "old b");
    Panel a, b;
    make_panels(a, b, left, right, {{"a", true}, {"b", true}, {"c", false}, {"dir", true}});
    // Destination (preset to the other panel), mask for the directory, no confirmation,
    // then Yes for the existing b.
    ui.keys("Enter Enter n y");
    EXPECT_TRUE(group_copy(a));
    EXPECT_EQ(ui.console.pending(), 0u);
    EXPECT_EQ(read_file(right + "/a"), "new a");
    EXPECT_EQ(read_file(right + "/b"), "new b");
    EXPECT_EQ(read_file(right + "/dir/inner"), "inner");
    struct stat st;
    EXPECT_NE(stat((right + "/c").c_str(), &st), 0);
    EXPECT_EQ(waits, 0);
}

// x1, x2, x3 and the directory sub (with inner) copied where x3 is already, newer: what
// is answered about x3 or before it never keeps a missing file from being copied.
TEST_F(CopyDialogFixture, CopyGroupAnswersLeaveMissingFilesToBeCopied) {
    set_pref(Pref::ConfirmOverwrite, 1);
    struct Case {
        const char* name;
        const char* keys;  // destination, mask, " With confirmation ? ", the answers
        const char* x3;
    };
    // The first case answers n to the confirmation, then e (only new) at x3, so the newer old x3
    // stays. The second answers y to the confirmation and a at x3's question, so x3 is
    // overwritten. In both cases x1, x2 and sub/inner must arrive.
    const Case cases[] = {
        {"Only new at x3", "Enter Enter n e", "old x3"},
        {"All at the first question of every file", "Enter Enter y a", "new x3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string left = dir / "left", right = dir / "right";
        for (const char* n : {"x1", "x2", "x3"})
            dir.write(std::string("left/") + n, std::string("new ") + n);
        dir.write("left/sub/inner", "inner");
        dir.write("right/x3", "old x3");
        // Both times are set a day ahead, which makes right/x3 newer than its source so that "only
        // new" skips it.
        const struct timespec later[2] = {{time(nullptr) + 86400, 0}, {time(nullptr) + 86400, 0}};
        utimensat(AT_FDCWD, (right + "/x3").c_str(), later, 0);
        Panel a, b;
        make_panels(a, b, left, right, {{"x1", true}, {"x2", true}, {"x3", true}, {"sub", true}});
        ui.keys(c.keys);
        EXPECT_TRUE(group_copy(a));
        EXPECT_EQ(waits, 0);
        EXPECT_EQ(read_file(right + "/x1"), "new x1");
        EXPECT_EQ(read_file(right + "/x2"), "new x2");
        EXPECT_EQ(read_file(right + "/x3"), c.x3);
        EXPECT_EQ(read_file(right + "/sub/inner"), "inner");
        // Each case uses its own TempDir but shares the fixture, so the wait counter is cleared
        // for the next case.
        waits = 0;
    }
}

// While the overwrite question waits, the progress window names the file asked about.
TEST_F(CopyDialogFixture, CopyProgressNamesTheFileAskedAbout) {
    set_pref(Pref::ConfirmOverwrite, 1);
    const std::string left = tmp / "left", right = tmp / "right";
    write("left/x1", "x1");
    write("left/x3", "x3");
    write("right/x3", "old");
    Panel a, b;
    make_panels(a, b, left, right, {{"x1", true}, {"x3", true}});
    on_wait = [&] {
        EXPECT_TRUE(ui.console.find_text(" FILE EXISTS !, Copy file ? "));
        // The window's source row (the question's own reads " Source : ").
        const auto at = ui.console.find_text("Source: ");
        ASSERT_TRUE(at);
        EXPECT_NE(ui.row(at->y).find("/left/x3 "), std::string::npos) << ui.row(at->y);
    };
    // After Enter and n the queue is empty, so the overwrite question for x3 waits once, on_wait
    // checks the window, and Esc cancels, leaving "old".
    ui.keys("Enter n");  // the question then gets Esc
    EXPECT_TRUE(group_copy(a));
    EXPECT_EQ(waits, 1);
    EXPECT_EQ(read_file(right + "/x3"), "old");
}

// The copy command on ".." does nothing and asks nothing.
TEST_F(CopyDialogFixture, CopyOfTheParentEntryDoesNothing) {
    const std::string left = tmp / "left", right = tmp / "right";
    write("left/f", "file");
    mkdir(right.c_str(), 0755);
    Panel a, b;
    make_panels(a, b, left, right, {{"f", false}});
    // Index 0 is always the ".." entry that make_panels puts first.
    a.cursor_index = 0;
    ASSERT_TRUE(a.cursor_node()->is_parent());
    EXPECT_FALSE(copy_entry(a));
    EXPECT_EQ(waits, 0);
    struct stat st;
    EXPECT_NE(stat((right + "/left").c_str(), &st), 0);
    EXPECT_NE(stat((right + "/f").c_str(), &st), 0);
}

TEST_F(CopyDialogFixture, CopyGroupMoveRemovesMovedEntries) {
    const std::string left = tmp / "left", right = tmp / "right";
    write("left/a", "a");
    write("left/keep", "k");
    write("right/x", "x");
    Panel a, b;
    make_panels(a, b, left, right, {{"a", true}, {"keep", false}});
    ui.keys("Enter n");
    EXPECT_TRUE(group_move(a));
    EXPECT_EQ(read_file(right + "/a"), "a");
    // After the move only ".." and the unselected "keep" remain, and the selection count drops to
    // 0.
    ASSERT_EQ(a.entries.size(), 2u);
    EXPECT_EQ(a.entries[1].name(), "keep");
    EXPECT_EQ(a.selected_count, 0);

    Panel none, other;
    make_panels(none, other, left, right, {{"keep", false}});
    // With nothing selected, group_copy returns false after a single wait on the " No files
    // selected ! " box.
    on_wait = [&] { EXPECT_TRUE(ui.console.find_text(" No files selected ! ")); };
    EXPECT_FALSE(group_copy(none));
    EXPECT_EQ(waits, 1);
}

TEST_F(CopyDialogFixture, CopySingleEntryUnderANewNameAndMoveOfTheCursorEntry) {
    const std::string left = tmp / "left", right = tmp / "right";
    write("left/f", "file");
    mkdir(right.c_str(), 0755);
    Panel a, b;
    make_panels(a, b, left, right, {{"f", false}});
    // Index 1 is f, since ".." sits at index 0.
    a.cursor_index = 1;
    // Destination, then "New name :" preset to the name: End and "2" make "f2".
    ui.keys("Enter End 2 Enter");
    EXPECT_TRUE(copy_entry(a));
    EXPECT_EQ(read_file(right + "/f2"), "file");

    // A single Enter is enough for the move, and pending 0 confirms no key is left over.
    // Afterwards only ".." remains in the panel.
    ui.keys("Enter");
    EXPECT_TRUE(move_entry_command(a));
    EXPECT_EQ(read_file(right + "/f"), "file");
    struct stat st;
    EXPECT_NE(stat((left + "/f").c_str(), &st), 0);
    EXPECT_EQ(a.entries.size(), 1u);
    EXPECT_EQ(ui.console.pending(), 0u);
}

}  // namespace
}  // namespace vx
