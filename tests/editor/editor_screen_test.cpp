// The editor's screen on the headless console: typing, splitting and joining lines, the
// moves and the status line, the command line, several files, long lines and wide
// characters, both key layouts, a resize in the middle of an edit, and what a typed
// character costs on the terminal.
#include "editor/editor_screen.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../ui/ui_test_support.h"
#include "config/setup_file.h"
#include "ui/colors.h"
#include "editor/edit_buffer.h"
#include "editor/edit_file_dialogs.h"
#include "editor/edit_position.h"
#include "editor/open_editor.h"
#include "test_support.h"
#include "ui/modal_loop.h"

namespace vx::editor {
namespace {

struct Step {
    std::string keys;                 // key names, queued once the texts below are shown
    std::vector<std::string> expect;  // texts on the screen before the keys
    std::string type = {};            // characters typed after the keys
    std::string after = {};           // key names queued after the typed characters
    std::function<void(test::UiScreen&)> action = {};  // runs before the keys
};

// Runs the editor on `path`, checking each step's texts whenever the editor waits for
// the next key of its loop. A box that waits for a key meets an empty queue: its screen
// is kept in `boxes` and it is answered with Esc.
struct EditorRun {
    test::UiScreen ui;
    std::vector<std::string> boxes;
    std::vector<std::string> before_keys;  // the screen as each step found it
    bool close_rest = false;               // F3 and Y close what is open after the steps

    explicit EditorRun(int columns = 80, int rows = 25) : ui(columns, rows) {
        ui.console.set_dry_handler([this] { boxes.push_back(ui.console.screen_text()); });
    }

