// The window toolkit on an 80x25 headless screen: geometry, frames, titles, shadows,
// scroll bars, the chain of windows, and the field writer and teletype output.
#include "ui/window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/screen.h"
#include "ui/colors.h"
#include "ui_test_support.h"

namespace vx {
namespace {

// kBody and kFrame are the body and frame attributes handed to every window opened through open();
// kBack is the attribute the tests expect on background cells once a window and its shadow are
// gone.
constexpr std::uint8_t kBody = 0x70, kFrame = 0x1E, kBack = 0x17;

// Each test starts with the background window already open in background, and the screen set up by
// ui.
class WindowTest : public ::testing::Test {
protected:
    // Members are built before SetUp runs, so the headless screen already exists when the
    // background window is opened on it.
    void SetUp() override { ASSERT_EQ(openBackgroundWindow(background), 0); }

    // A window at the top-left corner in the test colours.
    Window& open(WindowSlot& slot, int width, int height, std::int32_t flags, int x = 1, int y = 1,
                 std::string_view title = {}) {
        // EXPECT rather than ASSERT, because gtest's fatal assertions can only be used in
        // functions returning void.
        EXPECT_EQ(openWindow(slot, x, y, width, height, kBody, kFrame, flags, title), 0);
        return *slot;
    }
    // Puts a row of '#' under a field so the test sees where the field ends.
    void hashes(int x, int y, int n) { writeField(std::string(n, '#'), x, y, n - 1, 0); }

