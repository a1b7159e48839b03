// The message, question, choice and hint boxes, the break-in question and the
// out-of-memory report, on a headless 80x25 screen.
#include "ui/message_box.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/headless_console.h"
#include "platform/key_reader.h"
#include "platform/screen.h"
#include "platform/signals.h"
#include "ui/colors.h"
#include "ui/out_of_memory.h"
#include "ui/window.h"
#include "ui_test_support.h"

// The ui test binary's global allocator: plain malloc, except that while the flag is
// set every request fails, as when memory is exhausted.
namespace {
// Relaxed ordering is enough here because the tests set and clear the flag on the thread that
// allocates.
std::atomic<bool> g_failAllocations{false};
}  // namespace

// Replacing the plain form is enough for array new too, since the default operator new[] forwards
// to it. A zero-byte request asks malloc for one byte, so a valid request never yields a null
// pointer.
void* operator new(std::size_t n) {
    if (g_failAllocations.load(std::memory_order_relaxed)) throw std::bad_alloc();
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
// Memory comes from malloc, so both delete forms must give it back with free.
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace vx {
namespace {

// Carets mark the hotkeys S, A, C, Y, N and E, and the buttons sit in that order. The first
// button, Skip, is the one preselected.
constexpr char kCopyButtons[] =
    "   < ^Skip >   < ^All >   < ^Cancel >   <^Yes >   < ^No   >  < Only N^Ew >";

// This gives the same press-and-release SGR sequence as a script click in the menu tests, 1-based
// on the wire.
std::string sgrClick(int x, int y) {  // 0-based cell
    const std::string at = std::to_string(x + 1) + ";" + std::to_string(y + 1);
    return "\x1b[<0;" + at + "M\x1b[<0;" + at + "m";
}

struct BoxFixture : ::testing::Test {
    test::UiScreen ui;
    // waits counts each time a box asked for a key that the queue did not hold. A test expecting 0
    // thus shows its box took only queued keys.
    int waits = 0;

    BoxFixture() {
        // The toolkit has just forgotten every window, the kept error box record too.
        resetErrorBoxForTests();
        ui.console.set_dry_handler([this] { ++waits; });
    }

    // Runs `check` on the screen as it stands when the box waits for a key that no test
    // queued; the box then receives Esc.
    void onWait(std::function<void()> check) {
        // check is captured by value, so the handler keeps working after the caller's argument is
        // gone.
        ui.console.set_dry_handler([this, check] {
            ++waits;
            check();
        });
    }

    // Everything the console shows, characters and attributes.
    std::string dump() const {
        // The size is fixed at 80x25 to match the fixture's screen, so comparing two dumps
        // compares every cell and colour.
        std::string out = ui.console.screen_text();
        for (int y = 0; y < 25; ++y)
            for (int x = 0; x < 80; ++x) out += std::to_string(ui.attr(x, y)) + ",";
        return out;
    }
};

using MessageBoxTest = BoxFixture;
using AskTest = BoxFixture;
using OutOfMemoryTest = BoxFixture;

// Each case's outer box is derived from its text. Width is the text's cells plus 3, but never
// below 30 (for example, 40 cells give 43), and height is the line count plus 3. Left comes out as
// (80 - width) / 2 - 1: 37 / 2 = 18, so 17. The rows in the comments are 1-based, one more than
// top.
TEST_F(MessageBoxTest, SizeAndPlaceFollowTheText) {
    struct Case {
        std::string text;
        std::string first;             // the first character shown
        int left, top, width, height;  // 0-based outer box
    };
    const std::string wide = "\u5BBD";
    const Case cases[] = {
        {"0123456789", "0", 24, 14, 30, 4},                         // one line: row 15
        {"a\nb\nc\nd\ne\nf\ng\nh\ni", "a", 24, 5, 30, 12},          // 8 + 19 >= 25: (25-12)/2
        {"a\nb\nc\nd\ne\nf\ng", "a", 24, 6, 30, 10},                // 6 + 19 = 25: centred
        {"a\nb\nc\nd\ne\nf", "a", 24, 14, 30, 9},                   // 5 + 19 < 25: row 15
        {std::string(40, 'w'), "w", 17, 14, 43, 4},                 // measure 41: width 43
        {std::string(29, 'w'), "w", 23, 14, 32, 4},                 // measure 30: all 29 shown
        {wide + wide + std::string(28, 'w'), wide, 21, 14, 35, 4},  // 32 cells
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::uint8_t body = colour(ColorRole::Message);
        onWait([&] {
            const int bottom = c.top + c.height - 1, right = c.left + c.width - 1;
            EXPECT_EQ(ui.ch(c.left, c.top), U'\u2580');  // block frame, top left
            EXPECT_EQ(ui.ch(right, c.top), U'\u2580');
            // The cell right of the top row stays blank because the shadow column starts one row
            // lower.
            EXPECT_EQ(ui.ch(right + 1, c.top), U' ');
            EXPECT_EQ(ui.attr(c.left - 1, c.top + 1), 0x07);  // untouched left of it
            EXPECT_EQ(ui.attr(right, bottom), body);
            EXPECT_EQ(ui.attr(right + 1, c.top + 1), 0x08);    // shadow column
            EXPECT_EQ(ui.attr(c.left + 1, bottom + 1), 0x08);  // shadow row
            EXPECT_EQ(ui.text(c.left + 1, c.top + 1, 1), c.first);
            // The whole first line fits inside the frame.
            const std::string line = c.text.substr(0, c.text.find('\n'));
            // Only all-'w' lines are compared in full, because in the wide-character case the
            // text's bytes do not match its cells one for one.
            if (line.find_first_not_of('w') == std::string::npos) {
                EXPECT_EQ(ui.text(c.left + 1, c.top + 1, static_cast<int>(line.size())), line);
            }
            EXPECT_EQ(ui.text(c.left + 1, bottom - 1, 15), "Press any key !");
        });
        // The dry handler runs the checks and the box then receives Esc, which it returns.
        EXPECT_EQ(showMessage(c.text), keys::Esc);
    }
    EXPECT_EQ(waits, static_cast<int>(std::size(cases)));
}

// The pseudo keys are read and skipped without answering, so the box ends on 'q' and never waits.
TEST_F(MessageBoxTest, PseudoKeysDoNotAnswer) {
    for (KeyCode k : {keys::ShiftState, keys::WakeUp, keys::Paste, keys::WheelUp, keys::WheelDown})
        ui.console.push_key(k);
    ui.keys("q");
    EXPECT_EQ(showMessagef("%d files", 3), KeyCode('q'));
    EXPECT_EQ(waits, 0);
}

// The caret takes no cell: "Press " is six cells, so the Q at offset 6 has the hotkey colour, and
// the cells on either side keep the message colour.
TEST_F(MessageBoxTest, CaretHidesItselfAndColoursTheNextCharacter) {
    onWait([&] {
        const auto at = ui.console.find_text("Press Q to quit");
        ASSERT_TRUE(at);
        EXPECT_EQ(ui.attr(at->x + 6, at->y), colour(ColorRole::Hotkey));
        EXPECT_EQ(ui.attr(at->x, at->y), colour(ColorRole::Message));
        EXPECT_EQ(ui.attr(at->x + 7, at->y), colour(ColorRole::Message));
    });
    showMessage("Press ^Q to quit");
    EXPECT_EQ(waits, 1);
}

// Each box gets one queued ESC and must leave every character and attribute exactly as it found
// them. Both hint modes are included.
TEST_F(BoxFixture, BoxesRestoreTheScreenBeneath) {
    WindowSlot background;
    ASSERT_EQ(openBackgroundWindow(background), 0);  // something to restore
    const std::string before = dump();
    const std::function<void()> boxes[] = {
        [] { showMessage(" Disk full !\n second line "); },
        [] { askYesNo(1, " Cancel operation ? "); },
        [] { askChoice(kCopyButtons, " Target exists "); },
        [] { hintBox(1, "Hint"); },
        [] { hintBox(0, "Hint"); },
    };
    for (const auto& box : boxes) {
        ui.keys("ESC");
        box();
        EXPECT_EQ(dump(), before);
    }
    EXPECT_EQ(waits, 0);
}

TEST_F(MessageBoxTest, HintBoxSitsAtTheBottomRight) {
    struct Case {
        int mode;
        bool window;
        int x, y;  // 0-based first cell of "Hint"
    };
    const Case cases[] = {
        {1, true, 76, 24},   // the screen's last row, ending in its last column
        {0, true, 36, 14},   // right-aligned on the window's bottom frame line
        {0, false, 76, 24},  // no window to sit on
    };
    for (const Case& c : cases) {
        // The trace label combines the mode and whether a window is open, for example 11 for mode
        // 1 with a window.
        SCOPED_TRACE(c.mode * 10 + c.window);
        WindowSlot w;
        if (c.window) {
            ASSERT_EQ(openWindow(w, 11, 6, 30, 10, 0x17, 0x17, FrameSingle), 0);
        }
        onWait([&] {
            EXPECT_EQ(ui.text(c.x, c.y, 4), "Hint");
            EXPECT_EQ(ui.attr(c.x + 3, c.y), colour(ColorRole::Message));
        });
        EXPECT_EQ(hintBox(c.mode, "Hint"), keys::Esc);
        // The window is destroyed only in the cases that opened one.
        if (w) destroyWindow(w);
    }
    EXPECT_EQ(waits, 3);
}

// An info box returns at once without waiting for a key, and it stays current until closeInfoBox.
// That call empties the slot and restores the screen.
TEST_F(MessageBoxTest, InfoBoxStaysOpenUntilClosed) {
    const std::string before = dump();
    WindowSlot info;
    ASSERT_EQ(openInfoBoxf(info, " Reading %s ", "tree"), 0);
    ASSERT_TRUE(info);
    EXPECT_EQ(currentWindow(), info.get());
    EXPECT_EQ((std::vector<int>{info->left, info->top, info->width, info->height}),
              (std::vector<int>{24, 14, 30, 3}));
    EXPECT_EQ(ui.text(25, 15, 14), " Reading tree ");
    EXPECT_EQ(ui.attr(25, 15), colour(ColorRole::Info));
    closeInfoBox(info);
    EXPECT_FALSE(info);
    EXPECT_EQ(dump(), before);
}

// The window is at 1-based (11, 6), and windowPrintf's (2, 3) lands on 0-based screen cell (12,
// 8). windowPrintfHere then goes on from where the text ended.
TEST_F(MessageBoxTest, WindowPrintWritesAtPositionAndCursor) {
    WindowSlot w;
    ASSERT_EQ(openWindow(w, 11, 6, 30, 10, 0x17, 0x17, FrameSingle), 0);
    windowPrintf(2, 3, "%d ^files", 3);
    windowPrintfHere(" of %d", 7);
    EXPECT_EQ(ui.text(12, 8, 12), "3 files of 7");
    // Cell 14 holds the 'f' that followed the caret in "^files".
    EXPECT_EQ(ui.attr(14, 8), colour(ColorRole::Hotkey));
    destroyWindow(w);
}

// Preselect 0 starts on No and 1 on Yes. Enter takes the current button, and either letter case
// answers at once. With only two buttons, Left or Right each switch to the other, so "Right Left"
// ends where it began. Other keys are ignored, and ESC answers 0.
TEST_F(AskTest, YesNoAnswers) {
    struct Case {
        int preselect;
        const char* keys;
        char answer;
    };
    const Case cases[] = {
        {0, "Enter", 'N'},
        {1, "Enter", 'Y'},
        {0, "y", 'Y'},
        {1, "n", 'N'},
        {0, "Y", 'Y'},
        {1, "N", 'N'},
        {0, "ESC", 0},
        {0, "Left Enter", 'Y'},
        {1, "Right Enter", 'N'},
        {0, "Right Left Enter", 'N'},
        {0, "x F1 Down Enter", 'N'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        ui.keys(c.keys);
        EXPECT_EQ(askYesNo(c.preselect, " Delete file ? "), c.answer);
        EXPECT_EQ(ui.console.pending(), 0u);
    }
    EXPECT_EQ(waits, 0);
}

TEST_F(AskTest, YesNoButtonsHighlightAndClick) {
    // Box 30x4 at (24,14): buttons on screen row 16, "< No >" from column 36, "< Yes >"
    // from column 46.
    const std::uint8_t select = colour(ColorRole::SelectFiles), box = colour(ColorRole::Question);
    // Left has moved the highlight from No to Yes. The dry handler's Esc then gives 0.
    onWait([&] {
        EXPECT_EQ(ui.text(36, 16, 6), "< No >");
        EXPECT_EQ(ui.text(46, 16, 7), "< Yes >");
        EXPECT_EQ(ui.attr(46, 16), select);
        EXPECT_EQ(ui.attr(36, 16), box);
        EXPECT_EQ(ui.attr(37, 16), box);
    });
    ui.keys("Left");
    EXPECT_EQ(askYesNo(0, " Delete file ? "), 0);
    EXPECT_EQ(waits, 1);

    struct Click {
        int x;
        char answer;
    };
    // The cases show each button taking clicks from its first cell through one cell past its
    // closing bracket: 36 to 42 for No, and 46 to 53 for Yes.
    for (const Click c : {Click{36, 'N'}, Click{42, 'N'}, Click{46, 'Y'}, Click{53, 'Y'}}) {
        SCOPED_TRACE(c.x);
        ui.console.push_bytes(sgrClick(c.x, 16));
        EXPECT_EQ(askYesNo(0, " Delete file ? "), c.answer);
    }
    // A click in the gap answers nothing, so the box goes on to the queued Enter and the
    // preselected No.
    ui.console.push_bytes(sgrClick(44, 16));  // between the buttons: no answer
    ui.keys("Enter");
    EXPECT_EQ(askYesNo(0, " Delete file ? "), 'N');
    EXPECT_EQ(ui.console.pending(), 0u);
}

// Enter takes the preselected first button, S. Left wraps from it to the last button, E, and Right
// steps forward. Hotkeys answer in either case, and digits, F1 and letters without a button are
// ignored.
TEST_F(AskTest, ChoiceKeys) {
    struct Case {
        const char* keys;
        char answer;
    };
    const Case cases[] = {
        {"e", 'E'},
        {"E", 'E'},
        {"Enter", 'S'},
        {"Left Enter", 'E'},
        {"Right Right Enter", 'C'},
        {"Left Right Enter", 'S'},
        {"x 1 F1 n", 'N'},
        {"ESC", 0},
        {"y", 'Y'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        ui.keys(c.keys);
        EXPECT_EQ(askChoice(kCopyButtons, " Target exists "), c.answer);
        EXPECT_EQ(ui.console.pending(), 0u);
    }
    EXPECT_EQ(waits, 0);
}

// Left makes "< Only NEw >" current. Its 12 cells take the selection colour, except index 8, the
// 'E' after the caret.
TEST_F(AskTest, ChoiceHighlightsTheCurrentButtonAndTakesClicks) {
    std::optional<CellPos> all;
    onWait([&] {
        const auto skip = ui.console.find_text("< Skip >");
        const auto only = ui.console.find_text("< Only NEw >");
        all = ui.console.find_text("< All >");
        ASSERT_TRUE(skip && only && all);
        EXPECT_EQ(skip->y, only->y);
        for (int i = 0; i < 12; ++i)
            EXPECT_EQ(ui.attr(only->x + i, only->y),
                      i == 8 ? colour(ColorRole::Hotkey) : colour(ColorRole::SelectFiles))
                << i;
        EXPECT_EQ(ui.attr(skip->x, skip->y), colour(ColorRole::Question));
        EXPECT_EQ(ui.attr(skip->x + 2, skip->y), colour(ColorRole::Hotkey));
        // The separator's tee sits four cells left of "< Skip >" and one row above the button row.
        EXPECT_EQ(ui.ch(skip->x - 4, skip->y - 1), U'\u251C');  // separator above
    });
    ui.keys("Left");
    EXPECT_EQ(askChoice(kCopyButtons, " Target exists "), 0);
    ASSERT_EQ(waits, 1);
    // The position of "< All >" found while the box was drawn is reused for the clicks that
    // follow.
    ASSERT_TRUE(all);

    // Offsets 0 and 6 are the first and last cells of the 7-cell "< All >".
    for (int dx : {0, 6}) {  // both ends of "< All >"
        ui.console.push_bytes(sgrClick(all->x + dx, all->y));
        EXPECT_EQ(askChoice(kCopyButtons, " Target exists "), 'A');
    }
}

TEST(AskCancelTest, BreakInAsksOnEscOrCtrlC) {
    struct Case {
        const char* keys;
        bool cancel;
        std::size_t left;  // keys not read
    };
    // Esc or Ctrl-C raises the cancel question, and y or Enter confirms it. With no key, or any
    // other key, breakIn answers false without asking, yet the cases show such a key is still
    // read.
    const Case cases[] = {
        {"ESC y", true, 0}, {"ESC Enter", true, 0}, {"CTRL_C n", false, 0},
        {"", false, 0},     {"x", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        test::UiScreen fresh;  // a new reader each time: its first look is never skipped
        for (KeyCode k : parse_keys(c.keys)) fresh.console.push_key(k);
        EXPECT_EQ(breakIn(), c.cancel);
        EXPECT_EQ(fresh.console.pending(), c.left);
    }
}

// Only the second call waits. The dry handler's Esc then answers No, where the queued Enter had
// taken the preselected Yes.
TEST_F(AskTest, ContinueQuestionPreselectsYes) {
    onWait([&] { EXPECT_TRUE(ui.console.find_text(" Continue ? ")); });
    ui.keys("Enter");
    EXPECT_TRUE(askContinue());
    EXPECT_FALSE(askContinue());  // Esc
    EXPECT_EQ(waits, 1);
}

// A text wider than the screen, as making a directory 4,095 bytes deep reports it.
struct WideTextTest : ::testing::Test {
    test::UiScreen ui{80, 24};
    std::string path;
    std::string message;

    WideTextTest() {
        resetErrorBoxForTests();
        while (path.size() + 10 <= 4095 - 11) path += "/directory";
        path += "/final-name";
        path.resize(4095, 'x');
        // The leading line feed leaves the box's first interior row empty, so the text starts on
        // the second.
        message = "\nCritical error creating directory " + path;
    }

    // The current window lies wholly on the screen, framed unless it is the hint line,
    // shows `start` at its first text position (after the leading line feed) and
    // `bottom` on its last interior row.
    void expectWholeBox(bool framed, const std::string& start, const std::string& bottom) {
        const Window* w = currentWindow();
        ASSERT_TRUE(w);
        const int right = w->left + w->width - 1, low = w->top + w->height - 1;
        EXPECT_GE(w->left, 0);
        EXPECT_GE(w->top, 0);
        EXPECT_LE(right, 79);
        EXPECT_LE(low, 23);
        const std::optional<CellPos> at = ui.console.find_text(start);
        ASSERT_TRUE(at) << ui.console.screen_text();
        if (!framed) {
            EXPECT_EQ(at->x, w->left);
            return;
        }
        for (const auto& [x, y] : {std::pair{w->left, w->top}, std::pair{right, w->top},
                                   std::pair{w->left, low}, std::pair{right, low}})
            EXPECT_NE(ui.attr(x, y), 0x07) << x << "," << y;  // drawn: a frame corner
        EXPECT_EQ(at->x, w->left + 1);
        // top + 2 skips the frame row and the row left empty by the leading line feed.
        EXPECT_EQ(at->y, w->top + 2);
        const std::optional<CellPos> last = ui.console.find_text(bottom);
        ASSERT_TRUE(last) << ui.console.screen_text();
        EXPECT_EQ(last->y, low - 1);
        // The path keeps its end: it is shortened from the left.
        EXPECT_TRUE(ui.console.find_text(path.substr(path.size() - 15)));
    }
};

// Each box is checked from the dry handler while it waits. The hint gets the text without its line
// feed because it has no frame to keep it off.
TEST_F(WideTextTest, EveryBoxStaysOnTheScreen) {
    constexpr char kStart[] = "Critical error creating directory";
    struct Case {
        const char* kind;
        std::function<void(const std::string&)> show;
        bool framed;
        std::string bottom;
    };
    const Case cases[] = {
        {"message", [](const std::string& t) { showMessage(t); }, true, "Press any key !"},
        {"yes/no", [](const std::string& t) { askYesNo(1, t); }, true, "< No >"},
        {"choice", [](const std::string& t) { askChoice(kCopyButtons, t); }, true, "< Skip >"},
        {"hint", [](const std::string& t) { hintBox(1, t.substr(1)); }, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        int waits = 0;
        ui.console.set_dry_handler([&] {
            ++waits;
            expectWholeBox(c.framed, kStart, c.bottom);
        });
        c.show(message);
        EXPECT_EQ(waits, 1);
    }
    WindowSlot info;
    // The info box does not wait, so it is checked directly while it is open.
    ASSERT_EQ(openInfoBox(info, message + "\n Please wait "), 0);
    expectWholeBox(true, kStart, " Please wait ");
    closeInfoBox(info);
}

TEST_F(WideTextTest, ManyLinesKeepTheirStartAndMarkTheCut) {
    std::string text = "first line";
    for (int i = 0; i < 40; ++i) text += "\nline " + std::to_string(i);
    ui.console.set_dry_handler([&] {
        const Window* w = currentWindow();
        ASSERT_TRUE(w);
        EXPECT_GE(w->top, 0);
        EXPECT_LE(w->top + w->height - 1, 23);
        EXPECT_TRUE(ui.console.find_text("first line"));
        const std::optional<CellPos> press = ui.console.find_text("Press any key !");
        ASSERT_TRUE(press);
        EXPECT_EQ(ui.text(press->x, press->y - 1, 8), "line 18~");  // the last line shown
    });
    showMessage(text);
}

// While the program is told to end, no box waits for a key: the break-in question
// cancels, every other box gives its Esc answer.
TEST_F(AskTest, TerminationAnswersAtOnce) {
    // Every listed signal's disposition is saved before signals::install and restored when the
    // test ends. The flags are reset as well, so the raised SIGTERM does not make boxes in later
    // tests answer at once.
    struct SavedActions {
        std::vector<std::pair<int, struct sigaction>> saved;
        SavedActions() {
            for (int sig : {SIGPIPE, SIGXFSZ, SIGTERM, SIGHUP, SIGINT, SIGWINCH, SIGTSTP, SIGCONT,
                            SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT}) {
                struct sigaction old {};
                sigaction(sig, nullptr, &old);
                saved.emplace_back(sig, old);
            }
        }
        ~SavedActions() {
            for (const auto& [sig, old] : saved) sigaction(sig, &old, nullptr);
            signals::reset_flags_for_tests();
        }
    } restore;
    signals::install();
    ASSERT_EQ(raise(SIGTERM), 0);
    ASSERT_TRUE(signals::terminate_requested());

    ui.keys("n n n n n n n n");  // answers that must not be read
    EXPECT_TRUE(askCancel());
    EXPECT_TRUE(breakIn());
    EXPECT_FALSE(askContinue());
    EXPECT_EQ(askYesNo(1, " Delete file ? "), 0);
    EXPECT_EQ(askChoice(kCopyButtons, " Target exists "), 0);
    EXPECT_EQ(showMessage(" Disk full "), keys::Esc);
    EXPECT_EQ(hintBox(1, "Hint"), keys::Esc);
    // All eight queued keys are still there, so no box read any of them.
    EXPECT_EQ(ui.console.pending(), 8u);
    EXPECT_EQ(waits, 0);
}

// The error box: column 10, row 13 (1-based), 60x8; interior row 2 at screen row 14.
TEST_F(OutOfMemoryTest, ReportShowsTheSizeAndHidesAgain) {
    // The report box sits at 0-based (9, 12), which is 60 by 8 cells.
    ASSERT_TRUE(installOutOfMemoryReport());
    const std::string before = dump();
    struct Case {
        std::size_t size;
        bool reallocating;
        const char* text;
    };
    // The reallocating case is written with a leading space, and both are padded to 16 cells.
    const Case cases[] = {{123456789, false, "Bytes 123456789"}, {42, true, " Bytes 42"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        onWait([&] {
            EXPECT_EQ(ui.text(9, 12, 2), "\u250C\u2500");
            EXPECT_TRUE(ui.row(12).find(" ERROR ") != std::string::npos);
            EXPECT_EQ(ui.text(10, 14, 40), "Memory allocation error !, Program abort");
            EXPECT_EQ(ui.text(11, 16, 16),
                      std::string(c.text) + std::string(16 - std::strlen(c.text), ' '));
            EXPECT_EQ(ui.attr(10, 14), colour(ColorRole::Error));
        });
        reportOutOfMemory(c.size, c.reallocating);
        // After each report, the screen is back to its state before it.
        EXPECT_EQ(dump(), before);
    }
    EXPECT_EQ(waits, 2);
}

TEST_F(OutOfMemoryTest, ErrorBoxOpensWhenNothingCanBeAllocated) {
    // prepareErrorBox runs before allocation fails, so openErrorBox can then draw without asking
    // for memory.
    ASSERT_TRUE(prepareErrorBox());
    screen().begin_offscreen();  // the test console's own bookkeeping would need memory
    // The flag is cleared right after openErrorBox, before any EXPECT, because gtest's own checks
    // allocate.
    g_failAllocations = true;
    bool opened = true;
    // Catching bad_alloc turns an allocation inside openErrorBox into a failed expectation instead
    // of an uncaught exception.
    try {
        openErrorBox();
    } catch (const std::bad_alloc&) {
        opened = false;
    }
    g_failAllocations = false;
    EXPECT_TRUE(opened);
    EXPECT_EQ(screen().image().at(9, 12).ch, U'\u250C');
    // (68, 19) is the opposite corner: 9 + 60 - 1 and 12 + 8 - 1.
    EXPECT_EQ(screen().image().at(68, 19).ch, U'\u2518');
    EXPECT_EQ(screen().image().at(20, 15).attr, colour(ColorRole::Error));
    closeErrorBox();
    EXPECT_EQ(screen().image().at(9, 12).ch, U' ');
    screen().end_offscreen();
}

// The report shows MemoryShortage's own size with a leading space for reallocating, and the given
// size, 77, for a plain bad_alloc. It then answers nullopt or false, while bodies that do not
// throw pass their value or true through.
TEST_F(OutOfMemoryTest, BadAllocInsideAnOperationReachesTheReport) {
    ASSERT_TRUE(installOutOfMemoryReport());
    std::vector<std::string> shown;
    onWait([&] { shown.push_back(ui.text(11, 16, 12)); });

    EXPECT_EQ(withMemoryReport([]() -> int { throw MemoryShortage(4096, true); }), std::nullopt);
    EXPECT_FALSE(withMemoryReport([] { throw std::bad_alloc(); }, 77));
    EXPECT_EQ(withMemoryReport([] { return std::string(3, 'x'); }), "xxx");
    EXPECT_TRUE(withMemoryReport([] {}));
    EXPECT_EQ(shown, (std::vector<std::string>{" Bytes 4096 ", "Bytes 77    "}));
}

// Each EXPECT_EXIT runs its statement in a child process. Exit code 255 is how an exit status of
// -1 reads back as eight bits.
TEST_F(OutOfMemoryTest, ExitEndsTheProgramWithMinusOne) {
    ASSERT_TRUE(installOutOfMemoryReport());
    ui.keys("Enter");
    EXPECT_EXIT(exitOutOfMemory(100), ::testing::ExitedWithCode(255), "");
    EXPECT_EXIT(withMemoryOrExit([]() -> int { throw std::bad_alloc(); }),
                ::testing::ExitedWithCode(255), "");
}

}  // namespace
}  // namespace vx
