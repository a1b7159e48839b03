// The full-screen viewer on the headless console: the status line follows the moves,
// hex mode, the search form and "not found", the COMMANDER key bar and keys, and what
// ends the viewer.
#include "viewer/viewer_screen.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "../ui/ui_test_support.h"
#include "test_support.h"
#include "ui/modal_loop.h"

namespace vx::viewer {
namespace {

struct Step {
    std::string keys;                  // typed once the screen shows every text below
    std::vector<std::string> expect;   // texts that must be on the screen before the keys
    std::string bytes = {};            // terminal bytes sent after the keys (a click)
};

// Runs the viewer on `path`, checking each step's texts whenever it waits for a key.
int run_steps(test::UiScreen& ui, const std::string& path, bool hex, bool commander,
              const std::vector<Step>& steps) {
    std::size_t next = 0;
    set_key_wait_hook([&] {
        if (ui.console.pending() > 0) return;
        ASSERT_LT(next, steps.size()) << "the viewer did not end";
        const Step& s = steps[next++];
        const std::string shown = ui.console.screen_text();
        for (const std::string& text : s.expect)
            EXPECT_NE(shown.find(text), std::string::npos) << "step " << next << ": '" << text << "'\n" << shown;
        ui.keys(s.keys);
        if (!s.bytes.empty()) ui.console.push_bytes(s.bytes);
    });
    const int result = view_file(path, hex, commander);
    set_key_wait_hook({});
    EXPECT_EQ(next, steps.size());
    return result;
}

// The same for the interactive view inside window `w`.
int run_window_steps(test::UiScreen& ui, Window* w, const std::string& path, const std::vector<Step>& steps) {
    std::size_t next = 0;
    set_key_wait_hook([&] {
        if (ui.console.pending() > 0) return;
        ASSERT_LT(next, steps.size()) << "the view did not end";
        const Step& s = steps[next++];
        const std::string shown = ui.console.screen_text();
        for (const std::string& text : s.expect)
            EXPECT_NE(shown.find(text), std::string::npos) << "step " << next << ": '" << text << "'\n" << shown;
        ui.keys(s.keys);
    });
    const int result = view_in_window(w, path, false);
    set_key_wait_hook({});
    EXPECT_EQ(next, steps.size());
    return result;
}

std::string numbered_lines(int n) {
    std::string text;
    char line[24];
    for (int i = 1; i <= n; ++i) {
        std::snprintf(line, sizeof line, "line %03d\n", i);
        text += line;
    }
    return text;
}

TEST(ViewerScreen, MovesSearchesAndEnds) {
    test::TempDir dir;
    const std::string path = dir.write("lines.txt", numbered_lines(100));  // 900 bytes
    test::UiScreen ui(80, 25);
    // A box that waits for a key (the "not found" message) is read; the console then
    // answers it as a closed terminal would.
    std::vector<std::string> boxes;
    ui.console.set_dry_handler([&] { boxes.push_back(ui.console.screen_text()); });
    const int result = run_steps(
        ui, path, false, false,
        {{"Down", {"Delta      0 Size    900  [ ] [ ]", "line 001", "File", "Position"}},
         {"h", {"Delta      9 Size    900", "line 002"}},
         // Hex from a top just after a line feed: two bytes back.
         {"w", {"Delta      7", "00000007 ", "00000017 "}},
         {"h", {"[W]"}},
         {"CTRL_S l i n e Space 0 5 0 Enter", {"line 002"}},
         // The match is shown two lines below the top; once more: not found, no move.
         {"n", {"Delta    423", "line 048", "line 050"}},
         {"End", {"Delta    423"}},
         {"ESC", {"line 100"}}});
    EXPECT_EQ(result, kViewEsc);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("String 'line 050' not found !"), std::string::npos) << boxes[0];
}

// Clicks: the scroll targets at the end of the bottom row, the first rows (up) and the
// left part of the row above the last (Esc).
TEST(ViewerScreen, Clicks) {
    test::TempDir dir;
    const std::string path = dir.write("lines.txt", numbered_lines(100));
    test::UiScreen ui(80, 25);
    const int result = run_steps(ui, path, false, false,
                                 {{"", {"Delta      0"}, "\x1b[<0;78;25M"},  // PgDn: 22 lines
                                  {"", {"Delta    198"}, "\x1b[<0;10;3M"},   // Up
                                  {"", {"Delta    189"}, "\x1b[<0;3;24M"},   // Esc
                                  });
    EXPECT_EQ(result, kViewEsc);
}

TEST(ViewerScreen, CommanderKeysAndEndings) {
    test::TempDir dir;
    const std::string path = dir.write("small.bin", std::string("ab\0cd", 5));
    test::UiScreen ui(80, 25);
    EXPECT_EQ(run_steps(ui, path, true, true,
                        {{"F4", {"Delta      0 Size      5", "00000000 61 62 00 63 64", "4Hex", "10Quit"}},
                         {"F5", {"Size      5"}},
                         {"F10", {"[*]"}}}),
              kViewEsc);
    EXPECT_EQ(run_steps(ui, path, false, false, {{"Enter", {"Size      5"}}}), kViewEnter);
    EXPECT_EQ(run_steps(ui, path, false, false, {{"E", {"Size      5"}}}), 'E');
    // A FIFO is refused with the open error and never opened.
    const std::string fifo = dir / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string box;
    ui.console.set_dry_handler([&] { box = ui.console.screen_text(); });
    EXPECT_EQ(view_file(fifo, false, false), kViewOpenError);
    EXPECT_NE(box.find("File open error"), std::string::npos) << box;
}

// The interactive view in a framed panel window: it draws only inside the window, the
// viewer's keys scroll, and Tab, z, Esc and Enter end it with what the panels carry out.
TEST(ViewerScreen, InteractiveViewInsideAWindow) {
    test::TempDir dir;
    const std::string path = dir.write("lines.txt", numbered_lines(100));
    test::UiScreen ui(80, 25);
    WindowSlot panel;
    openWindow(panel, 41, 2, 40, 20, 0x17, 0x17, FrameDouble | ClearOnOpen | ScreenPart);
    const struct {
        std::vector<Step> steps;
        int result;
    } cases[] = {
        {{{"Down", {"line 001"}}, {"PgDn", {"line 002"}}, {"Tab", {"line 020"}}}, 0},
        {{{"z", {"line 001"}}}, 'z'},
        {{{"ESC", {"line 001"}}}, kViewEsc},
        {{{"Enter", {"line 001"}}}, kViewEnter},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(run_window_steps(ui, panel.get(), path, c.steps), c.result);
        // Nothing of the full screen: no status line, no menu bar; the text starts
        // inside the frame.
        const std::string shown = ui.console.screen_text();
        EXPECT_EQ(shown.find("Delta"), std::string::npos) << shown;
        EXPECT_EQ(ui.row(2).substr(0, 40), std::string(40, ' ')) << ui.row(2);
        EXPECT_EQ(ui.row(2).find("\u2551line", 40), 40u) << ui.row(2);
    }
    // A resize hands the keys back (the panels are laid out again).
    std::size_t waits = 0;
    set_key_wait_hook([&] {
        if (waits++ == 0) ui.console.set_size(100, 30);
        else ui.keys("ESC");
    });
    EXPECT_EQ(view_in_window(panel.get(), path, false), 0);
    set_key_wait_hook({});
}

// Text rows are coloured by the keyword table of the file's kind (the built-in one while
// Vormix has no keyword file): a keyword, but not the same word inside a comment, and the
// last search's hits.
TEST(ViewerScreen, KeywordsCommentsAndHitsAreColoured) {
    test::TempDir dir;
    const std::string path = dir.write("prog.c", "if (x) return; /* if */\nplain words\n");
    test::UiScreen ui(80, 25);
    std::size_t waits = 0;
    set_key_wait_hook([&] {
        if (ui.console.pending() > 0) return;
        const std::string row = ui.row(1);
        ASSERT_EQ(row.rfind("if (x) return; /* if */", 0), 0u) << row;
        const std::uint8_t normal = ui.attr(3, 1);  // "("
        if (waits++ == 0) {
            EXPECT_EQ(ui.attr(0, 1) & 0x0F, 0x0E) << "the keyword 'if'";
            EXPECT_EQ(ui.attr(1, 1), ui.attr(0, 1));
            EXPECT_EQ(ui.attr(18, 1), normal) << "'if' inside the comment";
            EXPECT_EQ(ui.attr(1, 2), normal) << "a line without keywords";
            ui.keys("CTRL_S w o r d s Enter");
        } else {
            // After the search "words" is a hit; the match is on the top rows.
            const std::size_t at = ui.row(2).find("words");
            ASSERT_NE(at, std::string::npos) << ui.row(2);
            EXPECT_NE(ui.attr(static_cast<int>(at), 2), normal) << "the search hit";
            ui.keys("ESC");
        }
    });
    EXPECT_EQ(view_file(path, false, false), kViewEsc);
    set_key_wait_hook({});
    EXPECT_EQ(waits, 2u);
}

// File-find mode: without showing, only found or not; shown, the answer bar's keys map
// to the text search commands' answers.
TEST(ViewerScreen, FileFindAnswers) {
    test::TempDir dir;
    const std::string path = dir.write("notes.txt", numbered_lines(60) + "the needle is here\n");
    test::UiScreen ui(80, 25);
    const std::string before = ui.console.screen_text();
    EXPECT_EQ(view_file_find(path, "needle", false, false), kViewFound);
    EXPECT_EQ(view_file_find(path, "haystack", false, false), 0);
    EXPECT_EQ(ui.console.screen_text(), before);  // nothing drawn

    struct Case {
        std::string key;
        int answer;
    };
    const Case cases[] = {{"S", kFindSearchOnly}, {"f", kFindFound}, {"ESC", kFindAbort},
                          {"E", kFindEdited},     {"I", kFindNone},  {"Enter", kFindNone}};
    for (const Case& c : cases) {
        int edited = 0;
        std::size_t waits = 0;
        set_key_wait_hook([&] {
            if (ui.console.pending() > 0) return;
            ASSERT_EQ(waits++, 0u) << c.key;
            const std::string shown = ui.console.screen_text();
            EXPECT_NE(shown.find("the needle is here"), std::string::npos) << shown;
            EXPECT_NE(shown.find("File skip   Hexdump   Search only"), std::string::npos) << shown;
            ui.keys(c.key);
        });
        EXPECT_EQ(find_and_show(path, "needle", true, false, [&](const std::string& p) {
                      EXPECT_EQ(p, path);
                      ++edited;
                  }),
                  c.answer)
            << c.key;
        set_key_wait_hook({});
        EXPECT_EQ(edited, c.answer == kFindEdited ? 1 : 0) << c.key;
    }
    EXPECT_EQ(find_and_show(path, "haystack", true, false, {}), kFindNone);
}

}  // namespace
}  // namespace vx::viewer
