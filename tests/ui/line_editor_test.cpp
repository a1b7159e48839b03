// The line editor and the input dialogs on a headless screen: the key table, scrolling
// by cells, UTF-8 and invalid bytes, byte limits, filters, pastes, the history seam and
// the dialogs' windows, zones and history recording.
#include "ui/line_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/screen.h"
#include "ui/input_dialogs.h"
#include "ui/window.h"
#include "ui_test_support.h"

namespace vx {
namespace {

// The field starts at screen column 2 of row 1: interior column 2 of a framed window
// at the top-left corner.
constexpr int kFieldX = 2, kFieldY = 1;

class LineEditTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetLineEditorForTests();
        lineEditHooks().refused = [this](const std::string&) { ++refusals; };
        ASSERT_EQ(openWindow(win, 1, 1, 70, 5, 0x17, 0x17, FrameSingle | ClearOnOpen), 0);
    }
    void TearDown() override {
        closeCommandInputLine();
        resetLineEditorForTests();
    }

    struct Result {
        std::string text;
        KeyCode key;
        std::size_t cursor;
    };
    Result edit(std::string text, std::string_view keyNames, std::uint32_t flags, int visible = 30,
                int maxLength = 80, std::size_t cursor = 0) {
        ui.keys(keyNames);
        const KeyCode key = editLine(kFieldX, kFieldY, text, visible, maxLength, flags, cursor);
        EXPECT_EQ(ui.console.pending(), 0u) << "keys left over: " << keyNames;
        return {text, key, cursor};
    }
    static std::string sgrClick(int x, int y) {  // 0-based cell, left button press
        return "\x1b[<0;" + std::to_string(x + 1) + ";" + std::to_string(y + 1) + "M";
    }

    WindowSlot win;  // declared before the screen, so the screen's reset comes first
    test::UiScreen ui;
    int refusals = 0;
};

TEST_F(LineEditTest, KeyTable) {
    struct Case {
        const char* text;
        std::uint32_t flags;
        bool insert;
        const char* keys;
        const char* want;
        std::size_t cursor;
        const char* endKey;
    };
    const Case cases[] = {
        // The first character replaces the proposed text unless 0x0200 keeps it.
        {"old", 0, false, "a Enter", "a", 1, "Enter"},
        {"old", 0x200, true, "a Enter", "aold", 1, "Enter"},
        {"old", 0x200, false, "a Enter", "ald", 1, "Enter"},
        {"old", 0, true, "Right a Enter", "oald", 2, "Enter"},  // a move keeps the text
        {"ab", 0x204, false, "c d Enter", "abcd", 4, "Enter"},  // overwrite extends at the end
        // Moves.
        {"abcd", 0x204, true, "Left Left x Enter", "abxcd", 3, "Enter"},
        {"abcd", 0x200, true, "End Home x Enter", "xabcd", 1, "Enter"},
        {"abcd", 0x200, true, "CTRL_Right CTRL_Right CTRL_Left x Enter", "axbcd", 2, "Enter"},
        {"abcd", 0x200, true, "CTRL_End y CTRL_Home z Enter", "zabcdy", 1, "Enter"},
        {"abcd", 0x204, true, "Right Right Enter", "abcd", 4, "Enter"},  // stops at the end
        // Deleting.
        {"abcd", 0x200, true, "Right Del Backspace Backspace Enter", "cd", 0, "Enter"},
        {"abcd", 0x204, true, "Left Left CTRL_E Enter", "ab", 2, "Enter"},
        {"abcd", 0x204, true, "ALT_D x Enter", "x", 1, "Enter"},
        // Case keys, restore, Esc.
        {"hello wORLD", 0x200, true, "SHIFT_F1 Enter", "HELLO WORLD", 0, "Enter"},
        {"hello wORLD", 0x200, true, "SHIFT_F2 Enter", "hello world", 0, "Enter"},
        {"hello wORLD", 0x200, true, "SHIFT_F3 Enter", "Hello world", 0, "Enter"},
        {"abc", 0x204, true, "x Backspace Backspace CTRL_F9 Enter", "abc", 2, "Enter"},
        {"abc", 0x200, false, "x ESC", "xbc", 1, "ESC"},
        // Keys that end the edit only under some flags.
        {"abc", 0x200, true, "Up Down PgUp Tab F5 Enter", "abc", 0, "Enter"},
        {"abc", 0x220, true, "PgUp Down", "abc", 0, "Down"},
        {"abc", 0x280, true, "PgDn", "abc", 0, "PgDn"},
        {"abc", 0x280, true, "F5", "abc", 0, "F5"},
        {"abc", 0x240, true, "SHIFT_TAB", "abc", 0, "SHIFT_TAB"},
        // Browse: the editing keys end the edit, Backspace still deletes.
        {"abc", 0x304, true, "Backspace Home", "ab", 2, "Home"},
        {"abc", 0x300, true, "CTRL_F9", "abc", 0, "CTRL_F9"},
        {"abc", 0x300, true, "x Del", "xabc", 1, "Del"},
        // No conversion: the case keys and the restore key end the edit.
        {"abc", 0x400, true, "SHIFT_F1", "abc", 0, "SHIFT_F1"},
        {"abc", 0x400, true, "Right Del SHIFT_F3", "ac", 1, "SHIFT_F3"},
        // The grey keys type their characters outside the COMMANDER layout.
        {"", 0, true, "Gray + Gray - Gray * Enter", "+-*", 3, "Enter"},
    };
    for (const Case& c : cases) {
        setInsertMode(c.insert);
        const Result r = edit(c.text, c.keys, c.flags);
        const std::string where = std::string(c.text) + " / " + c.keys;
        EXPECT_EQ(r.text, c.want) << where;
        EXPECT_EQ(r.cursor, c.cursor) << where;
        EXPECT_EQ(r.key.name(), c.endKey) << where;
    }
}