    int run(const std::string& path, const std::vector<Step>& steps, KeyCode initial = KeyCode(),
            bool restore = false) {
        std::size_t next = 0;
        set_key_wait_hook([&] {
            if (ui.console.pending() > 0) return;
            if (next >= steps.size()) {
                // The editor should have ended: it is made to, and the test fails unless
                // the test leaves the closing to the run.
                if (!close_rest) ADD_FAILURE() << "the editor did not end\n" << ui.console.screen_text();
                ui.keys("F3 Y");
                return;
            }
            const Step& s = steps[next++];
            const std::string shown = ui.console.screen_text();
            before_keys.push_back(shown);
            for (const std::string& text : s.expect)
                EXPECT_NE(shown.find(text), std::string::npos)
                    << "step " << next << ": '" << text << "'\n" << shown;
            if (s.action) s.action(ui);
            if (!s.keys.empty()) ui.keys(s.keys);
            for (const char c : s.type) ui.console.push_key(KeyCode(static_cast<unsigned char>(c)));
            if (!s.after.empty()) ui.keys(s.after);
        });
        const int result = open_editor(path, initial, restore);
        set_key_wait_hook({});
        EXPECT_GE(next, steps.size()) << ui.console.screen_text();
        return result;
    }
};

std::string numbered_lines(int n) {
    std::string text;
    char line[24];
    for (int i = 1; i <= n; ++i) {
        std::snprintf(line, sizeof line, "line %03d\n", i);
        text += line;
    }
    return text;
}

// The screen's rows (0 the top row), split from a screen text.
std::vector<std::string> rows_of(const std::string& shown) {
    std::vector<std::string> rows;
    for (std::size_t start = 0; start < shown.size();) {
        const std::size_t end = shown.find('\n', start);
        rows.push_back(shown.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return rows;
}

// The status line follows every move; the window scrolls at its edges.
TEST(EditorScreen, MovesAndStatus) {
    test::TempDir dir;
    const std::string path = dir.write("lines.txt", numbered_lines(100));
    EditorRun r;
    r.run(path, {
                    {"End", {"Line 1     Row 1    INSERT", "line 001", "line 023", "lines.txt"}},
                    {"Down", {"Line 1     Row 9"}},
                    {"PgDn", {"Line 2     Row 9"}},
                    {"Up", {"Line 24    Row 9", "line 023", "line 045"}},
                    {"CTRL_End", {"Line 23    Row 9"}},
                    {"Home", {"Line 100   Row 1", "line 100"}},
                    {"CTRL_Home", {"Line 100   Row 1"}},
                    {"Up", {"Line 0     Row 1", "TOP OF FILE", "line 022"}},
                    {"F3", {"Line 0     Row 1"}},
                });
    EXPECT_TRUE(r.boxes.empty());
    EXPECT_TRUE(edited_files().empty());
}

// Enter splits the line at the cursor, the new line keeping the indentation and the
// cursor standing under it; in replace mode Enter only moves. Typing on the header
// line changes nothing.
TEST(EditorScreen, EnterSplitsAndTypingOnTheHeaderIsIgnored) {
    struct Case {
        const char* name;
        std::string keys;                // from line 1, column 0
        std::string status;              // after the keys
        std::vector<std::string> rows;   // screen rows 1, 2, 3 after the keys (prefixes)
        bool modified;
    };
    const std::vector<Case> cases = {
        {"split at d", "Right Right Right Right Right Right Right Right Enter", "Line 2     Row 5    INSERT",
         {"    abc ", "    def ", "next "}, true},
        {"split at the end", "End Enter", "Line 2     Row 5 ", {"    abc def ", "      ", "next "}, true},
        {"split in the indentation", "Right Right Enter", "Line 2     Row 5 ", {"   ", "  abc def ", "next "}, true},
        {"replace mode only moves", "Ins Right Enter", "Line 2     Row 5    REPLACE",
         {"    abc def ", "next ", "      "}, false},
        {"typing on the header", "Up x y z Down Up", "Line 0 ", {"\u2550", "    abc def ", "next "}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const std::string path = dir.write("t.txt", "    abc def\nnext\n");
        EditorRun r;
        std::vector<Step> steps = {{c.keys, {"Line 1 "}}, {"F3", {c.status}}};
        // A changed file asks before it is thrown away (the box meets the empty queue
        // and stays); then F3 and Y.
        if (c.modified) steps.push_back({"F3 Y", {}});
        r.run(path, steps);
        ASSERT_GE(r.before_keys.size(), 2u);
        const std::vector<std::string> rows = rows_of(r.before_keys[1]);
        ASSERT_GE(rows.size(), 4u);
        for (std::size_t i = 0; i < c.rows.size(); ++i)
            EXPECT_EQ(rows[i + 1].rfind(c.rows[i], 0), 0u) << "row " << i + 1 << ": '" << rows[i + 1] << "'";
        EXPECT_EQ(r.boxes.size(), c.modified ? 1u : 0u);
        EXPECT_TRUE(edited_files().empty());
    }
}

// The line keys: Tab fills to the next stop (a tab character and blanks while tabs are
// kept), Shift+Tab goes back a stop, Alt+J joins, Ctrl+BS deletes the line.
TEST(EditorScreen, LineKeys) {
    struct Case {
        const char* name;
        std::string file;
        bool keep_tabs;
        std::string keys;  // a step of its own, ended by a key the line editor returns
        std::string type;  // typed after the keys
        std::vector<std::string> rows;  // screen rows 1 ... after the keys and typing
        std::string status;
        bool changes = true;
        std::size_t boxes = 0;
    };
    const std::string long_text(7990, 'w');
    const std::vector<Case> cases = {
        {"tab fills with blanks", "ab\n", false, "Right Right Tab", "x", {"ab  x "}, "Row 6 "},
        {"tab kept", "abcd\n", true, "Right Right Tab", "", {"ab  cd "}, "Row 5 "},
        {"tab at the end kept", "ab\n", true, "End Tab", "x", {"ab  x "}, "Row 6 "},
        {"shift tab", "abcdefgh\n", false, "Right Right Right Right Right Right SHIFT_TAB", "", {"abcdefgh "}, "Row 5 ", false},
        {"join", "abc\n   def\nghi\n", false, "ALT_J", "", {"abcdef ", "ghi "}, "Line 1 "},
        {"join beyond the cursor", "ab\ncd\n", false, "Right Right Right Right ALT_J", "", {"ab  cd "}, "Row 5 "},
        {"join on the last line", "abc\n", false, "ALT_J", "", {"abc "}, "Line 1 ", false},
        {"join too long", long_text + "\n" + std::string(20, 'v') + "\n", false, "ALT_J", "", {"wwww"}, "Line 1 ", false, 1},
        {"delete line", "one\ntwo\nthree\n", false, "Down CTRL_BS", "", {"one ", "three "}, "Line 2 "},
        {"delete the last line", "one\ntwo\n", false, "Down CTRL_BS", "", {"one ", " "}, "Line 1 "},
        {"delete the only line", "one\n", false, "CTRL_BS", "", {" "}, "Line 1 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const std::string path = dir.write("k.txt", c.file);
        EditorRun r;
        std::vector<Step> steps = {{c.keys, {"Line 1 "}, c.type, c.type.empty() ? "" : "Down"},
                                   {"F3", {c.status}}};
        if (c.changes) steps.push_back({"F3 Y", {}});
        set_change_tabs(!c.keep_tabs);
        r.run(path, steps);
        ASSERT_GE(r.before_keys.size(), 2u);
        const std::vector<std::string> rows = rows_of(r.before_keys[1]);
        ASSERT_GT(rows.size(), c.rows.size());
        for (std::size_t i = 0; i < c.rows.size(); ++i)
            EXPECT_EQ(rows[i + 1].rfind(c.rows[i], 0), 0u) << "row " << i + 1 << ": '" << rows[i + 1] << "'";
        // A changed file asks before it is thrown away.
        EXPECT_EQ(r.boxes.size(), c.boxes + (c.changes ? 1 : 0));
        if (c.boxes) {
            ASSERT_FALSE(r.boxes.empty());
            EXPECT_NE(r.boxes[0].find("Join Error"), std::string::npos) << r.boxes[0];
        }
        EXPECT_TRUE(edited_files().empty());
    }
}

// F2 writes what was typed: untouched lines byte for byte, the file's own line ends,
// a kept tab as one character again, a long line whole.
TEST(EditorScreen, SavesWhatWasTyped) {
    struct Case {
        const char* name;
        std::string file;
        bool keep_tabs;
        std::string keys;
        std::string type;
        std::string saved;
    };
    const std::string long_line(10000, 'L');
    const std::vector<Case> cases = {
        {"LF file, one line typed in", "first\n\tindented  \nthird", true, "Down Down", "XY",
         "first\n\tindented  \nXYthird"},
        {"CRLF file split by Enter", "alpha beta\r\ngamma\r\n", true, "Right Right Right Right Right Right Enter", "",
         "alpha\r\nbeta\r\ngamma\r\n"},
        {"a kept tab is written as a tab", "abcd\n", true, "Right Right Tab", "", "ab\tcd\n"},
        {"an expanded tab is written as blanks", "abcd\n", false, "Right Right Tab", "", "ab  cd\n"},
        {"a long line stays whole", long_line + "\nshort\n", true, "Down", "s", long_line + "\nsshort\n"},
        {"NUL and invalid bytes stay", std::string("a\0b\xff\n", 5) + "edit\n", true, "Down", "E",
         std::string("a\0b\xff\n", 5) + "Eedit\n"},
        {"a new line at the end", "one\n", true, "End Enter", "two", "one\ntwo\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const std::string path = dir.write("s.txt", c.file);
        set_change_tabs(!c.keep_tabs);
        EditorRun r;
        // F2 asks " Filename : " with the name; Enter keeps it.
        r.run(path, {{c.keys, {"Line 1 "}, c.type, "F2 Enter"}, {"F3", {}}});
        EXPECT_TRUE(r.boxes.empty()) << (r.boxes.empty() ? "" : r.boxes.front());
        EXPECT_EQ(test::read_file(path), c.saved);
        EXPECT_TRUE(edited_files().empty());
    }
}

// A kept tab moves and goes as one character: Right over it to its stop, Left back onto
// it, Backspace and Del take it whole, and an edit before a tab leaves the tabs after it
// on their stops (the file gets no blanks the user did not type).
TEST(EditorScreen, KeptTabsAreOneCharacter) {
    struct Case {
        const char* name;
        std::string file;
        std::string keys;    // from line 1, column 1
        std::string status;  // the cursor's place after the keys
        std::string type;
        std::string saved;
    };
    const std::vector<Case> cases = {
        {"right over the tab", "a\tb\n", "Right Right", "Row 5 ", "x", "a\txb\n"},
        {"left onto the tab", "a\tb\n", "Right Right Left", "Row 2 ", "x", "ax\tb\n"},
        {"left from inside the line", "a\tbc\n", "End Left Left", "Row 5 ", "x", "a\txbc\n"},
        {"backspace takes the tab", "a\tb\n", "Right Right Backspace", "Row 2 ", "x", "axb\n"},
        {"del takes the tab", "a\tb\n", "Right Del", "Row 2 ", "x", "axb\n"},
        {"typing before tabs keeps their stops", "ab\tc\td\n", "", "Row 1 ", "xy", "xyab\tc\td\n"},
        {"backspace before tabs keeps their stops", "abc\t\td\n", "Right Right Right Backspace", "Row 3 ", "",
         "ab\t\td\n"},
        {"a cursor in a tab's blanks stands on the tab", "abcdef\n\tx\n", "Right Right Right Down", "Row 1 ",
         "y", "abcdef\ny\tx\n"},
        {"a wide character before the tab", "\xe4\xb8\xad\tb\n", "Right Right", "Row 5 ", "x", "\xe4\xb8\xad\txb\n"},
        {"an invalid byte before the tab", "\xff\tb\n", "Right Right Backspace", "Row 2 ", "x", "\xffxb\n"},
        // Last: insert mode stays off for the editor's run.
        {"overwrite replaces the whole tab", "a\tb\n", "Ins Right", "Row 2 ", "x", "axb\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const std::string path = dir.write("t.txt", c.file);
        set_change_tabs(false);
        EditorRun r;
        // Ctrl+T twice (the tab display on and off) comes back from the line editor: the
        // loop sees the cursor's place.
        r.run(path, {{c.keys + " CTRL_T CTRL_T", {"Line 1 "}}, {"", {c.status}, c.type, "F2 Enter"}, {"F3", {}}});
        EXPECT_TRUE(r.boxes.empty()) << (r.boxes.empty() ? "" : r.boxes.front());
        EXPECT_EQ(test::read_file(path), c.saved);
        EXPECT_TRUE(edited_files().empty());
    }
    set_change_tabs(true);
    reset_editor_screen();  // insert mode on again
}

// The start position: /EL and /ER put the cursor on that line and column once; a file
// saved before opens where it was left.
TEST(EditorScreen, StartPositionAndTheRememberedPlace) {
    test::TempDir dir;
    const std::string path = dir.write("p.txt", numbered_lines(50));
    set_position_files({dir / "vormix.est", dir / "vormix.etm"});
    {
        EditorRun r;
        set_start_position(30, 4);
        std::size_t seen = 0;
        set_key_wait_hook([&] {
            if (r.ui.console.pending() > 0) return;
            if (seen++ == 0) {
                EXPECT_NE(r.ui.console.screen_text().find("Line 30    Row 4 "), std::string::npos)
                    << r.ui.console.screen_text();
                // Down twice, then saved: the place is remembered.
                r.ui.keys("Down Down F2 Enter F3");
            }
        });
        open_editor(path, KeyCode(), true);
        set_key_wait_hook({});
    }
    EditorRun again;
    again.run(path, {{"F3", {"Line 32    Row 4 "}}}, KeyCode(), true);
    // Without restoring: line 1.
    EditorRun plain;
    plain.run(path, {{"F3", {"Line 1     Row 1 "}}});
}

// Clicks: the left button puts the cursor on the clicked line and column, the right
// button marks the line as well; the bottom row's targets page and jump.
TEST(EditorScreen, Clicks) {
    test::TempDir dir;
    const std::string path = dir.write("lines.txt", numbered_lines(100));
    EditorRun r;
    const auto click = [](const char* bytes) {
        return [bytes](test::UiScreen& ui) { ui.console.push_bytes(bytes); };
    };
    r.run(path, {{"", {"Line 1     Row 1 "}, "", "", click("\x1b[<0;5;4M\x1b[<0;5;4m")},
                 {"", {"Line 3     Row 5 "}, "", "", click("\x1b[<2;2;6M\x1b[<2;2;6m")},
                 {"", {"Line 5     Row 2 "}, "", "",
                  [](test::UiScreen& ui) {
                      // The marked line in the block colour, the others not.
                      EXPECT_EQ(ui.attr(2, 5), colour(ColorRole::FileCursor));
                      EXPECT_NE(ui.attr(2, 4), colour(ColorRole::FileCursor));
                      ui.console.push_bytes("\x1b[<0;80;25M\x1b[<0;80;25m");
                  }},
                 {"", {"Line 100   Row 1 "}, "", "", click("\x1b[<0;77;25M\x1b[<0;77;25m")},
                 {"F3", {"Line 78    Row 1 "}}});
    ASSERT_EQ(r.before_keys.size(), 5u);
    EXPECT_TRUE(r.boxes.empty());
}

// A pulldown closed by a click elsewhere: the next click on a title opens that menu.
TEST(EditorScreen, AClickAfterAMenuOpensTheNextMenu) {
    test::TempDir dir;
    const std::string path = dir.write("m.txt", numbered_lines(20));
    EditorRun r;
    r.close_rest = true;
    r.run(path, {{"", {"Line 1 "}, "", "", [](test::UiScreen& ui) {
                      ui.console.push_bytes("\x1b[<0;3;1M\x1b[<0;3;1m\x1b[<0;60;12M\x1b[<0;60;12m"
                                            "\x1b[<0;10;1M\x1b[<0;10;1m");
                  }}});
    ASSERT_FALSE(r.boxes.empty());
    EXPECT_NE(r.boxes.back().find("[ALT_C]"), std::string::npos) << r.boxes.back();
}

// The block keys on the screen: a block copied within a file and from another file,
// moved and deleted; the cursor row follows when lines above it go, and the messages
// of the block rules come up.
TEST(EditorScreen, BlockKeys) {
    struct Case {
        const char* name;
        std::string keys;      // from line 1 of a.txt ("a1" ... "a6"); b.txt holds "b1", "b2"
        std::vector<std::string> rows;  // screen rows 1 ... afterwards
        std::string status;
        std::string box;       // the message shown, if any
        int cursor_row = 0;    // the terminal cursor's screen row afterwards (0: not checked)
    };
    const std::vector<Case> cases = {
        {"copy after the cursor", "ALT_L Down ALT_L Down Down ALT_C", {"a1 ", "a2 ", "a3 ", "a4 ", "a1 ", "a2 ", "a5 "}, "Line 4 ", ""},
        {"copy onto its first line", "ALT_L Down ALT_L Up ALT_C", {"a1 ", "a2 ", "a3 "}, "Line 1 ",
         "Source-Destination conflict"},
        {"move after the first line", "Down Down Down Down ALT_L Down ALT_L CTRL_Home Down ALT_M",
         {"\u2550", "a1 ", "a5 ", "a6 ", "a2 "}, "Line 1 ", ""},
        // The four lines above the cursor go: the cursor stays on a5, now on row 2.
        {"delete the lines above the cursor", "ALT_L Down Down Down ALT_L Down ALT_D", {"\u2550", "a5 ", "a6 "},
         "Line 1     Row 1 ", "", 2},
        {"copy from the other file", "ALT_L Down ALT_L F6", {"b1 ", "a1 ", "a2 ", "b2 "}, "Line 1 ", ""},
        {"nothing marked", "ALT_C", {"a1 "}, "Line 1 ", "Mark required !"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const std::string a = dir.write("a.txt", "a1\na2\na3\na4\na5\na6\n");
        dir.write("b.txt", "b1\nb2\n");
        EditorRun r;
        r.close_rest = true;
        std::vector<Step> steps = {{c.keys, {"Line 1 "}}};
        if (c.keys.ends_with("F6")) {
            steps.back().type = dir / "b.txt";
            steps.back().after = "Enter ALT_C";
        }
        steps.push_back({"F3", {c.status}, "", "", [&c](test::UiScreen& ui) {
                             if (c.cursor_row) {
                                 EXPECT_EQ(ui.console.cursor().y, c.cursor_row);
                             }
                         }});
        r.run(a, steps);
        ASSERT_GE(r.before_keys.size(), 2u);
        const std::vector<std::string> rows = rows_of(r.before_keys[1]);
        for (std::size_t i = 0; i < c.rows.size(); ++i)
            EXPECT_EQ(rows.at(i + 1).rfind(c.rows[i], 0), 0u) << "row " << i + 1 << ": '" << rows.at(i + 1) << "'";
        if (!c.box.empty()) {
            ASSERT_FALSE(r.boxes.empty());
            EXPECT_NE(r.boxes[0].find(c.box), std::string::npos) << r.boxes[0];
        }
        EXPECT_TRUE(edited_files().empty());
    }
}

// F3 without changes ends at once; with changes it asks, and anything but Y stays.
TEST(EditorScreen, ExitAsksOnlyAfterChanges) {
    test::TempDir dir;
    const std::string path = dir.write("a.txt", "alpha\n");
    {
        EditorRun r;
        r.run(path, {{"F3", {"alpha"}}});
        EXPECT_TRUE(r.boxes.empty());
    }
    {
        EditorRun r;
        // "x" typed, then F3: the question meets the empty queue (Esc: stay); F3 and Y.
        r.run(path, {{"", {"alpha"}, "x", "F3"}, {"F3 Y", {"xalpha"}}});
        ASSERT_EQ(r.boxes.size(), 1u);
        EXPECT_NE(r.boxes[0].find("Throw away changes ?"), std::string::npos) << r.boxes[0];
    }
    EXPECT_EQ(test::read_file(path), "alpha\n");
}

// The command line: a number goes to that line; one past the end stays.
TEST(EditorScreen, CommandLineGoesToLines) {
    test::TempDir dir;
    const std::string path = dir.write("lines.txt", numbered_lines(40));
    EditorRun r;
    r.run(path, {{"ESC", {"Line 1 "}},
                 {"2 5 Enter", {}},
                 {"9 9 Enter", {"Line 25 "}},
                 {"ESC", {"Line 25 "}},
                 {"Down", {"Line 25 "}},
                 {"F3", {"Line 26 "}}});
    EXPECT_TRUE(r.boxes.empty());
    // A resize while a command is typed keeps what was typed; the line moves to the
    // new last row.
    EditorRun resized;
    resized.run(path, {{"ESC", {"Line 1 "}},
                       {"", {}, "15", "Enter", [](test::UiScreen& ui) { ui.console.set_size(90, 30); }},
                       {"ESC", {"Line 15 "}},
                       {"F3", {"Line 15 "}}});
    ASSERT_EQ(resized.before_keys.size(), 4u);
    EXPECT_NE(rows_of(resized.before_keys[2]).at(29).find("Line 15 "), std::string::npos) << resized.before_keys[2];
}

// Three files: F10 cycles forward, Shift+F10 back; F3 on one shows the next.
TEST(EditorScreen, SeveralFiles) {
    test::TempDir dir;
    const std::string a = dir.write("a.txt", "first file\n");
    dir.write("b.txt", "second file\n");
    dir.write("c.txt", "third file\n");
    EditorRun r;
    r.run(a, {{"F6", {"first file"}, dir / "b.txt", "Enter"},
              {"F6", {"second file", "b.txt"}, dir / "c.txt", "Enter"},
              {"F10", {"third file"}},
              {"F10", {"first file"}},
              {"SHIFT_F10", {"second file"}},
              {"F3", {"first file"}},
              {"F3", {"second file"}},
              {"F3", {"third file"}}});
    EXPECT_TRUE(r.boxes.empty()) << (r.boxes.empty() ? "" : r.boxes.front());
    EXPECT_TRUE(edited_files().empty());
}

// A line longer than the line editor takes is shown and moved over but never cut: a key
// that would change it says why.
TEST(EditorScreen, LongLineIsNotCut) {
    test::TempDir dir;
    const std::string long_line(10000, 'q');
    const std::string path = dir.write("long.txt", long_line + "\nshort\n");
    EditorRun r;
    r.run(path, {{"x", {"Line 1 ", "qqqq"}},
                 {"End", {}},
                 {"Down", {"Line 1     Row 10001"}},
                 {"F3", {"Line 2 "}}});
    ASSERT_EQ(r.boxes.size(), 1u);
    EXPECT_NE(r.boxes[0].find("Line too long to edit"), std::string::npos) << r.boxes[0];
    EXPECT_EQ(test::read_file(path), long_line + "\nshort\n");
}

// Wide characters: the cursor moves over whole characters, and a wide character at the
// window's edge is never split.
TEST(EditorScreen, WideCharactersAndSidewaysScroll) {
    test::TempDir dir;
    // 78 ASCII cells, then two wide characters: the first straddles the last columns.
    const std::string line = std::string(77, 'a') + "\u4e2d\u6587z";
    const std::string path = dir.write("wide.txt", line + "\n");
    EditorRun r;
    r.run(path, {{"End", {"Line 1     Row 1 "}},
                 {"Left Down", {"Line 1     Row 83 ", "\u4e2d\u6587z"}},
                 {"Left Down", {"Line 1     Row 82 "}},
                 {"Home", {"Line 1     Row 80 "}},
                 {"F3", {"Line 1     Row 1 "}}});
    ASSERT_EQ(r.before_keys.size(), 5u);
    // At the start the wide character that would straddle the right edge is not shown.
    const std::string first_row = r.before_keys[0].substr(r.before_keys[0].find('\n') + 1, 200);
    EXPECT_EQ(first_row.find("\u6587"), std::string::npos) << first_row;
    EXPECT_NE(first_row.find("\u4e2d"), std::string::npos) << first_row;
}

// The COMMANDER layout: the name and status on top, the function-key bar below, F10
// and Esc leave the file.
TEST(EditorScreen, CommanderLayout) {
    test::TempDir dir;
    const std::string path = dir.write("c.txt", "hello\n");
    setup().keyLayout = 1;
    EditorRun r;
    r.run(path, {{"F10", {"2Save", "10Quit", "c.txt", "Line 1     Row 1"}}});
    ASSERT_EQ(r.before_keys.size(), 1u);
    EXPECT_LT(r.before_keys[0].find("Line 1"), r.before_keys[0].find('\n'));
    EditorRun again;
    again.run(path, {{"ESC", {"hello"}}});
    EXPECT_TRUE(edited_files().empty());
}

// A resize while the line editor runs lays the screen out again in the new size and the
// edit goes on where it was.
TEST(EditorScreen, ResizeDuringAnEdit) {
    test::TempDir dir;
    const std::string path = dir.write("r.txt", numbered_lines(60));
    EditorRun r(80, 25);
    r.run(path, {{"Down Down", {"Line 1 "}},
                 {"", {"Line 3 "}, "z", "Down",
                  [](test::UiScreen& ui) { ui.console.set_size(100, 30); }},
                 {"F3 Y", {"Line 4 "}}});
    EXPECT_EQ(screen().columns(), 100);
    ASSERT_EQ(r.before_keys.size(), 3u);
    std::vector<std::string> rows;
    for (std::size_t start = 0; start < r.before_keys[2].size();) {
        const std::size_t end = r.before_keys[2].find('\n', start);
        rows.push_back(r.before_keys[2].substr(start, end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    ASSERT_EQ(rows.size(), 30u);
    // The status stands in the new last row, the text window reaches the row above it,
    // and the "z" went into line 3.
    EXPECT_NE(rows[29].find("r.txt"), std::string::npos) << r.before_keys[2];
    EXPECT_NE(rows[29].find("Line 4 "), std::string::npos) << r.before_keys[2];
    EXPECT_EQ(rows[28].rfind("line 028", 0), 0u) << r.before_keys[2];
    EXPECT_EQ(rows[3].rfind("zline 003", 0), 0u) << r.before_keys[2];
}

// One typed character in a long file sends little to the terminal: the cursor line and
// the status, not the window.
TEST(EditorScreen, TypingWritesFewBytes) {
    test::TempDir dir;
    const std::string path = dir.write("many.txt", numbered_lines(2000));
    EditorRun r;
    std::size_t before = 0, after = 0, page_before = 0, page_after = 0;
    std::size_t next = 0;
    set_key_wait_hook([&] {
        if (r.ui.console.pending() > 0) return;
        switch (next++) {
            case 0: r.ui.keys("Down"); break;
            case 1:
                before = r.ui.console.bytes_written();
                r.ui.keys("x Down");
                break;
            case 2:
                after = r.ui.console.bytes_written();
                page_before = after;
                r.ui.keys("PgDn");
                break;
            case 3:
                page_after = r.ui.console.bytes_written();
                r.ui.keys("F3 Y");
                break;
            default: FAIL() << "the editor did not end";
        }
    });
    open_editor(path, KeyCode(), false);
    set_key_wait_hook({});
    // "x" with its colour, the status digit with its place and colour, the cursor back;
    // then the Down: the status digit and the cursor (no hiding and showing, no moves
    // that are taken back).
    EXPECT_GT(after, before);
    EXPECT_LT(after - before, 60u) << "typing and a move wrote " << after - before << " bytes";
    // A page of 23 rows of about 9 characters, plus the status.
    EXPECT_LT(page_after - page_before, 23u * 9u * 3u);
}

// A long file shows its first screen while the rest is read, under the reading box;
// the editor's own first screen then sends only what differs from it.
std::string g_preview_screen;
test::UiScreen* g_preview_ui = nullptr;
std::size_t g_preview_bytes = 0;
LoadPreviewHook g_real_preview = nullptr;

TEST(EditorScreen, LongFileShowsItsFirstScreenWhileReading) {
    test::TempDir dir;
    std::string text;
    char line[64];
    for (int i = 1; text.size() < kPreviewSize + (4u << 20); ++i) {
        std::snprintf(line, sizeof line, "line %07d of a long file to read\n", i);
        text += line;
    }
    const std::string path = dir.write("long.txt", text);
    install_load_preview();
    g_real_preview = load_preview();
    ASSERT_NE(g_real_preview, nullptr);
    set_load_preview([](EditBuffer& b) {
        std::unique_ptr<LoadPreview> p = g_real_preview(b);
        g_preview_screen = g_preview_ui->console.screen_text();
        g_preview_bytes = g_preview_ui->console.bytes_written();
        return p;
    });
    EditorRun r;
    g_preview_ui = &r.ui;
    g_preview_screen.clear();
    std::size_t first_draw = 0;
    r.run(path, {{"CTRL_T CTRL_T", {"line 0000001 ", "line 0000023 ", "Line 1 "},
                  "", "", [&](test::UiScreen& ui) { first_draw = ui.console.bytes_written(); }},
                 {"F3", {}}});
    g_preview_ui = nullptr;
    reset_edit_file_dialogs_for_tests();
    const std::vector<std::string> rows = rows_of(g_preview_screen);
    ASSERT_GE(rows.size(), 24u) << g_preview_screen;
    EXPECT_EQ(rows[1].rfind("line 0000001 ", 0), 0u) << g_preview_screen;
    EXPECT_NE(g_preview_screen.find("line 0000023 "), std::string::npos) << g_preview_screen;
    EXPECT_NE(g_preview_screen.find("Line 1 "), std::string::npos) << g_preview_screen;
    EXPECT_TRUE(r.boxes.empty()) << r.boxes.front();
    // After the preview: the box again, its removal and the cursor; the editor's screen
    // equals the preview elsewhere (a whole screen of this file is about 3,600 bytes).
    EXPECT_GT(first_draw, g_preview_bytes);
    EXPECT_LT(first_draw - g_preview_bytes, 1200u);
    EXPECT_TRUE(edited_files().empty());
}

}  // namespace
}  // namespace vx::editor
