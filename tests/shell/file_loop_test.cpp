// The file loop on the headless screen: each case starts Vormix's loop on a temporary
// directory and walks through steps of keys (or a resize), checking what the screen
// shows after each step; the last step leaves the loop.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "config/setup_file.h"
#include "exec/captured_output.h"
#include "panels/panel.h"
#include "platform/screen.h"
#include "platform/signals.h"
#include "shell/change_dir_dialog.h"
#include "shell/file_loop.h"

#include "exec/captured_output.h"
#include "shell/start_options.h"
#include "shell/start_sequence.h"
#include "ui/history.h"
#include "ui/menu_tables.h"
#include "test_support.h"
#include "../ui/ui_test_support.h"

namespace vx {
namespace {

// A text expected on the screen: anywhere from column `from` on, and when `cursor` is
// set, drawn in the cursor bar's colours (directories and files have their own).
struct Expect {
    std::string text = {};
    int from = 0, to = 1000;  // the columns the text may start in
    bool cursor = false;
    bool absent = false;  // the text must not be on the screen at all
    bool plain = false;   // found, and not in the cursor bar's colours
};

struct Step {
    std::string keys = {};       // queued at once
    std::string bytes = {};      // terminal input queued after the keys (mouse reports)
    std::string create = {};     // a file made in the start directory before the keys
    std::string remove = {};     // a tree removed from the start directory before the keys
    bool wake_up = false;        // the wake-up key goes in before the keys
    int columns = 0, rows = 0;   // a resize before the keys, when set
    bool resize_in_box = false;  // the resize comes after the keys, while their box waits
    std::vector<Expect> expect = {};  // checked before the next step's keys go in
    // A box these keys open and leave waiting for an answer: its text is checked there,
    // and the empty key queue then answers Esc.
    std::string box = {};
    int user_screen = -1;    // 0 or 1: whether the terminal shows the user screen then
    bool interrupt = false;  // an outside SIGINT arrives before the keys
};

struct Case {
    const char* name;
    std::uint32_t layout;
    bool confirm_exit;
    std::vector<Step> steps;
    std::string last_first;  // the last-directories file's first line (below the temp dir)
    std::vector<std::string> quick = {};  // quick directories 1, 2, ... below the temp dir
    KeyLayout keys = KeyLayout::Vormix;
    std::vector<std::string> commands = {};  // commands run before, oldest first
};

std::optional<CellPos> find_in(const test::UiScreen& ui, const Expect& e) {
    const int n = static_cast<int>(e.text.size());
    for (int y = 0; y < ui.console.rows(); ++y) {
        for (int x = e.from; x < e.to && x + n <= ui.console.columns(); ++x) {
            if (ui.text(x, y, n) == e.text) return CellPos{x, y};
        }
    }
    return std::nullopt;
}

bool is_cursor_colour(std::uint8_t attr) {
    return attr == colour(ColorRole::SelectDirectory) || attr == colour(ColorRole::FileCursor) ||
           attr == colour(ColorRole::Question);
}

void check(const test::UiScreen& ui, const Case& c, std::size_t step, const std::string& box) {
    if (c.steps[step].user_screen >= 0) {
        EXPECT_EQ(ui.console.user_screen(), c.steps[step].user_screen == 1) << c.name << ", step " << step;
    }
    if (!c.steps[step].box.empty()) {
        EXPECT_NE(box.find(c.steps[step].box), std::string::npos) << c.name << ", step " << step << "\n" << box;
    }
    for (const Expect& e : c.steps[step].expect) {
        const auto at = find_in(ui, e);
        const std::string where = std::string(c.name) + ", step " + std::to_string(step) + ": '" +
                                  e.text + "'\n" + ui.console.screen_text();
        if (e.absent) {
            EXPECT_FALSE(at) << where;
            continue;
        }
        ASSERT_TRUE(at) << where;
        if (e.cursor) {
            EXPECT_TRUE(is_cursor_colour(ui.attr(at->x, at->y))) << where;
        }
        if (e.plain) {
            EXPECT_FALSE(is_cursor_colour(ui.attr(at->x, at->y))) << where;
        }
    }
}

std::string repeat(const std::string& key, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += key + " ";
    return out;
}

// Twenty-one F4 open nineteen further loops; then one Esc per step, since the re-read of
// the loop returned to would take queued Esc keys as a request to stop reading.
std::vector<Step> nesting_steps() {
    std::vector<Step> steps{{.keys = repeat("F4", 21), .expect = {{"[20]"}, {.text = "[21]", .absent = true}, {"Nr. 20"}}}};
    for (int depth = 19; depth >= 1; --depth)
        steps.push_back({.keys = "ESC", .expect = {{"[" + std::to_string(depth) + "]"}}});
    steps.push_back({.keys = "ESC"});
    return steps;
}

void setup_for(const Case& c) {
    resetSetup();
    SetupRecord& r = setup();
    r.keyLayout = static_cast<std::int16_t>(c.keys);
    r.userScreenShown = 0;
    r.commandWindowMode = 0;
    setFieldText(r.functionKeys1[0].comment, "Make");
    setFieldText(r.functionKeys1[0].command, "make");
    r.startLayout = static_cast<std::int16_t>(c.layout);
    r.fileDisplay = 0;
    r.sortMode = 0;
    r.preferences.fill(0);
    r.preferences[static_cast<std::size_t>(Pref::ConfirmExit)] = c.confirm_exit ? 1 : 0;
    r.preferences[static_cast<std::size_t>(Pref::ShowHidden)] = 1;
}

// Runs one case: the hook fires whenever the loop waits with nothing queued.
void run_case(const Case& c) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    dir.write("alpha/inner.c", "int x;\n");
    dir.write("beta/b.txt", "b\n");
    dir.write("file1.txt", "1\n");
    dir.write("file2.txt", "22\n");
    const std::string saved_cwd = std::filesystem::current_path();
    test::UiScreen ui(80, 25);
    setup_for(c);
    for (std::size_t i = 0; i < c.quick.size(); ++i)
        ASSERT_TRUE(storeQuickDirectory(static_cast<int>(i) + 1, dir / c.quick[i])) << c.name;
    set_last_directories_file(dir / "lastdirs");
    setHistoryFiles({{dir / "history0", dir / "history1"}, dir / "history.cal"});
    for (const std::string& command : c.commands) addHistory(command, kTagCommand, kTextHistory);
    std::size_t next = 0;
    std::string box = {};
    ui.console.set_dry_handler([&] { box = ui.console.screen_text(); });
    set_key_wait_hook([&] {
        if (ui.console.pending() > 0) return;
        // Waiting for the next command, nothing holds the screen (a resize would wait).
        EXPECT_FALSE(modalWindowOpen()) << c.name << ", step " << next;
        if (next > 0) check(ui, c, next - 1, box);
        box.clear();
        ASSERT_LT(next, c.steps.size()) << c.name << ": the loop did not end";
        const Step& s = c.steps[next++];
        if (s.columns > 0 && !s.resize_in_box) ui.console.set_size(s.columns, s.rows);
        if (!s.create.empty()) dir.write(s.create, "new\n");
        if (!s.remove.empty()) std::filesystem::remove_all(dir / s.remove);
        if (s.wake_up) ui.console.push_key(keys::WakeUp);
        if (s.interrupt) std::raise(SIGINT);
        ui.keys(s.keys);
        if (s.columns > 0 && s.resize_in_box) ui.console.set_size(s.columns, s.rows);
        if (!s.bytes.empty()) ui.console.push_bytes(s.bytes);
    });
    int outcome = -1;
    try {
        outcome = open_file_loop(c.layout, dir.path(), dir.path());
    } catch (const std::exception& e) {
        ADD_FAILURE() << "after step " << next << ": " << e.what() << "\n" << ui.console.screen_text();
    }
    set_key_wait_hook({});
    set_last_directories_file({});
    resetHistoryForTests();
    EXPECT_EQ(outcome, kOutcomeLeave) << c.name;
    EXPECT_EQ(next, c.steps.size()) << c.name;
    EXPECT_EQ(running_file_loops(), 0) << c.name;
    const std::string last = test::read_file(dir / "lastdirs");
    EXPECT_EQ(last.substr(0, last.find('\n')), dir.path() + c.last_first) << c.name;
    std::filesystem::current_path(saved_cwd);
}

TEST(FileLoop, StepsThroughTheDirectories) {
    const std::vector<Case> cases{
        {"two lists show the directory twice with both bars",
         kLayoutTwoLists,
         false,
         {{.keys = "Home", .expect = {{"alpha"}, {.text = "alpha", .from = 40}, {"file2.txt"}, {"ESC=End"},
                          {"Window"}}},
          {.keys = "ESC", .expect = {}}},
         ""},
        {"Enter on a directory, Backspace back onto it",
         kLayoutTwoLists,
         false,
         {{.keys = "Down Enter", .expect = {{"inner.c"}, {"/alpha "}}},
          {.keys = "Backspace", .expect = {{.text = "alpha", .cursor = true}, {.text = "inner.c", .absent = true}}},
          {.keys = "ESC", .expect = {}}},
         ""},
        {"Enter on .. goes up with the cursor on the directory left",
         kLayoutSingle,
         false,
         {{.keys = "Down Down Enter", .expect = {{"b.txt"}}},
          {.keys = "Home Enter", .expect = {{.text = "beta", .cursor = true}, {.text = "b.txt", .absent = true}}},
          // Esc typed ahead while a directory is read would ask to cancel the reading,
          // so it goes in once the loop waits again.
          {.keys = "Up Enter", .expect = {{"inner.c"}}},
          {.keys = "ESC", .expect = {}}},
         "/alpha"},
        {"Tab moves the work to the other list",
         kLayoutTwoLists,
         false,
         {{.keys = "Tab Down Enter", .expect = {{.text = "inner.c", .from = 40}, {.text = "inner.c", .to = 40, .absent = true}}},
          {.keys = "Tab Down Down Enter", .expect = {{.text = "b.txt", .to = 40}, {.text = "inner.c", .from = 40}}},
          {.keys = "ESC", .expect = {}}},
         "/beta"},
        {"a click into the other list makes it active on the entry clicked",
         kLayoutTwoLists,
         false,
         // Column 50, row 6 of the terminal: "beta" in the right list.
         {{.keys = "", .bytes = "\x1b[<0;50;6M", .expect = {{.text = "beta", .from = 40, .cursor = true}, {.text = "..", .to = 2, .plain = true}}},
          {.keys = "Enter", .expect = {{.text = "b.txt", .from = 40}, {.text = "b.txt", .to = 40, .absent = true}}},
          {.keys = "ESC", .expect = {}}},
         ""},
        {"F3 reads both directories again and the selection stays",
         kLayoutTwoLists,
         false,
         {{.keys = "Down Down Down !", .expect = {{"SELECT:          1"}}},
          {.keys = "F3", .create = "file0.txt", .expect = {{.text = "file0.txt", .to = 40}, {.text = "file0.txt", .from = 40}, {"SELECT:          1"}}},
          {.keys = "ESC", .expect = {}}},
         ""},
        {"the wake-up key reads both lists again",
         kLayoutTwoLists,
         false,
         {{.keys = "Home", .create = "file0.txt", .expect = {{.text = "file0.txt", .absent = true}}},
          {.keys = "", .wake_up = true, .expect = {{.text = "file0.txt", .to = 40}, {.text = "file0.txt", .from = 40}}},
          {.keys = "ESC", .expect = {}}},
         ""},
        {"F4 opens loops up to twenty, Esc leaves them one by one",
         kLayoutSingle,
         false,
         nesting_steps(),
         ""},
        {"Shift-F3 goes to one list with its information column and back",
         kLayoutTwoLists,
         false,
         {{.keys = "SHIFT_F3", .expect = {{"TOTAL  FILES"}, {.text = "alpha", .from = 40, .absent = true}}},
          {.keys = "SHIFT_F3", .expect = {{.text = "alpha", .from = 40}, {.text = "TOTAL  FILES", .absent = true}}},
          {.keys = "ESC", .expect = {}}},
         ""},
        {"Esc asks first when the user wants that",
         kLayoutTwoLists,
         true,
         {{.keys = "ESC", .expect = {{.text = "Exit Vormix ?", .absent = true}, {"alpha"}}, .box = " Exit Vormix ? "},
          {.keys = "ESC N", .expect = {{.text = "Exit Vormix ?", .absent = true}, {"alpha"}}},
          {.keys = "ESC Y", .expect = {}}},
         ""},
        {"a resize redraws at the new size keeping the selection",
         kLayoutTwoLists,
         false,
         {{.keys = "Down Down Down ! !", .expect = {{"SELECT:          2"}}},
          {.keys = "Home", .columns = 132, .rows = 50, .expect = {{"SELECT:          2"}, {.text = "alpha", .from = 66}, {"ESC=End"}}},
          {.keys = "ESC", .expect = {}}},
         ""},
        // The box stays on the screen and keeps the keys; the panels follow the new size
        // once it is answered.
        {"a resize while a question is open waits until it is answered",
         kLayoutTwoLists,
         true,
         {{.keys = "ESC", .columns = 100, .rows = 30, .resize_in_box = true,
           .expect = {{.text = "Exit Vormix ?", .absent = true}, {.text = "alpha", .from = 50}}, .box = " Exit Vormix ? "},
          {.keys = "g f i l e", .columns = 80, .rows = 25, .resize_in_box = true,
           .expect = {{.text = "alpha", .from = 41, .to = 42}, {.text = "Goto :", .absent = true}}, .box = "Goto : file"},
          {.keys = "ESC Y", .expect = {}}},
         ""},
        // Row 6, column 50: "beta" in the right list. A menu or a box leaves the list's
        // clicks as they were.
        {"a click works after a pulldown menu and after a question",
         kLayoutTwoLists,
         true,
         {{.keys = "ALT_W ESC", .bytes = "\x1b[<0;50;6M", .expect = {}},
          {.keys = "Enter", .expect = {{.text = "b.txt", .from = 40}}},
          {.keys = "ESC N", .bytes = "\x1b[<0;10;5M", .expect = {}},
          {.keys = "Enter", .expect = {{.text = "inner.c", .to = 40}}},
          {.keys = "ESC Y", .expect = {}}},
         "/alpha"},
    };
    for (const Case& c : cases) run_case(c);
}

// The group commands, the State window and the drive information, each from its key.
TEST(FileLoop, RunsThePanelCommands) {
    const std::vector<Case> cases{
        {"Gray + selects the files passing the mask typed",
         kLayoutTwoLists,
         false,
         {{.keys = "Gray + f i l e 1 . * Enter", .expect = {{"SELECT:          1"}, {.text = "Select :", .absent = true}}},
          {.keys = "ESC", .expect = {}}},
         ""},
        {"n selects the files that do not pass; Esc on the form changes nothing",
         kLayoutTwoLists,
         false,
         {{.keys = "n f i l e 1 . * Enter", .expect = {{"SELECT:          1"}}},
          {.keys = "Gray +", .expect = {{"SELECT:          1"}, {.text = "Select :", .absent = true}}, .box = "Select :"},
          {.keys = "ESC", .expect = {}}},
         ""},
        {"Gray * selects every file, and again none",
         kLayoutTwoLists,
         false,
         {{.keys = "Gray *", .expect = {{"SELECT:          2"}}},
          {.keys = "Gray *", .expect = {{.text = "SELECT:          2", .absent = true}}},
          {.keys = "ESC", .expect = {}}},
         ""},
        {"Gray - deselects what passes its mask",
         kLayoutTwoLists,
         false,
         {{.keys = "Gray * Gray - * 2 * Enter", .expect = {{"SELECT:          1"}}},
          {.keys = "ESC", .expect = {}}},
         ""},
        {"ALT_U deselects from the cursor on",
         kLayoutTwoLists,
         false,
         {{.keys = "Gray * End ALT_U", .expect = {{"SELECT:          1"}}},
          {.keys = "ESC", .expect = {}}},
         ""},
        {"$ keeps the unselected entries only",
         kLayoutSingle,
         false,
         {{.keys = "Down Down Down ! $", .expect = {{"file2.txt"}, {.text = "file1.txt", .absent = true}}},
          {.keys = "ESC", .expect = {}}},
         ""},
        {"k lists only the files passing the mask",
         kLayoutSingle,
         false,
         {{.keys = "k * 2 * Enter", .expect = {{"file2.txt"}, {"alpha"}, {.text = "file1.txt", .absent = true}}},
          {.keys = "ESC", .expect = {}}},
         ""},
        {"ALT_Q shows the State window over the other list at the next redraw and clears it",
         kLayoutTwoLists,
         false,
         {{.keys = "ALT_Q", .expect = {{.text = "State", .absent = true}}},
          {.keys = "F3", .expect = {{.text = "State", .from = 40}, {.text = "alpha", .from = 40, .absent = true}}},
          {.keys = "ALT_Q F3", .expect = {{.text = "State", .absent = true}, {.text = "alpha", .from = 40}}},
          {.keys = "ESC", .expect = {}}},
         ""},
        {"? opens the drive information until a key is pressed",
         kLayoutTwoLists,
         false,
         {{.keys = "?", .expect = {{.text = "Press any key !", .absent = true}, {"alpha"}}, .box = "Press any key !"},
          {.keys = "ESC", .expect = {}}},
         ""},
    };
    for (const Case& c : cases) run_case(c);
}

// The quick directories on CTRL_F1 ... CTRL_F10 and the " Change Directory " dialog on ".":
// the active list changes to the directory chosen, the other list stays.
TEST(FileLoop, ChangesToTheQuickDirectories) {
    const std::vector<Case> cases{
        {"CTRL_F1 changes the active list to quick directory 1",
         kLayoutTwoLists,
         false,
         {{.keys = "CTRL_F1", .expect = {{.text = "b.txt", .to = 40}, {.text = "b.txt", .from = 40, .absent = true}}},
          {.keys = "ESC", .expect = {}}},
         "/beta",
         {"beta"}},
        {"CTRL_F2 without a quick directory 2 stays",
         kLayoutTwoLists,
         false,
         {{.keys = "CTRL_F2", .expect = {{.text = "alpha", .to = 40}, {.text = "b.txt", .absent = true}}},
          {.keys = "ESC", .expect = {}}},
         "",
         {"beta"}},
        {". and the second button enter that directory",
         kLayoutSingle,
         false,
         {{.keys = ". Down Enter", .expect = {{"b.txt"}, {.text = "Change Directory", .absent = true}}},
          {.keys = "ESC", .expect = {}}},
         "/beta",
         {"alpha", "beta"}},
        {"Esc in the dialog changes nothing",
         kLayoutSingle,
         false,
         {{.keys = ".", .expect = {{"alpha"}, {.text = "inner.c", .absent = true}, {.text = "Change Directory", .absent = true}},
           .box = " Change Directory "},
          {.keys = "ESC", .expect = {}}},
         "",
         {"alpha", "beta"}},
    };
    for (const Case& c : cases) run_case(c);
}

// The start sequence: which directories the panels start in, the editor instead of them for a
// file argument, the notice for what is not built yet, the OS text in the second row, and a
// clean screen after the pass.
TEST(FileLoopStart, StartDirectoriesNoticeAndOsText) {
    struct StartCase {
        const char* name;
        bool restore_dirs;  // the setup asks for the last directories back
        bool file_argument;
        std::string left, right;  // the directories the panels show
        bool notice;              // " Not available yet " comes first
        bool second_given = true;  // the command line names the second directory
    };
    const std::vector<StartCase> cases{
        {"the command line's directories", false, false, "c", "d", false},
        {"named directories win over the remembered ones", true, false, "c", "d", false},
        {"the remembered directories fill the panel not named", true, false, "c", "b", false, false},
        {"a file argument: the editor instead of the panels", true, true, "c", "d", false},
    };
    for (const StartCase& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        for (const char* d : {"a", "b", "c", "d"}) dir.write(std::string(d) + "/f", "");
        const AppDirs dirs{dir / "config", dir / "state", dir / "cache", false};
        dir.write("state/vormix.__s", dir / "a" + "\n" + dir / "b" + "\n");
        const std::string saved_cwd = std::filesystem::current_path();
        test::UiScreen ui(80, 25);
        resetSetup();
        setup().startLayout = static_cast<std::int16_t>(kLayoutTwoLists);
        setup().preferences[static_cast<std::size_t>(Pref::ReturnToPreviousDirectories)] = c.restore_dirs;
        setup().preferences[static_cast<std::size_t>(Pref::ShowHidden)] = 1;
        StartOptions opts;
        opts.first_dir = dir / "c";
        if (c.second_given) opts.second_dir = dir / "d";
        if (c.file_argument) {
            opts.file_argument = dir / "c/f";
            opts.editor_line = 1;
            opts.editor_column = 3;
        }
        std::string box;
        ui.console.set_dry_handler([&] { box = ui.console.screen_text(); });
        int turns = 0;
        set_key_wait_hook([&] {
            ++turns;
            if (c.file_argument) {
                // The editor on the file at the /EL /ER place; leaving it ends the pass.
                EXPECT_TRUE(ui.console.find_text("Line 1     Row 3 ")) << ui.console.screen_text();
                EXPECT_FALSE(ui.console.find_text(" " + dir / c.left + " ")) << ui.console.screen_text();
                ui.keys("F3");
                return;
            }
            // The OS text window: one cell wider than the text, at the right end of row 2.
            const std::string os = os_text() + " ";
            EXPECT_EQ(ui.text(80 - static_cast<int>(os.size()), 1, static_cast<int>(os.size())), os);
            EXPECT_TRUE(find_in(ui, {.text = " " + dir / c.left + " ", .to = 40})) << ui.console.screen_text();
            EXPECT_TRUE(find_in(ui, {.text = " " + dir / c.right + " ", .from = 40})) << ui.console.screen_text();
            ui.keys("ESC");
        });
        EXPECT_EQ(run_start_sequence(opts, dirs), 0);
        set_key_wait_hook({});
        set_last_directories_file({});
        EXPECT_EQ(turns, 1);
        EXPECT_EQ(box.find(" Not available yet ") != std::string::npos, c.notice) << box;
        // The pass closed its windows: nothing of the panels is left.
        EXPECT_FALSE(ui.console.find_text("ESC=End")) << ui.console.screen_text();
        std::filesystem::current_path(saved_cwd);
    }
}

// A restart outcome ends the pass and the next one shows the panels with the new setting:
// the COMMANDER half-height switch puts them in the lower half of the screen.
TEST(FileLoopStart, HalfHeightRestartsIntoANewPass) {
    test::TempDir dir;
    dir.write("f", "");
    const AppDirs dirs{dir / "config", dir / "state", dir / "cache", false};
    const std::string saved_cwd = std::filesystem::current_path();
    test::UiScreen ui(80, 25);
    resetSetup();
    setup().keyLayout = static_cast<std::int16_t>(KeyLayout::Commander);
    setup().startLayout = static_cast<std::int16_t>(kLayoutTwoLists);
    StartOptions opts;
    opts.first_dir = opts.second_dir = dir.path();
    std::vector<int> frame_rows;  // the panels' top row in each pass
    set_key_wait_hook([&] {
        const auto top = ui.console.find_text("╔══");
        frame_rows.push_back(top ? top->y : -1);
        if (frame_rows.size() == 1) ui.console.push_key(menu_code::Blank1);
        else ui.keys("ESC");
    });
    EXPECT_EQ(run_start_sequence(opts, dirs), 0);
    set_key_wait_hook({});
    set_last_directories_file({});
    resetHistoryForTests();
    ASSERT_EQ(frame_rows.size(), 2u) << ui.console.screen_text();
    EXPECT_LT(frame_rows[0], 3);
    EXPECT_GE(frame_rows[1], 12);
    EXPECT_EQ(setup().halfHeightMode, 1);
    std::filesystem::current_path(saved_cwd);
}

// Half-height mode: the rows above the panels show the last lines printed by commands
// that ran with an output window, newest at the bottom, control bytes made harmless.
TEST(FileLoopStart, HalfHeightShowsTheCapturedOutputAbove) {
    test::TempDir dir;
    dir.write("f", "");
    const AppDirs dirs{dir / "config", dir / "state", dir / "cache", false};
    const std::string saved_cwd = std::filesystem::current_path();
    test::UiScreen ui(80, 25);
    resetSetup();
    setup().keyLayout = static_cast<std::int16_t>(KeyLayout::Commander);
    setup().startLayout = static_cast<std::int16_t>(kLayoutTwoLists);
    setup().halfHeightMode = 1;
    exec::remember_output("older line\nfirst line\r\nsecond\x1b[31m\tline\n");
    StartOptions opts;
    opts.first_dir = opts.second_dir = dir.path();
    std::optional<CellPos> first, second, frame;
    set_key_wait_hook([&] {
        first = ui.console.find_text("first line");
        second = ui.console.find_text("second?[31m line");
        frame = ui.console.find_text("╔══");
        ui.keys("ESC");
    });
    EXPECT_EQ(run_start_sequence(opts, dirs), 0);
    set_key_wait_hook({});
    set_last_directories_file({});
    resetHistoryForTests();
    std::filesystem::current_path(saved_cwd);
    ASSERT_TRUE(first && second && frame) << ui.console.screen_text();
    EXPECT_EQ(second->y, first->y + 1);
    EXPECT_EQ(second->y, frame->y - 1) << ui.console.screen_text();
    EXPECT_EQ(first->x, 0);
}

}  // namespace
}  // namespace vx

