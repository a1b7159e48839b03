// Pulldowns, the menu bar and the menu tables on the headless screen: keys, hotkeys,
// Alt-letters, clicks and the wheel, what is drawn, and what the tables hold.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/dialog_zones.h"
#include "ui/menu_bar.h"
#include "ui/menu_tables.h"
#include "ui/pulldown.h"
#include "ui_test_support.h"

namespace vx {
namespace {

// Queues a script: key names, "@x,y" for a left click at the 0-based cell (x, y).
void queue(test::UiScreen& ui, std::string_view script) {
    // The script is split on single spaces and empty words are skipped, so doubled or trailing
    // spaces are harmless. Each word that does not start with '@' goes to ui.keys as a key name.
    std::size_t i = 0;
    while (i < script.size()) {
        // find returns npos when no space follows, and min clamps that to the script's end, so the
        // last word runs to the end of the string.
        const std::size_t end = std::min(script.find(' ', i), script.size());
        const std::string word(script.substr(i, end - i));
        // This can step one past the end after the last word, which ends the loop.
        i = end + 1;
        if (word.empty()) continue;
        if (word[0] != '@') {
            ui.keys(word);
            continue;
        }
        const std::size_t comma = word.find(',');
        // The digits between '@' and the comma are x and those after it are y, each made 1-based.
        // For example, "@11,0" gives "12;1". stoi throws on a word with no number.
        const std::string at = std::to_string(std::stoi(word.substr(1, comma - 1)) + 1) + ";" +
                               std::to_string(std::stoi(word.substr(comma + 1)) + 1);
        // A press ('M') and then a release ('m') in the xterm SGR mouse encoding, both with button
        // 0, the left one.
        ui.console.push_bytes("\x1b[<0;" + at + "M\x1b[<0;" + at + "m");
    }
}

// A private copy of a table bar, so that tests never move the tables' highlights.
struct BarCopy {
    // The copies the bar's pointers are aimed at. BarCopy must not itself be copied, because the
    // copied bar would still point into this vector.
    std::vector<Pulldown> pulldowns;
    MenuBar bar;
    explicit BarCopy(const MenuBar& from) : bar(from) {
        for (const Pulldown* p : from.pulldowns) pulldowns.push_back(*p);
        // The pointers are set only after every push_back. A push_back can reallocate and move the
        // earlier elements, which would leave pointers taken inside the first loop dangling.
        for (std::size_t i = 0; i < pulldowns.size(); ++i) bar.pulldowns[i] = &pulldowns[i];
    }
};

// These follow the order of the table bar's titles as they are drawn: Window, File, Directory,
// Special, Setup.
enum BarIndex { kWindowMenu, kFileMenu, kDirectoryMenu, kSpecialMenu, kSetupMenu };

Pulldown pulldownOf(int index) {
    // The result is a copy, so a test that moves its highlight or position leaves the table's own
    // pulldown as it was.
    return *vormixMenuBar().pulldowns[static_cast<std::size_t>(index)];
}

struct PulldownMenuTest : ::testing::Test {
    test::UiScreen ui;
};

// One scripted run of a pulldown. current is the highlight before the keys, currentAfter is the
// highlight when runPulldown returns, and command is compared as a KeyCode (0 when nothing is
// chosen).
struct PulldownCase {
    int pulldown;
    int current;
    const char* keys;
    MenuOutcome outcome;
    std::uint32_t command;
    int currentAfter;
};

TEST_F(PulldownMenuTest, KeysMoveWrapSkipSeparatorsAndChoose) {
    using O = MenuOutcome;
    const PulldownCase cases[] = {
        {kWindowMenu, 17, "Down Enter", O::Chosen, 0x1034, 0},   // last wraps to " ^Short"
        {kWindowMenu, 0, "Up Enter", O::Chosen, 0x1074, 17},     // first wraps to the last
        {kWindowMenu, 6, "Up Enter", O::Chosen, 0x1037, 4},      // " ^Name" over the line
        {kWindowMenu, 11, "Down Enter", O::Chosen, 0x1044, 13},  // " ^Mode" over the line
        {kWindowMenu, 9, "Home Enter", O::Chosen, 0x1034, 0},
        {kWindowMenu, 0, "End Enter", O::Chosen, 0x1074, 17},
        {kWindowMenu, 9, "s", O::Chosen, 0x1034, 0},  // the first " ^S..." wins
        {kFileMenu, 0, "d", O::Chosen, 0x100F, 5},
        {kFileMenu, 0, "D", O::Chosen, 0x100F, 5},
        {kFileMenu, 0, "ALT_D", O::Chosen, 0x100F, 5},          // Alt still held
        {kFileMenu, 0, "r", O::Chosen, 'r', 7},                 // an entry that returns a key
        {kFileMenu, 0, "ü z CTRL_A F5 ESC", O::Escaped, 0, 0},  // no entry has these
        {kFileMenu, 3, "Left", O::Left, 0, 3},
        {kFileMenu, 3, "Right", O::Right, 0, 3},
        {kWindowMenu, 0, "WheelDown Enter", O::Chosen, 0x1036, 3},    // three entries down
        {kWindowMenu, 4, "WheelDown Enter", O::Chosen, 0x1047, 8},    // the line does not count
        {kWindowMenu, 15, "WheelDown Enter", O::Chosen, 0x1074, 17},  // stops at the end
        {kWindowMenu, 1, "WheelUp Enter", O::Chosen, 0x1034, 0},      // and at the start
    };
    // Each case starts from a fresh copy of the table pulldown, so no highlight carries over from
    // the case before.
    for (const PulldownCase& c : cases) {
        SCOPED_TRACE(std::string("pulldown ") + std::to_string(c.pulldown) + " keys " + c.keys);
        Pulldown p = pulldownOf(c.pulldown);
        p.current = c.current;
        ui.keys(c.keys);
        const PulldownResult r = runPulldown(p);
        EXPECT_EQ(r.outcome, c.outcome);
        EXPECT_EQ(r.command, KeyCode(c.command));
        EXPECT_EQ(p.current, c.currentAfter);
        // An empty queue shows the pulldown read every scripted key. In the Escaped case, the keys
        // that match no entry are read and dropped until ESC.
        EXPECT_EQ(ui.console.pending(), 0u);
    }
}

// While mark is alive, Left and Right do not leave the pulldown. The highlight stays on entry 0,
// and Enter chooses its command.
TEST_F(PulldownMenuTest, UserMenuOutsidePanelsIgnoresLeftAndRight) {
    Pulldown p = pulldownOf(kFileMenu);
    {
        UserMenuOutsidePanels mark;
        ui.keys("Left Right Enter");
        const PulldownResult r = runPulldown(p);
        EXPECT_EQ(r.outcome, MenuOutcome::Chosen);
        EXPECT_EQ(r.command, KeyCode(0x100C));
    }
    // Once mark is gone, Right ends the pulldown with the Right outcome again.
    ui.keys("Right");
    EXPECT_EQ(runPulldown(p).outcome, MenuOutcome::Right);
}

// A small pulldown at column 5, row 3 (window corner at 0-based 4, 2): entries on rows
// 3, 4 (the line) and 5, interior columns 5-11.
Pulldown sample(std::vector<MenuItem> items) {
    Pulldown p;
    p.x = 5;
    p.y = 3;
    p.items = std::move(items);
    return p;
}

// help defaults to 0 for entries whose help topic a test does not check.
MenuItem plain(std::string text, std::uint32_t command, int help = 0) {
    MenuItem m;
    m.text = std::move(text);
    m.command = KeyCode(command);
    m.helpTopic = help;
    return m;
}

// The action runs while the pulldown is still drawn, so it records the three entry rows and checks
// their colours right then.
TEST_F(PulldownMenuTest, DrawsFrameLineHighlightAndHotkeysAndRunsActions) {
    const std::uint8_t body = colour(ColorRole::Pulldown);
    const std::uint8_t line = colour(ColorRole::PulldownLine);
    const std::uint8_t hot = colour(ColorRole::Hotkey);
    std::vector<int> ran;
    std::string shown;
    MenuItem beta = plain(" B^eta", 0x1234, 77);
    beta.actionData = 42;
    beta.action = [&](int data) {
        ran.push_back(data);
        shown = ui.row(3) + "|" + ui.row(4) + "|" + ui.row(5);
        EXPECT_EQ(ui.attr(7, 3), body);  // " ^Alpha": plain
        EXPECT_EQ(ui.attr(6, 5), line);  // " B^eta": highlighted
        EXPECT_EQ(ui.attr(7, 5), hot);   // its hotkey
        EXPECT_EQ(ui.attr(8, 5), line);
        EXPECT_EQ(ui.attr(11, 5), line);  // the highlight fills the interior
        EXPECT_EQ(ui.attr(12, 5), colour(ColorRole::PulldownFrame));
        EXPECT_EQ(currentWindow()->helpTopic, 77);
        // Returning KeepOpen on the first run and CloseMenu on the second makes the script "Down
        // Enter e" run the action twice. Down skips the line to " B^eta", Enter runs it and stays
        // open, and the hotkey 'e' runs it again and closes.
        return ran.size() == 1 ? AfterAction::KeepOpen : AfterAction::CloseMenu;
    };
    Pulldown p = sample({plain(" ^Alpha", 1, 76), MenuItem::line(), beta});
    ui.keys("Down Enter e");
    const PulldownResult r = runPulldown(p);
    EXPECT_EQ(r.outcome, MenuOutcome::Chosen);
    EXPECT_EQ(r.command, KeyCode());  // an action ran
    EXPECT_EQ(ran, (std::vector<int>{42, 42}));
    // Columns 0-3 of row 3 lie outside the window, so the row starts with four spaces before the
    // left frame at column 4.
    EXPECT_EQ(shown.find("    │ Alpha │"), 0u) << shown;
    EXPECT_NE(shown.find("├───────┤"), std::string::npos) << shown;
    EXPECT_NE(shown.find("│ Beta  │"), std::string::npos) << shown;
    // Nine cells of row 2 from column 4 cover the top frame, and they are blank again once the
    // pulldown has restored what it covered.
    EXPECT_EQ(ui.text(4, 2, 9), "         ");  // closed: the screen is back
}

// The sample pulldown sits at window corner (4, 2), with entries on rows 3 and 5 and the line on
// row 4.
TEST_F(PulldownMenuTest, ClicksChooseEntriesAndOutsideCloses) {
    struct Case {
        const char* script;
        MenuOutcome outcome;
        std::uint32_t command;
    } const cases[] = {
        {"@7,5", MenuOutcome::Chosen, 2},       // on " ^Beta"
        {"@11,3", MenuOutcome::Chosen, 1},      // the last interior column of " ^Alpha"
        {"@7,4 ESC", MenuOutcome::Escaped, 0},  // on the line: nothing
        {"@40,20", MenuOutcome::Escaped, 0},    // outside
        {"@4,3", MenuOutcome::Escaped, 0},      // the left frame is outside
    };
    // A click on the line chooses nothing, so that case also needs ESC to end. Every other case
    // ends with its one click.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        Pulldown p = sample({plain(" ^Alpha", 1), MenuItem::line(), plain(" ^Beta", 2)});
        queue(ui, c.script);
        const PulldownResult r = runPulldown(p);
        EXPECT_EQ(r.outcome, c.outcome);
        EXPECT_EQ(r.command, KeyCode(c.command));
    }
}

// The hotkey is the character after the first caret, in upper case. Only that first caret is
// removed, and a caret at the very end gives no hotkey and is simply dropped.
TEST(PulldownHotkeyTest, FirstCaretMarksTheUpperCaseHotkey) {
    const struct {
        const char* text;
        char hotkey;
        const char* shown;
    } cases[] = {
        {" ^Window", 'W', " Window"},
        {" Di^rectory", 'R', " Directory"},
        {"^a", 'A', "a"},
        {" ^Ega/Video^mode", 'E', " Ega/Video^mode"},
        {" Swap windows", 0, " Swap windows"},
        {"end^", 0, "end"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(menuHotkey(c.text), c.hotkey) << c.text;
        EXPECT_EQ(withoutHotkeyMark(c.text), c.shown) << c.text;
    }
}

struct MenuBarTest : ::testing::Test {
    test::UiScreen ui;
};

// Passing true asks the bar only to draw its titles. The background window is there so the test
// can show that drawing leaves it current.
TEST_F(MenuBarTest, DrawOnlyDrawsTheTitlesAndReturns) {
    WindowSlot background;
    ASSERT_EQ(openBackgroundWindow(background), 0);
    BarCopy b(vormixMenuBar());
    EXPECT_EQ(runMenuBar(b.bar, true), KeyCode());
    EXPECT_EQ(ui.row(0).substr(0, 43), "  Window  File  Directory  Special   Setup ");
    EXPECT_EQ(ui.attr(2, 0), colour(ColorRole::Hotkey));     // W
    EXPECT_EQ(ui.attr(3, 0), colour(ColorRole::Pulldown));   // no highlight
    EXPECT_EQ(ui.attr(79, 0), colour(ColorRole::Pulldown));  // the whole width
    EXPECT_EQ(currentWindow(), background.get());
    // The pulldowns hang below their titles.
    EXPECT_EQ(b.pulldowns[kSpecialMenu].x, 27);
    EXPECT_EQ(b.pulldowns[kSpecialMenu].y, 2);
}

// Plain letters, Alt with a letter that no title has, function keys and non-ASCII keys do not open
// the bar.
TEST_F(MenuBarTest, KeysThatAreNoTitleAltLetterComeBackUntouched) {
    BarCopy b(vormixMenuBar());
    const int flushes = ui.console.flush_count();
    for (KeyCode k :
         {KeyCode('f'), KeyCode('F'), keys::Alt('q'), keys::F(5), KeyCode::unicode(U'ü')})
        EXPECT_EQ(runMenuBar(b.bar, false, k), k) << k.name();
    // An unchanged flush count shows nothing was drawn while each key was handed back.
    EXPECT_EQ(ui.console.flush_count(), flushes);
    EXPECT_EQ(b.bar.current, 0);
}

// initial is the key passed to runMenuBar. kOpenMenuBar opens the bar with no pulldown down, while
// Alt-letters open their title's pulldown at once.
struct BarCase {
    const char* name;
    KeyCode initial;
    int current;  // the bar's highlight before
    const char* script;
    std::uint32_t result;
    int currentAfter;
};

TEST_F(MenuBarTest, OpensWalksAndClosesAsTheKeysSay) {
    const KeyCode open = kOpenMenuBar;
    const BarCase cases[] = {
        {"Alt-letter opens", keys::Alt('f'), 0, "d", 0x100F, kFileMenu},
        {"Right opens the next", keys::Alt('w'), 0, "Right Enter", 0x100C, kFileMenu},
        {"Right wraps to the first", keys::Alt('t'), 0, "Right Enter", 0x1034, kWindowMenu},
        {"Left wraps to the last", keys::Alt('w'), 0, "Left Left Enter", 0x1008, kSpecialMenu},
        {"letter then Esc closes all", open, 0, "t ESC", 0, kSetupMenu},
        {"Alt-letter then Esc closes all", keys::Alt('t'), 0, "ESC", 0, kSetupMenu},
        {"Enter then Esc back to bar", open, kSetupMenu, "Enter ESC Left Enter Enter", 0x1008,
         kSpecialMenu},
        {"bar walks without opening", open, 0, "Left Left Right Left Enter s", 0x1003,
         kSpecialMenu},
        {"Esc on the bar", open, 2, "ESC", 0, 2},
        {"Alt-letter on the bar", open, 0, "ALT_R d", keys::F(2).value(), kDirectoryMenu},
        {"click on title, then entry", open, 0, "@11,0 @11,7", 0x100F, kFileMenu},
        {"click outside the pulldown", keys::Alt('w'), 0, "@70,20", 0, kWindowMenu},
        {"click outside the bar", open, 0, "@70,20", 0, 0},
        {"wheel in a pulldown", keys::Alt('w'), 0, "WheelDown Enter", 0x1036, kWindowMenu},
        {"bar ignores others", open, 0, "WheelDown ShiftState WakeUp F5 z ESC", 0, 0},
    };
    // result is the command of the chosen entry, or 0 when the bar was left without a choice.
    // currentAfter shows the highlight the bar keeps afterwards; for example, ESC on the bar
    // leaves it on title 2.
    for (const BarCase& c : cases) {
        SCOPED_TRACE(c.name);
        BarCopy b(vormixMenuBar());
        b.bar.current = c.current;
        queue(ui, c.script);
        const KeyCode got = runMenuBar(b.bar, false, c.initial);
        EXPECT_EQ(got, KeyCode(c.result)) << got.name();
        EXPECT_EQ(b.bar.current, c.currentAfter);
        EXPECT_EQ(ui.console.pending(), 0u);
        // A blank row 0 shows the bar restored the screen it covered, whatever way it ended.
        EXPECT_EQ(ui.row(0), std::string(80, ' '));  // the bar is gone again
    }
}

// Alt-t opens Setup. Down Enter chooses " ^Colors", whose handler result keeps the menu open; End
// Enter chooses the last entry, " ^Save setup ", whose result closes it. runMenuBar then returns
// an empty KeyCode.
TEST_F(MenuBarTest, SetupEntriesRunTheSettingsHandler) {
    std::vector<int> numbers;
    setSettingsHandler([&](int n) {
        numbers.push_back(n);
        return n == settings_action::SaveSetup ? AfterAction::CloseMenu : AfterAction::KeepOpen;
    });
    BarCopy b(vormixMenuBar());
    ui.keys("Down Enter End Enter");  // " ^Colors" stays open, " ^Save setup " closes
    EXPECT_EQ(runMenuBar(b.bar, false, keys::Alt('t')), KeyCode());
    EXPECT_EQ(numbers, (std::vector<int>{settings_action::Colors, settings_action::SaveSetup}));
    // Clearing the handler keeps later tests from calling a lambda that captures this test's local
    // vector.
    setSettingsHandler(nullptr);
}

// Every table: the size limits, a letter hotkey on every bar title, and an entry that
// does something behind every line that is not a divider.
// A menu remembers where it was left; resetMenus gives every menu its first state back.
TEST_F(MenuBarTest, ResetPutsEveryMenuBackAsItWasMade) {
    // This works on the real tables, not on a BarCopy, so the highlights and the position it
    // changes are shared state until resetMenus runs.
    MenuBar& bar = vormixMenuBar();
    const int bar_x = bar.pulldowns[2]->x;
    // Alt-r opens the third title, " Di^rectory", and two Downs move its highlight from entry 0 to
    // entry 2.
    ui.keys("Down Down Enter");  // " Di^rectory", its third entry
    runMenuBar(bar, false, keys::Alt('r'));
    Pulldown& quick = quickFileMenu();
    ui.keys("Down Enter");
    runPulldown(quick);
    quick.x = 40;
    ASSERT_EQ(bar.current, 2);
    ASSERT_EQ(bar.pulldowns[2]->current, 2);
    ASSERT_EQ(quick.current, 1);

    resetMenus();
    EXPECT_EQ(bar.current, 0);
    EXPECT_EQ(bar.pulldowns[2]->current, 0);
    EXPECT_EQ(bar.pulldowns[2]->x, bar_x);
    EXPECT_EQ(quick.current, 0);
    // 10 is the column the quick file menu is built with, so the x of 40 set above has been
    // undone.
    EXPECT_EQ(quick.x, 10);
}

TEST(MenuTablesTest, LimitsTitlesAndEntries) {
    for (MenuBar* bar :
         {&vormixMenuBar(), &commanderMenuBar(), &editorMenuBar(), &viewerMenuBar()}) {
        EXPECT_LE(bar->pulldowns.size(), static_cast<std::size_t>(kMaxBarTitles));
        for (const Pulldown* p : bar->pulldowns) {
            SCOPED_TRACE(p->title);
            const char hotkey = menuHotkey(p->title);
            EXPECT_TRUE(hotkey >= 'A' && hotkey <= 'Z');
            EXPECT_LE(p->items.size(), static_cast<std::size_t>(kMaxPulldownItems));
            for (const MenuItem& m : p->items) {
                if (m.separator) continue;
                // A non-separator entry passes when it has an action or a nonzero command.
                EXPECT_TRUE(m.action || m.command) << m.text;
            }
        }
    }
    for (Pulldown* p : {&quickFileMenu(), &currentOrSelectedMenu(), &colourMenu(), &programsMenu(),
                        &sortModeMenu(), &displayModeMenu(), &commandWindowMenu(),
                        &fileDisplayMenu(), &videoModeMenu(), &emulationMenu()})
        EXPECT_LE(p->items.size(), static_cast<std::size_t>(kMaxPulldownItems)) << p->title;
}

// The title columns are where the main screen and the editor put their title zones.
TEST(MenuTablesTest, TitleColumnsMatchTheScreensZones) {
    // Each number is the column of one title on the drawn bar, in the same order as BarIndex for
    // the first bar.
    EXPECT_EQ(menuBarColumns(vormixMenuBar()), (std::vector<int>{2, 10, 16, 27, 37}));
    EXPECT_EQ(menuBarColumns(commanderMenuBar()), (std::vector<int>{2, 10, 16, 27, 37, 44}));
    EXPECT_EQ(menuBarColumns(editorMenuBar()), (std::vector<int>{2, 8, 16, 23}));
    // Both bars hold the same Pulldown object, so a highlight moved in one shows in the other.
    EXPECT_EQ(commanderMenuBar().pulldowns[0], vormixMenuBar().pulldowns[0]);  // shared
}

// Entries 0 to 20 are colour roles in scheme order, and entry 21 is the monochrome switch.
TEST(MenuTablesTest, ColourMenuFollowsTheSchemeOrder) {
    const Pulldown& p = colourMenu();
    ASSERT_EQ(p.items.size(), 22u);
    EXPECT_EQ(p.items[0].text, colorRoleLabel(ColorRole::Main));
    EXPECT_EQ(p.items[4].text, colorRoleLabel(ColorRole::PulldownLine));
    EXPECT_EQ(p.items[19].text, colorRoleLabel(ColorRole::Background));
    EXPECT_EQ(p.items[21].text, "M^onochrome-colors");
    // Each entry's command equals its index, so a chosen command can serve as the position in the
    // colour menu.
    for (std::size_t i = 0; i < p.items.size(); ++i) EXPECT_EQ(p.items[i].command.value(), i);
}

}  // namespace
}  // namespace vx