TEST_F(LineEditTest, InsKeyTogglesModeAndCursorShape) {
    std::vector<CursorShape> shapes;  // as each key is read
    EditorLine line;
    line.redraw = [&](const std::string&, std::size_t) {
        shapes.push_back(screen().cursor().shape);
    };
    setInsertMode(false);
    std::string text = "ab";
    std::size_t cursor = 0;
    ui.keys("Ins x Ins y Enter");
    editLine(kFieldX, kFieldY, text, 30, 11, EditEditorLine | EditKeepText, cursor, &line);
    EXPECT_EQ(shapes,
              (std::vector<CursorShape>{CursorShape::Normal, CursorShape::Large, CursorShape::Large,
                                        CursorShape::Normal, CursorShape::Normal}));
    EXPECT_EQ(text, "xyb");  // x inserted, y written over the a
    EXPECT_FALSE(insertMode());
    // Hidden once the edit ends; an editor line sends that with the next flush only (the
    // text editor mostly shows the cursor again at once).
    EXPECT_EQ(screen().cursor().shape, CursorShape::Hidden);
    EXPECT_NE(ui.console.cursor().shape, CursorShape::Hidden);
    screen().flush_screen();
    EXPECT_EQ(ui.console.cursor().shape, CursorShape::Hidden);
}

TEST_F(LineEditTest, EditorLineIsPaddedAndStrippedAndEndsOnMoves) {
    std::vector<std::string> seen;
    EditorLine line;
    line.redraw = [&](const std::string& l, std::size_t) { seen.push_back(l); };
    setInsertMode(true);
    struct Case {
        const char* keys;
        const char* want;
        const char* endKey;
    };
    const Case cases[] = {
        {"x y Home", "xyab", "Home"},        // the padding's blanks make room to insert
        {"x ALT_J", "xab       ", "ALT_J"},  // ALT_J keeps the padding
        {"CTRL_Right", "ab", "CTRL_Right"}, {"Up", "ab", "Up"}, {"WakeUp", "ab", "WakeUp"},
    };
    for (const Case& c : cases) {
        seen.clear();
        std::string text = "ab";
        std::size_t cursor = 0;
        ui.keys(c.keys);
        const KeyCode key =
            editLine(kFieldX, kFieldY, text, 9, 11, EditEditorLine | EditKeepText, cursor, &line);
        EXPECT_EQ(text, c.want) << c.keys;
        EXPECT_EQ(key.name(), c.endKey) << c.keys;
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen.front(), "ab        ") << "padded to maxLength - 1 bytes";
    }
}

TEST_F(LineEditTest, LongTextScrollsByOneAndKeepsTheCursorVisible) {
    std::string text;
    for (int i = 0; i < 100; ++i) text += static_cast<char>('a' + i % 26);
    auto repeat = [](const char* key, int n) {
        std::string out;
        for (int i = 0; i < n; ++i) out += std::string(key) + " ";
        return out;
    };
    struct Case {
        std::uint32_t flags;
        std::string keys;
        std::size_t first;  // first character shown
        int cell;           // cursor cell in the field
    };
    const Case cases[] = {
        {0x204, "Enter", 80, 20},  // the last 20 characters and the cursor after them
        {0x204, "Home End Enter", 80, 20},
        {0x200, "End Home Enter", 0, 0},
        {0x200, repeat("Right", 25) + "Enter", 5, 20},  // scrolled by 5, cursor at the edge
        {0x204, repeat("Left", 25) + "Enter", 75, 0},
    };
    for (const Case& c : cases) {
        const Result r = edit(text, c.keys, c.flags, 20);
        EXPECT_EQ(ui.text(kFieldX, kFieldY, 21),
                  (text.substr(c.first) + std::string(21, ' ')).substr(0, 21))
            << c.keys;
        EXPECT_EQ(ui.console.cursor().x, kFieldX + c.cell) << c.keys;
        EXPECT_EQ(r.text, text);
    }
}

