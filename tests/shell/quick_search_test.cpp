// Quick search in the COMMANDER key layout, on the headless screen: Alt+letters build a
// text shown in the command-line row and move the cursor to the first name starting
// with it; Backspace, Esc and other keys end or shorten it. The letters of the menu
// titles (W, F, R, S, T) open their pulldowns instead, so the names here avoid them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "config/setup_file.h"
#include "panels/panel.h"
#include "shell/file_loop.h"
#include "shell/start_options.h"
#include "test_support.h"
#include "../ui/ui_test_support.h"

namespace vx {
namespace {

struct SearchCase {
    const char* name;
    std::string keys;    // typed once the panels are up
    std::string cursor;  // the entry under the cursor afterwards
    std::string line;    // the command-line row's text afterwards ("" : the prompt is back)
    int beeps = 0;
};

// The row of the left list whose entry `name` wears the cursor bar.
bool cursor_on(const test::UiScreen& ui, const std::string& name) {
    for (int y = 0; y < ui.console.rows(); ++y) {
        for (int x = 0; x + static_cast<int>(name.size()) <= 40; ++x) {
            if (ui.text(x, y, static_cast<int>(name.size())) == name &&
                (ui.attr(x, y) == colour(ColorRole::SelectDirectory) ||
                 ui.attr(x, y) == colour(ColorRole::FileCursor)))
                return true;
        }
    }
    return false;
}

void run_search_case(const SearchCase& c) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    dir.write("alpha/a", "");
    dir.write("beta/b", "");
    dir.write("Alpen.txt", "1\n");
    dir.write("apple.txt", "2\n");
    dir.write("bravo.c", "3\n");
    const std::string saved_cwd = std::filesystem::current_path();
    test::UiScreen ui(80, 25);
    resetSetup();
    setup().keyLayout = static_cast<std::int16_t>(KeyLayout::Commander);
    setup().preferences.fill(0);
    setup().preferences[static_cast<std::size_t>(Pref::ShowHidden)] = 1;
    int turns = 0;
    bool checked = false;
    set_key_wait_hook([&] {
        if (ui.console.pending() > 0) return;
        ++turns;
        if (turns == 1) return ui.keys(c.keys);
        if (turns == 2) {
            checked = true;
            const std::string screen = ui.console.screen_text();
            EXPECT_TRUE(cursor_on(ui, c.cursor)) << screen;
            const std::string line = c.line.empty() ? dir.path() + ">" : c.line;
            EXPECT_TRUE(ui.console.find_text(line)) << line << "\n" << screen;
            if (c.line.empty()) {
                EXPECT_FALSE(ui.console.find_text("Search:")) << screen;
            }
            EXPECT_EQ(ui.console.beeps(), c.beeps);
        }
        // A search still running takes the first Esc for itself.
        ui.keys("ESC");
    });
    const int outcome = open_file_loop(kLayoutTwoLists, dir.path(), dir.path());
    set_key_wait_hook({});
    EXPECT_EQ(outcome, kOutcomeLeave);
    EXPECT_TRUE(checked);
    std::filesystem::current_path(saved_cwd);
}

TEST(QuickSearch, AltLettersMoveTheCursorToTheFirstMatchingName) {
    const std::vector<SearchCase> cases{
        {"one letter: the first name from the top", "ALT_A", "alpha", "Search: a"},
        {"a second letter narrows it", "ALT_A ALT_P", "apple.txt", "Search: ap"},
        {"case does not count", "ALT_A ALT_L ALT_P ALT_E", "Alpen.txt", "Search: alpe"},
        {"a letter matching nothing is dropped with a beep", "ALT_B ALT_X", "beta", "Search: b", 1},
        {"a first letter matching nothing leaves the cursor", "ALT_Q", "..", "Search: ", 1},
        {"Backspace takes the last letter back", "ALT_A ALT_P Backspace", "alpha", "Search: a"},
        {"Backspace on the last letter ends the search", "ALT_B Backspace", "beta", ""},
        {"Esc ends the search and nothing else", "ALT_B ESC", "beta", ""},
        {"another key ends the search and then runs", "ALT_A Down", "beta", ""},
    };
    for (const SearchCase& c : cases) run_search_case(c);
}

}  // namespace
}  // namespace vx