namespace vx {
namespace {

// Setup, Emulation, COMMANDER: the loop ends with the restart outcome and the setup
// holds the new key layout.
TEST(FileLoop, EmulationChoiceRestartsWithTheNewKeyLayout) {
    test::TempDir dir;
    const std::string saved_cwd = std::filesystem::current_path();
    test::UiScreen ui(80, 25);
    resetSetup();
    setup().keyLayout = 0;
    setup().preferences.fill(0);
    int turns = 0;
    set_key_wait_hook([&] {
        if (ui.console.pending() > 0) return;
        // Alt-T opens Setup; "u" is the hotkey of " Em^ulation", "C" of "^COMMANDER".
        if (++turns == 1) ui.keys("ALT_T u C ESC");
        else ui.keys("ESC");
    });
    const int outcome = open_file_loop(kLayoutTwoLists, dir.path(), dir.path());
    set_key_wait_hook({});
    EXPECT_EQ(outcome, kOutcomeRestart);
    EXPECT_EQ(setup().keyLayout, static_cast<int>(KeyLayout::Commander));
    std::filesystem::current_path(saved_cwd);
}

// User function keys, "Goto :", the command window, the question this file or the
// selected ones, the user screen and an interrupt from outside.
TEST(FileLoop, RunsTheLoopCommands) {
    signals::install();
    const std::vector<Case> cases{
        {"Ins steps through the user key sets and back to the key bar",
         kLayoutTwoLists,
         false,
         {{.keys = "Ins", .expect = {{"Function key  1:"}, {"Make"}, {.text = "ESC=End", .absent = true}}},
          {.keys = "Ins Ins", .expect = {{"Function key  3:"}, {.text = "Make", .absent = true}}},
          {.keys = "Ins", .expect = {{.text = "Function key", .absent = true}, {"ESC=End"}}},
          {.keys = "ESC", .expect = {}}},
         ""},
        {"g finds a name in the list, ALT_G the next one",
         kLayoutSingle,
         false,
         {{.keys = "g f i l e * Enter", .expect = {{.text = "file1.txt", .cursor = true}}},
          {.keys = "ALT_G", .expect = {{.text = "file2.txt", .cursor = true}}},
          {.keys = "ESC", .expect = {}}},
         ""},
        {"g with a path enters it",
         kLayoutSingle,
         false,
         {{.keys = "g a l p h a / Enter", .expect = {{"inner.c"}}},
          {.keys = "ESC", .expect = {}}},
         "/alpha"},
        {"the command window shows the cursor entry's path",
         kLayoutTwoLists,
         false,
         {{.keys = "Down Down Down", .expect = {{"/file1.txt"}}},
          {.keys = "Enter", .expect = {{"/file2.txt"}, {.text = "/file1.txt", .absent = true}}},
          {.keys = "r z z z Enter", .expect = {{"/zzz"}, {.text = "/file2.txt", .absent = true}}},
          {.keys = "ESC", .expect = {}}},
         ""},
        // The list's directory and its parents vanish: Backspace, F3 and Enter on ".." go
        // to the nearest directory that exists.
        {"a vanished directory gives way to its nearest existing parent",
         kLayoutSingle,
         false,
         {{.keys = "F3", .create = "deep/a/b/f.txt", .expect = {{"deep"}}},
          {.keys = "Down Down Down Enter Down Enter Down Enter", .expect = {{"f.txt"}}},
          {.keys = "Backspace", .remove = "deep/a", .expect = {{.text = "a", .cursor = false}, {.text = "f.txt", .absent = true}, {"/deep "}}},
          {.keys = "F3", .remove = "deep", .expect = {{.text = "deep", .absent = true}, {"beta"}}},
          {.keys = "Home Down Enter", .expect = {{"inner.c"}}},
          {.keys = "Home Enter", .remove = "alpha", .expect = {{.text = "alpha", .absent = true}, {"beta"}}},
          {.keys = "ESC", .expect = {}}},
         ""},
        {"a command for this file or the selected ones asks which with files selected",
         kLayoutTwoLists,
         false,
         {{.keys = "Down Down Down ! ! ALT_F C", .expect = {{"SELECT:          2"}}, .box = "Select Files"},
          {.keys = "ESC", .expect = {}}},
         ""},
        {"an interrupt from outside asks whether to abort",
         kLayoutTwoLists,
         false,
         {{.keys = "", .box = "Abort program", .interrupt = true},
          {.keys = "ESC", .expect = {}}},
         ""},
        {"the Right menu's Long switches the right list only",
         kLayoutTwoLists,
         false,
         {{.keys = "F9 Left Enter L", .expect = {{.text = "<D>", .from = 40}, {.text = "<D>", .to = 40, .absent = true}}},
          {.keys = "ESC", .expect = {}}},
         "",
         {},
         KeyLayout::Commander},
        {"ALT_7 stores the directory, comma goes back to it from elsewhere",
         kLayoutSingle,
         false,
         {{.keys = "ALT_7", .expect = {}, .box = "stored"},
          {.keys = "Down Enter", .expect = {{"inner.c"}}},
          {.keys = ", Enter", .expect = {{"file1.txt"}, {.text = "inner.c", .absent = true}}},
          {.keys = "ESC", .expect = {}}},
         ""},
        {"the COMMANDER command line keeps its text and cursor when the screen is rebuilt",
         kLayoutTwoLists,
         false,
         // The line hands Ctrl-O to the loop, which shows and hides the user screen.
         {{.keys = "a b c CTRL_O CTRL_O Z CTRL_O CTRL_O", .expect = {{">abcZ"}}},
          {.keys = "Y CTRL_O CTRL_O", .expect = {{">abcZY"}}},
          {.keys = "ESC", .expect = {}}},
         "",
         {},
         KeyLayout::Commander},
        {"CTRL_E brings the last command into the COMMANDER command line",
         kLayoutTwoLists,
         false,
         {{.keys = "CTRL_E", .expect = {{">make all"}}},
          {.keys = "CTRL_X", .expect = {{.text = "make all", .absent = true}}},
          {.keys = "ESC", .expect = {}}},
         "",
         {},
         KeyLayout::Commander,
         {"make all"}},
        {"CTRL_O shows the user screen and back",
         kLayoutTwoLists,
         false,
         {{.keys = "CTRL_O", .expect = {{">"}}, .user_screen = 1},
          // A command typed there runs (cd is Vormix's own) and the user screen stays.
          {.keys = "c d Space a l p h a Enter", .expect = {{"/alpha>"}}, .user_screen = 1},
          {.keys = "CTRL_O", .expect = {{"inner.c"}}, .user_screen = 0},
          {.keys = "ESC", .expect = {}}},
         "/alpha",
         {},
         KeyLayout::Commander},
    };
    for (const Case& c : cases) run_case(c);
    signals::reset_flags_for_tests();
}

}  // namespace
}  // namespace vx