    // Declared before background, so background is destroyed first and unlinks its window while
    // the screen installed by ui still exists.
    test::UiScreen ui;
    WindowSlot background;
};

// x and y are one-based screen positions; left and top come back zero-based. A window is cut when
// it would end past one cell beyond the screen. In the last case, 75 + 10 > 81 gives 80 − 75 = 5
// columns, and 24 + 10 > 26 gives 25 − 24 = 1 row.
TEST_F(WindowTest, NewWindowsAreCutBackToLeaveRoomForTheShadow) {
    struct Case {
        int x, y, width, height, wantWidth, wantHeight;
    };
    const Case cases[] = {
        {71, 1, 20, 5, 9, 5},    // 71 + 20 > 81: 80 - 71
        {1, 21, 10, 10, 10, 4},  // 21 + 10 > 26: 25 - 21
        {1, 1, 80, 25, 80, 25},  // touching the last column and row is allowed
        {75, 24, 10, 10, 5, 1},
    };
    for (const Case& c : cases) {
        WindowSlot slot;
        ASSERT_EQ(openWindow(slot, c.x, c.y, c.width, c.height, kBody, kFrame, ClearOnOpen), 0);
        EXPECT_EQ(slot->width, c.wantWidth) << c.x << "," << c.y;
        EXPECT_EQ(slot->height, c.wantHeight) << c.x << "," << c.y;
        EXPECT_EQ(slot->left, c.x - 1);
        EXPECT_EQ(slot->top, c.y - 1);
        // Each case destroys its window so that the next case opens into a fresh, unlinked slot.
        destroyWindow(slot);
    }
}

// A window at (10, 5) has its corner on screen cell (9, 4). A window smaller than three cells
// either way is not framed, and ClearOnOpen leaves a blank where the corner would be.
TEST_F(WindowTest, FramesNeedThreeByThreeCells) {
    struct Case {
        int width, height;
        const char* corner;
    };
    const Case cases[] = {{2, 5, " "}, {5, 2, " "}, {3, 3, "╔"}};
    for (const Case& c : cases) {
        WindowSlot slot;
        Window& w = open(slot, c.width, c.height, FrameDouble | ClearOnOpen, 10, 5);
        EXPECT_EQ(w.framed(), c.width >= 3 && c.height >= 3) << c.width << "x" << c.height;
        EXPECT_EQ(ui.text(9, 4, 1), c.corner) << c.width << "x" << c.height;
        destroyWindow(slot);
    }
}

TEST_F(WindowTest, TitleIsCentredOnTheTopRowInTheFrameColour) {
    WindowSlot slot;
    open(slot, 20, 5, FrameDouble | ClearOnOpen, 1, 1, "Copy");
    // The title starts in column 7, with six frame characters before it and eight after it. The
    // 21st cell is the background just past the window's right edge.
    EXPECT_EQ(ui.text(0, 0, 21), "╔══════Copy════════╗█");
    EXPECT_EQ(ui.attr(7, 0), kFrame);
    EXPECT_EQ(ui.text(0, 1, 20), "║                  ║");
    EXPECT_EQ(ui.attr(1, 1), kBody);
}

TEST_F(WindowTest, LongTitleKeepsItsEndBehindATilde) {
    WindowSlot slot;
    open(slot, 12, 4, FrameSingle | ClearOnOpen, 1, 1, "abcdefghijklmnop");
    // A 16-character title in a 12-cell frame shows a tilde over the left corner and the title's
    // last nine characters, which leaves one frame cell before the closing corner.
    EXPECT_EQ(ui.text(0, 0, 12), "~hijklmnop─┐");
}

// The window covers zero-based columns 4 to 13 and rows 4 to 8, so cell (14, 6) lies in its shadow
// column.
TEST_F(WindowTest, ClosingRestoresTheScreenAndReopeningShowsTheLastContents) {
    WindowSlot slot;
    Window& w = open(slot, 10, 5, FrameDouble | Shadow | ClearOnOpen, 5, 5);
    writeField("hello", 1, 1, 4, 0);
    const std::string framed = ui.row(4), written = ui.row(5);
    ASSERT_EQ(ui.text(4, 4, 1), "╔");

    closeWindow();
    EXPECT_EQ(currentWindow(), background.get());
    // Row 0 is untouched background, so row 5 matching it shows the window's cells were restored.
    EXPECT_EQ(ui.text(0, 5, 80), ui.text(0, 0, 80)) << ui.console.screen_text();
    EXPECT_EQ(ui.attr(14, 6), kBack);  // the shadow is gone too

    // Re-opening draws nothing itself: the window's own cells come back.
    ASSERT_EQ(openWindow(slot, 5, 5, 10, 5, kBody, kFrame, FrameDouble | ClearOnOpen), 0);
    // Opening into a slot that still holds a closed window reuses that same object and puts back
    // its saved cells instead of clearing them, despite ClearOnOpen.
    EXPECT_EQ(&w, slot.get());
    EXPECT_EQ(currentWindow(), &w);
    EXPECT_EQ(ui.row(4), framed);
    EXPECT_EQ(ui.row(5), written);
    EXPECT_EQ(ui.text(5, 5, 5), "hello");

    // Destroying empties the slot and restores the screen, as closing does.
    destroyWindow(slot);
    EXPECT_FALSE(slot);
    EXPECT_EQ(ui.text(0, 5, 80), ui.text(0, 0, 80));
}

TEST_F(WindowTest, ForgettingLeavesTheDrawingAndADroppedSlotUnlinksItself) {
    WindowSlot slot;
    open(slot, 10, 3, ClearOnOpen);
    writeField("bar", 1, 1, 2, 0);
    // forgetWindow unlinks the window and empties the slot but leaves its cells on screen. In an
    // unframed window at (1, 1), field column 1 is screen column 0.
    forgetWindow(slot);
    EXPECT_FALSE(slot);
    EXPECT_EQ(currentWindow(), background.get());
    EXPECT_EQ(ui.text(0, 0, 3), "bar");
    {
        // A slot going out of scope unlinks its window, so the background becomes current again.
        WindowSlot local;
        open(local, 10, 3, ClearOnOpen);
    }
    EXPECT_EQ(currentWindow(), background.get());
}

TEST_F(WindowTest, SelectWindowKeepsTheChain) {
    WindowSlot a, b, c, d;
    open(a, 10, 5, ClearOnOpen);
    open(b, 10, 5, ClearOnOpen, 20);
    open(c, 10, 5, ClearOnOpen, 40);
    // Selecting a window only changes which window is current. The links between windows stay as
    // they were opened, so c still points back to b.
    selectWindow(a.get());
    EXPECT_EQ(currentWindow(), a.get());
    EXPECT_EQ(c->previous, b.get());
    open(d, 10, 5, ClearOnOpen, 60);
    // A new window links back to whichever window is current, not to the last one opened.
    EXPECT_EQ(d->previous, a.get());
    closeWindow(d.get());
    EXPECT_EQ(currentWindow(), a.get());
    // Closing c, which is not current, leaves b current afterwards.
    closeWindow(c.get());
    EXPECT_EQ(currentWindow(), b.get());
}

// A new window copies the current window's help topic.
TEST_F(WindowTest, HelpTopicIsInheritedAndPushedIntoOneSlot) {
    background->helpTopic = 5;
    WindowSlot slot;
    open(slot, 10, 5, ClearOnOpen);
    EXPECT_EQ(slot->helpTopic, 5);
    pushHelpTopic(9);
    pushHelpTopic(11);
    EXPECT_EQ(slot->helpTopic, 11);
    // Popping restores only the value saved by the latest push: after pushing 9 and then 11, one
    // pop gives 9.
    popHelpTopic();
    EXPECT_EQ(slot->helpTopic, 9);  // one slot, not a stack
}

TEST_F(WindowTest, GotoWindowXYClampsToTheWindow) {
    struct Case {
        std::int32_t flags;
        int x, y, col, row;
    };
    // In a framed 10x5 window the cursor is held to columns 1 to 8 and rows 1 to 3. In an unframed
    // one the positions are one-based, so (1, 1) becomes cell (0, 0) and (20, 20) becomes (9, 4).
    const Case cases[] = {
        {FrameSingle, 1, 1, 1, 1}, {FrameSingle, 20, 20, 8, 3}, {FrameSingle, -3, -3, 1, 1},
        {ClearOnOpen, 1, 1, 0, 0}, {ClearOnOpen, 20, 20, 9, 4}, {ClearOnOpen, 0, 0, 1, 1},
    };
    for (const Case& c : cases) {
        WindowSlot slot;
        open(slot, 10, 5, c.flags | ClearOnOpen, 3, 2);
        gotoWindowXY(c.x, c.y);
        EXPECT_EQ(slot->cursorCol, c.col) << c.flags << " " << c.x;
        EXPECT_EQ(slot->cursorRow, c.row) << c.flags << " " << c.y;
        // The window opens at (3, 2), so its left is 2 and its top is 1. The screen cursor is that
        // origin plus the window cursor.
        EXPECT_EQ(screen().cursor().x, 2 + c.col);
        EXPECT_EQ(screen().cursor().y, 1 + c.row);
        destroyWindow(slot);
    }
}

TEST_F(WindowTest, FieldWriterFlags) {
    struct Case {
        const char* what;
        std::string text;
        int x, y, last;
        std::int32_t flags;
        int sx, sy, cells;
        const char* shown;
        std::uint8_t attr;
    };
    // Field positions count from 1 inside the frame. last is the offset of the field's final cell,
    // so last 11 gives 12 cells. Padding only fills up to the field's end, and cells past the
    // written text keep their '#'.
    const Case cases[] = {
        {"name", "abc.txt", 1, 1, 11, FieldFileName, 1, 1, 14, "abc     .txt##", kBody},
        {"dot file", ".profile", 1, 2, 11, FieldFileName | FieldPad, 1, 2, 14, ".profile    ##",
         kBody},
        {"last dot", "a.b.c", 1, 3, 11, FieldFileName | FieldPad, 1, 3, 14, "a.b     .c  ##",
         kBody},
        {"no dot", "README", 1, 4, 11, FieldFileName, 1, 4, 7, "README#", kBody},
        {"dot dot", "..", 1, 5, 11, FieldFileName, 1, 5, 3, "..#", kBody},
        {"hotkey", "^Open", 1, 6, 5, FieldHotkey | FieldPad, 1, 6, 6, "Open #",
         colour(ColorRole::Hotkey)},
        {"pad", "ab", 1, 7, 3, FieldPad, 1, 7, 5, "ab  #", kBody},
        {"cut", "abcdef", 1, 8, 2, 0, 1, 8, 4, "abc#", kBody},
        {"frame colour", "F", 20, 1, 0, FieldFrameColour, 20, 1, 2, "F#", kFrame},
        {"absolute", "Z", 31, 20, 0, FieldAbsolute, 30, 20, 1, "Z", kBody},
        {"absolute, last row", "Y", 31, 99, 0, FieldAbsolute | FieldFrameColour, 30, 24, 1, "Y",
         kBody},
        {"chars only", "Q", 31, 21, 0, FieldAbsolute | FieldCharsOnly, 30, 21, 1, "Q", kBack},
        {"ends at NUL", std::string("ab\0cd", 5), 20, 2, 3, 0, 20, 2, 5, "ab###", kBody},
    };
    WindowSlot slot;
    open(slot, 40, 12, FrameSingle | ClearOnOpen);
    for (const Case& c : cases) {
        // Absolute fields are positioned on the screen, so the window-relative row of '#' would
        // not sit under them.
        if (!(c.flags & FieldAbsolute)) hashes(c.x, c.y, 14);
        // FieldAbsolute takes x one-based and y as given, so (31, 20) lands on cell (30, 20), and
        // y 99 is held to the last row, 24. With FieldCharsOnly, the cell keeps the background
        // attribute.
        writeField(c.text, c.x, c.y, c.last, c.flags);
        EXPECT_EQ(ui.text(c.sx, c.sy, c.cells), c.shown) << c.what;
        EXPECT_EQ(ui.attr(c.sx, c.sy), c.attr) << c.what;
    }
    EXPECT_EQ(ui.attr(2, 6), kBody);  // only the letter after the caret is a hotkey
}

// ui.text reports a wide character once, so a cell count here covers two screen cells for each
// wide character.
TEST_F(WindowTest, FieldsCountCellsAndNeverSplitAWideCharacter) {
    struct Case {
        const char* what;
        const char* text;
        int last;
        std::int32_t flags;
        int cells;
        const char* shown;
    };
    // A wide character that would overrun the field's last cell is drawn as a blank. A combining
    // mark shares its base character's cell, so "e", the mark and "x" fit in two cells. The
    // invalid byte still takes exactly one cell.
    const Case cases[] = {
        {"wide at the end", "漢字", 2, FieldPad, 4, "漢 #"},
        {"fills its cells", "é漢x", 5, FieldPad, 7, "é漢x  #"},
        {"invalid byte", "a\xC9z", 2, 0, 4, "a╔z#"},
        {"marks stay", "e\xCC\x81x", 1, 0, 3, "e\xCC\x81x#"},
    };
    WindowSlot slot;
    open(slot, 40, 10, FrameSingle | ClearOnOpen);
    int y = 1;
    for (const Case& c : cases) {
        hashes(1, y, 12);
        writeField(c.text, 1, y, c.last, c.flags);
        EXPECT_EQ(ui.text(1, y, c.cells), c.shown) << c.what;
        ++y;
    }
}

TEST_F(WindowTest, TabsShowByTheEditorSetting) {
    WindowSlot slot;
    open(slot, 20, 5, FrameSingle | ClearOnOpen);
    for (bool on : {true, false}) {
        setShowTabs(on);
        writeField("a\tb", 1, 1, 2, FieldTabs);
        // With FieldTabs, a tab takes one cell: a circle when tabs are shown, a blank when they
        // are not.
        EXPECT_EQ(ui.text(1, 1, 3), on ? "a○b" : "a b");
    }
}

TEST_F(WindowTest, WideCharacterAtTheWindowEdgeBecomesABlank) {
    WindowSlot slot;
    open(slot, 6, 4, FrameSingle | ClearOnOpen);
    windowPutText("xxxx");
    // Column 4 is the last interior column of a 6-cell framed window, so the wide character has no
    // room for its second cell.
    gotoWindowXY(4, 1);
    windowPutChar(U'漢');
    EXPECT_EQ(ui.text(0, 1, 6), "│xxx │");
    // The blank still moves the cursor on by one, to column 5.
    EXPECT_EQ(slot->cursorCol, 5);
    gotoWindowXY(1, 2);
    windowPutText("漢x");
    EXPECT_EQ(ui.text(0, 2, 6), "│漢x │");
}

// The background is unframed, so field column 10 is screen cell 9, and the wide character fills
// cells 9 and 10.
TEST_F(WindowTest, WideCharacterCutByAWindowSideBecomesABlank) {
    writeField("漢", 10, 5, 1, 0);  // cells 9 and 10 of row 4 (the background is unframed)
    ASSERT_EQ(ui.text(9, 4, 2), "漢");
    WindowSlot slot;
    open(slot, 6, 4, FrameSingle | ClearOnOpen, 11, 4);  // the left side on cell 10
    // The frame's left side takes cell 10 and breaks the character in two, so its surviving half
    // in cell 9 turns blank.
    EXPECT_EQ(ui.text(9, 4, 2), " │");
    closeWindow();
    // Restoring the covered cells does not bring the wide character back: both cells end up as
    // plain blanks.
    EXPECT_EQ(ui.text(9, 4, 2), "  ");
    EXPECT_EQ(screen().image().at(9, 4).wide, 0);
    EXPECT_EQ(screen().image().at(10, 4).wide, 0);
}

TEST_F(WindowTest, PrintHotTextMarksEveryCaretAndCountsCells) {
    struct Case {
        const char* text;
        int count, mode;
        const char* shown;
        std::vector<int> hot;
    };
    const Case cases[] = {
        {"^Yes", 10, 1, "Yes       #", {0}},     {"^No", 10, 0, "No#########", {0}},
        {"a^b^c", 10, 0, "abc########", {1, 2}}, {"abcdef", 3, 1, "abc########", {}},
        {"x^", 10, 0, "x^#########", {}},
    };
    WindowSlot slot;
    open(slot, 30, 5, FrameSingle | ClearOnOpen);
    for (const Case& c : cases) {
        hashes(1, 1, 11);
        // Mode 1 pads the text to count cells and mode 0 does not. A caret marks the next
        // character as hot and is not drawn, but a trailing caret has no character after it and is
        // printed as is.
        printHotText(1, 1, c.text, c.count, c.mode);
        EXPECT_EQ(ui.text(1, 1, 11), c.shown) << c.text;
        // Only the first four cells are checked, which covers every hot position in the cases.
        for (int i = 0; i < 4; ++i) {
            const bool hot = std::find(c.hot.begin(), c.hot.end(), i) != c.hot.end();
            EXPECT_EQ(ui.attr(1 + i, 1), hot ? colour(ColorRole::Hotkey) : kBody)
                << c.text << " " << i;
        }
    }
}

TEST_F(WindowTest, OutputWrapsAndScrollsAtTheLastInteriorRowOrIsClipped) {
    WindowSlot slot;
    open(slot, 6, 4, FrameSingle | ClearOnOpen);
    // The interior is 4x2. "abcd" fills the first row and "efgh" the second, and "ij" scrolls the
    // interior up one row, leaving the frame below as it was.
    windowPutText("abcdefghij");
    EXPECT_EQ(ui.text(0, 1, 6), "│efgh│");
    EXPECT_EQ(ui.text(0, 2, 6), "│ij  │");
    EXPECT_EQ(ui.text(0, 3, 6), "└────┘");

    clearWindow();
    // With mode 32, text longer than the interior is cut at the window edge rather than wrapped to
    // the next row.
    printHotText(1, 1, "abcdefgh", 20, 32);
    EXPECT_EQ(ui.text(0, 1, 6), "│abcd│");
    EXPECT_EQ(ui.text(0, 2, 6), "│    │");

    // The carriage return and newline move output to the second row, and the backspace lets "z"
    // overwrite "y".
    windowPutText("\r\nxy\bz");
    EXPECT_EQ(ui.text(0, 2, 6), "│xz  │");
    // Scrolling down moves the interior down one row and blanks the top row, so the bottom row
    // "xz" is lost.
    scrollWindowDown();
    EXPECT_EQ(ui.text(0, 1, 6), "│    │");
    EXPECT_EQ(ui.text(0, 2, 6), "│abcd│");
}

TEST_F(WindowTest, AsciiModeDrawsPlainFramesOverABlankBackground) {
    // The background window is destroyed and reopened so that it is drawn again with the ASCII
    // setting.
    destroyWindow(background);
    setAsciiFrames(true);
    setAsciiFrames(false);  // the first choice stands
    ASSERT_TRUE(asciiFrames());
    ASSERT_EQ(openBackgroundWindow(background), 0);
    WindowSlot slot;
    open(slot, 6, 4, FrameDouble | ClearOnOpen, 3, 3);
    EXPECT_EQ(ui.text(0, 2, 10), "  +----+  ");
    EXPECT_EQ(ui.text(0, 3, 10), "  |    |  ");
    EXPECT_EQ(ui.text(0, 5, 10), "  +----+  ");
    // In this mode the background row is drawn as blanks in the Background colour role.
    EXPECT_EQ(ui.row(0), std::string(80, ' '));
    EXPECT_EQ(ui.attr(0, 0), colour(ColorRole::Background));
}

// A 5x4 window at (3, 3) covers zero-based columns 2 to 6 and rows 2 to 5. Its shadow is column 7
// from row 3 to row 6, plus row 6 from column 3 to column 7, with attribute 0x08 over the
// background's own character.
TEST_F(WindowTest, ShadowDarkensTheCellsRightAndBelowKeepingTheirCharacters) {
    struct Case {
        int x, y;
        std::vector<CellPos> shaded, clear;
    };
    const Case cases[] = {
        {3, 3, {{7, 3}, {7, 5}, {7, 6}, {3, 6}}, {{7, 2}, {2, 6}, {8, 3}, {7, 7}}},
        // Reaching the last row: the shadow column stops one row early.
        {3, 22, {{7, 22}, {7, 23}}, {{7, 24}, {7, 21}}},
    };
    for (const Case& c : cases) {
        WindowSlot slot;
        // In the second case, 22 + 4 = 26 is not past 26, so the window keeps its height and ends
        // on row 24.
        open(slot, 5, 4, FrameSingle | Shadow | ClearOnOpen, c.x, c.y);
        for (CellPos p : c.shaded) {
            EXPECT_EQ(ui.attr(p.x, p.y), 0x08) << p.x << "," << p.y;
            EXPECT_EQ(ui.text(p.x, p.y, 1), "█");
        }
        for (CellPos p : c.clear) EXPECT_NE(ui.attr(p.x, p.y), 0x08) << p.x << "," << p.y;
        destroyWindow(slot);
    }
}

TEST_F(WindowTest, ScrollBarsAndThumbPositions) {
    WindowSlot slot;
    open(slot, 25, 15, FrameSingle | HScrollBar | VScrollBar | ClearOnOpen);
    std::string track;
    for (int i = 0; i < 21; ++i) track += "░";
    // On a 25x15 window, the bottom frame row carries both arrows and a 21-cell track between
    // them.
    EXPECT_EQ(ui.text(0, 14, 25), "└◄" + track + "►┘");
    EXPECT_EQ(ui.text(24, 1, 1), "▲");
    EXPECT_EQ(ui.text(24, 13, 1), "▼");
    struct Case {
        int percent, column, row;
    };
    // The thumb positions fit first + percent × (length − 1) / 100. At 50%, the 21-cell track
    // starting in column 2 gives 2 + 10 = 12, and the 11-cell column starting in row 2 gives 2 + 5
    // = 7. Values of 150% are held to the end of the track.
    const Case cases[] = {{0, 2, 2}, {50, 12, 7}, {100, 22, 12}, {150, 22, 12}};
    for (const Case& c : cases) {
        drawScrollThumb(nullptr, c.percent);
        // Exactly one thumb cell on each bar shows that redrawing erases the previous thumb.
        for (int x = 1; x < 24; ++x)
            EXPECT_EQ(ui.text(x, 14, 1) == "█", x == c.column) << c.percent << " x " << x;
        for (int y = 1; y < 14; ++y)
            EXPECT_EQ(ui.text(24, y, 1) == "█", y == c.row) << c.percent << " y " << y;
        EXPECT_EQ(ui.attr(c.column, 14), kFrame);
        EXPECT_EQ(ui.attr(24, c.row), kBody);  // both bars: the right one in the body colour
    }
}

TEST_F(WindowTest, SeparatorUsesTheTeesOfTheFrameSet) {
    struct Case {
        std::int32_t flags;
        const char* line;
    };
    const Case cases[] = {
        {FrameSingle, "├────────┤"},
        {FrameDouble, "╠════════╣"},
        {FrameBlock, "──────────"},
        {0, "══════════"},
    };
    for (const Case& c : cases) {
        WindowSlot slot;
        open(slot, 10, 5, c.flags | ClearOnOpen);
        // A null window draws into the current one. The line runs across the whole width of window
        // row 2, including the side cells.
        drawSeparator(nullptr, 1, 2);
        EXPECT_EQ(ui.text(0, 2, 10), c.line) << c.flags;
        EXPECT_EQ(ui.attr(0, 2), kFrame);
        destroyWindow(slot);
    }
}

TEST_F(WindowTest, PathLineIsShortenedFromTheLeftAndPadded) {
    WindowSlot slot;
    open(slot, 12, 4, FrameSingle | ClearOnOpen);
    WindowSlot other;
    open(other, 10, 3, ClearOnOpen, 40);
    // With true, the directory and name are joined and shortened from the left to the 10 interior
    // cells, giving a tilde and the last nine characters, "/file.txt". With false, the directory
    // is ignored and the name is padded to the width.
    showPathLine(slot.get(), "file.txt", true, 1, 1, "/home/user");
    EXPECT_EQ(ui.text(0, 1, 12), "│~/file.txt│");
    showPathLine(slot.get(), "x", false, 1, 1, "/ignored");
    EXPECT_EQ(ui.text(0, 1, 12), "│x         │");
    // Drawing the path line into slot does not change which window is current.
    EXPECT_EQ(currentWindow(), other.get());
    // shortenLeft keeps the last n − 1 characters behind a tilde, and returns strings that already
    // fit unchanged.
    EXPECT_EQ(shortenLeft("abcdef", 4), "~def");
    EXPECT_EQ(shortenLeft("abc", 4), "abc");
}

TEST_F(WindowTest, DrawingUnderAStrongHoldWaitsForTheEnclosingFlush) {
    // While this hold is on, drawing changes only the image. The console keeps showing the
    // background until flush_screen.
    screen().begin_hold(2);
    WindowSlot slot;
    open(slot, 10, 4, FrameDouble | ClearOnOpen, 2, 2);
    writeField("text", 1, 1, 3, 0);
    EXPECT_EQ(ui.text(1, 1, 10), "██████████");
    EXPECT_EQ(screen().image().at(1, 1).ch, U'╔');
    screen().flush_screen();
    EXPECT_EQ(ui.text(1, 1, 10), "╔════════╗");
    EXPECT_EQ(ui.text(2, 2, 4), "text");
}

// On the 80x25 screen a popup needing w x h cells keeps that room to the right and below,
// but never goes left of column 1 or above row 2, even on a screen too small for it.
TEST(PopupPlacement, ClampsIntoTheScreenBelowTheMenuBar) {
    struct Case {
        int columns, rows, x, y, w, h, want_x, want_y;
    };
    // The popup is first pushed left and up to leave w x h cells: 80 − 16 = 64 and 25 − 6 = 19. It
    // is then kept at column 1 or more and row 2 or more. That second limit is applied last, so it
    // wins on the 10x4 screen.
    const Case cases[] = {
        {80, 25, 10, 5, 16, 6, 10, 5},    // fits where asked
        {80, 25, 70, 22, 16, 6, 64, 19},  // pushed left and up by exactly what it needs
        {80, 25, 64, 19, 16, 6, 64, 19},  // the last place that fits
        {80, 25, -3, 0, 16, 6, 1, 2},     // never left of column 1 or on the menu bar
        {10, 4, 50, 50, 16, 6, 1, 2},     // a screen smaller than the popup: the top left
    };
    for (const Case& c : cases) {
        // Each case builds its own screen of the given size, with no background window, and tears
        // it down at the end of the loop body.
        test::UiScreen ui(c.columns, c.rows);
        const PopupPlace at = clampPopup(c.x, c.y, c.w, c.h);
        EXPECT_EQ(at.x, c.want_x) << c.x << "," << c.y << " on " << c.columns << "x" << c.rows;
        EXPECT_EQ(at.y, c.want_y) << c.x << "," << c.y << " on " << c.columns << "x" << c.rows;
    }
}

}  // namespace
}  // namespace vx