TEST_F(LineEditTest, Utf8MovesByCharacterAndKeepsInvalidBytes) {
    setInsertMode(true);
    struct Case {
        const char* text;
        const char* keys;
        const char* want;
        std::size_t cursor;
        int cell;
    };
    const Case cases[] = {
        {"a\xC3\xA4"
         "b\xE2\x82\xAC"
         "c",
         "Right Right x Enter",
         "a\xC3\xA4xb\xE2\x82\xAC"
         "c",
         4, 3},
        {"a\xC3\xA4"
         "b\xE2\x82\xAC"
         "c",
         "End Backspace Backspace Enter",
         "a\xC3\xA4"
         "b",
         4, 3},
        {"a\xFF"
         "b",
         "Right Right x Enter",
         "a\xFFx"
         "b",
         3, 3},  // an invalid byte: one unit
        {"a\xFF\xFE"
         "b",
         "Right Del Enter",
         "a\xFE"
         "b",
         1, 1},
        {"e\xCC\x81"
         "x",
         "Right Del Enter", "e\xCC\x81", 3, 1},  // a mark stays with its letter
        {"a\xFF"
         "b",
         "SHIFT_F1 Enter",
         "A\xFF"
         "B",
         0, 0},  // case keys keep invalid bytes
    };
    for (const Case& c : cases) {
        const Result r = edit(c.text, c.keys, EditKeepText);
        EXPECT_EQ(r.text, c.want) << c.keys;
        EXPECT_EQ(r.cursor, c.cursor) << c.keys;
        EXPECT_EQ(ui.console.cursor().x, kFieldX + c.cell) << c.keys;
    }
}

TEST_F(LineEditTest, WideCharacterIsNeverSplitAtTheFieldEdge) {
    const std::string text = "abc\xE6\x97\xA5\xE6\x9C\xAC";  // abc and two wide characters
    // Four cells: the first wide character does not fit and shows as a blank.
    edit(text, "Enter", EditKeepText, 3);
    EXPECT_EQ(ui.text(kFieldX, kFieldY, 4), "abc ");
    // With the cursor on it the text scrolls until the whole character is shown.
    edit(text, "Right Right Right Enter", EditKeepText, 3);
    EXPECT_EQ(ui.text(kFieldX, kFieldY, 2), "bc");
    EXPECT_EQ(ui.ch(kFieldX + 2, kFieldY), U'\u65E5');
    EXPECT_EQ(ui.console.cursor().x, kFieldX + 2);
}

TEST_F(LineEditTest, ByteLimitNeverSplitsACharacter) {
    setInsertMode(true);
    struct Case {
        const char* text;
        std::uint32_t flags;
        const char* keys;
        int maxLength;
        int visible;
        const char* want;
        int refused;
    };
    const Case cases[] = {
        {"ab", 0x204, "\xC3\xA4 c Enter", 5, 30, "ab\xC3\xA4", 1},  // 4 bytes fit, then full
        {"abc", 0x204, "\xC3\xA4 Enter", 5, 30, "abc", 1},          // 2 bytes do not fit in 1
        {"abcd", 0x200, "\xE2\x82\xAC Enter", 7, 30,
         "\xE2\x82\xAC"
         "bcd",
         0},                                         // overwrite
        {"abc", 0x204, "d Enter", 4, 0, "abcd", 0},  // a one-cell field holds maxLength bytes
    };
    for (const Case& c : cases) {
        refusals = 0;
        setInsertMode((c.flags & 0xF) == 4);
        const Result r = edit(c.text, c.keys, c.flags, c.visible, c.maxLength);
        EXPECT_EQ(r.text, c.want) << c.keys;
        EXPECT_EQ(refusals, c.refused) << c.keys;
    }
}

TEST_F(LineEditTest, AnyByteFilterTypesControlBytesUntilAltVAgain) {
    const Result r =
        edit("", "CTRL_A ALT_V CTRL_A CTRL_Z \xC3\xBC ALT_V CTRL_A x Enter", EditKeepText);
    EXPECT_EQ(r.text, std::string("\x01\x1A\xC3\xBCx"));
    EXPECT_EQ(charFilter(), CharFilter::Text);
    // The ALT_V memory outlives the edit: the next ALT_V selects the any-byte filter.
    EXPECT_EQ(edit("", "ALT_V CTRL_B Enter", EditKeepText).text, "\x02");
    EXPECT_EQ(charFilter(), CharFilter::AnyByte);
}

TEST_F(LineEditTest, DigitsFilterRejectsLettersAndUnicodeKeys) {
    setCharFilter(CharFilter::Digits);
    EXPECT_EQ(edit("", "1 a \xC3\xBC 2 Enter", EditKeepText).text, "12");
    const Result r = edit("", "1 \xC3\xBC", EditKeepText | EditDialogField);
    EXPECT_EQ(r.text, "1");
    EXPECT_EQ(r.key, KeyCode::unicode(U'\u00FC'));
}

TEST_F(LineEditTest, PasteTurnsBreaksIntoBlanksAndDropsControls) {
    setInsertMode(true);
    ui.console.push_bytes(
        "\x1b[200~a\r\nb\tc\x1b"
        "d\x07"
        "e\xC3\xA4\x1b[201~");
    ui.keys("Enter");
    std::string text = "old";
    std::size_t cursor = 0;
    editLine(kFieldX, kFieldY, text, 30, 80, 0, cursor);
    EXPECT_EQ(text, "a  b cde\xC3\xA4");  // the paste replaced the proposed text

    // A paste that does not fit is refused whole.
    ui.console.push_bytes("\x1b[200~12345\x1b[201~");
    ui.keys("Enter");
    text = "ab";
    editLine(kFieldX, kFieldY, text, 30, 6, EditKeepText, cursor);
    EXPECT_EQ(text, "ab");
    EXPECT_EQ(refusals, 1);
}

TEST_F(LineEditTest, HistoryPickIsCutAndChangedTextIsRecorded) {
    std::vector<std::string> added;
    lineEditHooks().pickHistory = [](int list, int tag) -> std::optional<std::string> {
        EXPECT_EQ(list, 0);
        EXPECT_EQ(tag, 0);
        return "0123456789";
    };
    lineEditHooks().addHistory = [&](const std::string& t, int, int) { added.push_back(t); };
    EXPECT_EQ(edit("x", "CTRL_Up Enter", EditHistory, 30, 6).text, "01234");
    EXPECT_EQ(edit("same", "Enter", EditHistory).text, "same");  // unchanged: not recorded
    EXPECT_EQ(edit("x", "CTRL_Up Enter", 0).text, "x");          // no history bits: ignored
    {
        HistoryRecordingOff off;
        edit("x", "y Enter", EditHistory);
    }
    EXPECT_EQ(added, std::vector<std::string>{"01234"});
}

TEST_F(LineEditTest, CommanderLayoutMapsCtrlSAndCtrlDAndKeepsGreyKeys) {
    lineEditHooks().keyLayout = [] { return kCommanderLayout; };
    setInsertMode(true);
    EXPECT_EQ(edit("abc", "CTRL_D", EditBrowse).key, keys::Right);
    const Result r = edit("abc", "CTRL_D CTRL_D CTRL_S x Enter", EditNoConversion | EditKeepText);
    EXPECT_EQ(r.text, "axbc");
    EXPECT_EQ(edit("abc", "Gray +", EditDialogField).key, keys::GrayPlus);
}

TEST_F(LineEditTest, BrowseClickEndsTheEditAtTheClickedCharacter) {
    std::vector<MouseZone> zones{MouseZone::classic(0, 0, 79, 24, 0xFE0D, 0xFD0D),
                                 MouseZone::end()};
    key_reader().install_mouse_zones(zones);
    ui.console.push_bytes(sgrClick(kFieldX + 2, kFieldY));
    std::string text =
        "a\xC3\xA4"
        "bc";
    std::size_t cursor = 0;
    EditorLine line;
    const KeyCode key = editLine(kFieldX, kFieldY, text, 30, 80, EditBrowse, cursor, &line);
    EXPECT_EQ(key, KeyCode(0xFE0D));
    EXPECT_EQ(cursor, 3u);  // on the b, after the two-byte a-umlaut
    EXPECT_EQ(line.clickedRow, kFieldY);
}

// ---- the input dialogs

class InputDialogTest : public LineEditTest {};

TEST_F(InputDialogTest, InputBoxDrawsPromptAndButtonsAndRecordsConfirmedText) {
    std::vector<std::string> added;
    lineEditHooks().addHistory = [&](const std::string& t, int, int) { added.push_back(t); };
    // CTRL_Up opens the history pick: a moment to look at the box while it is open.
    lineEditHooks().pickHistory = [&](int, int) -> std::optional<std::string> {
        EXPECT_EQ(ui.console.find_text("Name: new"), (CellPos{10, 4}));
        EXPECT_EQ(ui.console.find_text("< OK >   < CANCEL >"), (CellPos{11, 6}));
        EXPECT_EQ(ui.ch(9, 5), U'\u251C');                         // the separator meets the frame
        EXPECT_EQ(ui.console.cursor().shape, CursorShape::Large);  // insert mode is on
        return std::nullopt;
    };
    std::string text = "old";
    ui.keys("n e w CTRL_Up Enter");
    EXPECT_EQ(inputBox(text, "Name:", 10, 4, 30, 40), keys::Enter);
    EXPECT_EQ(text, "new");
    EXPECT_EQ(added, std::vector<std::string>{"new"});
    EXPECT_FALSE(insertMode());
    EXPECT_EQ(ui.console.find_text("CANCEL"), std::nullopt);  // closed

    ui.keys("x ESC");
    EXPECT_EQ(inputBox(text, "Name:", 10, 4, 30, 40), keys::Esc);
    EXPECT_EQ(added.size(), 1u);  // ESC records nothing
}

TEST_F(InputDialogTest, InputBoxButtonsAreClickable) {
    // Box at x 10, y 4: left 9, top 3; the buttons on interior row 3 (screen row 6).
    struct Case {
        bool compact;
        int clickX, clickY;
        KeyCode want;
    };
    const Case cases[] = {
        {false, 9 + 3, 6, keys::Enter},
        {false, 9 + 14, 6, keys::Esc},
        {true, 9 + 14, 5, keys::Esc},
    };
    for (const Case& c : cases) {
        std::string text = "x";
        ui.keys("y");
        ui.console.push_bytes(sgrClick(9 + 20, 4));  // the field row: editing goes on
        ui.keys("z");
        ui.console.push_bytes(sgrClick(c.clickX, c.clickY));
        const KeyCode key = c.compact ? inputBoxCompact(text, "Mask:", 10, 4, 30, 40, 0)
                                      : inputBox(text, "Mask:", 10, 4, 30, 40);
        EXPECT_EQ(key, c.want) << c.clickX;
        EXPECT_EQ(text, "yz");
    }
}

TEST_F(InputDialogTest, PromptLineEndsByVariant) {
    std::string text = "abc";
    ui.keys("Up");
    EXPECT_EQ(promptLine(text, "Find:", 1, 10, 40, 20, 0), keys::Up);
    ui.keys("Home");
    EXPECT_EQ(promptLine(text, "Find:", 1, 10, 40, 20, 3), keys::Home);  // browsing
    ui.keys("Tab");
    EXPECT_EQ(promptLine(text, "Find:", 1, 10, 40, 20, 1), keys::Tab);
}

TEST_F(InputDialogTest, CommandLineKeepsItsWindowAndCursor) {
    std::string text = "dir";
    ui.keys("x Left");
    EXPECT_EQ(commandInputLine(text, "/home", 1, 23, 80, 100, 3), keys::Left);
    EXPECT_EQ(text, "xdir");
    EXPECT_EQ(ui.row(22).substr(0, 11), "/home>xdir ");
    // The same row: the window and the cursor (after the x) are kept.
    ui.keys("y Enter");
    EXPECT_EQ(commandInputLine(text, "/home", 1, 23, 80, 100, 3), keys::Enter);
    EXPECT_EQ(text, "xydir");
    EXPECT_EQ(ui.row(22).substr(0, 12), "/home>xydir ");
    EXPECT_EQ(currentWindow(), win.get());  // the caller's window is current again
}

TEST_F(InputDialogTest, FormatPromptBoxShowsItsTextAroundTheField) {
    lineEditHooks().pickHistory = [&](int, int) -> std::optional<std::string> {
        EXPECT_EQ(ui.console.find_text("Copy 3 files"), (CellPos{5, 5}));
        EXPECT_EQ(ui.console.find_text("to: 42"), (CellPos{5, 6}));
        return std::nullopt;
    };
    std::string text;
    ui.keys("4 2 CTRL_Up Down");
    EXPECT_EQ(formatPromptBox(text, 5, 5, 10, 20, 5, 2, "Copy %d files\nto:", 3), keys::Down);
    EXPECT_EQ(text, "42");
}

}  // namespace
}  // namespace vx
