// A headless 80x25 screen for the toolkit tests: a fresh Screen over a HeadlessConsole,
// a key reader over the same console, no windows and the colour defaults. Keys are
// queued by name; rows and attributes are read back as the console shows them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/headless_console.h"
#include "platform/key_code.h"
#include "platform/key_reader.h"
#include "platform/screen.h"
#include "text/utf8.h"
#include "ui/colors.h"
#include "ui/window.h"

namespace vx::test {

struct UiScreen {
    HeadlessConsole console;

    explicit UiScreen(int columns = 80, int rows = 25) : console(columns, rows) {
        reset_screen_for_tests(&console);
        install_key_reader(std::make_unique<KeyReader>(console));
        resetWindowsForTests();
        loadColourDefaults(0);
    }
    ~UiScreen() {
        resetWindowsForTests();
        install_key_reader(nullptr);
        reset_screen_for_tests(nullptr);
    }
    UiScreen(const UiScreen&) = delete;
    UiScreen& operator=(const UiScreen&) = delete;

    // Queues keys by name: keys("Down Down Enter").
    void keys(std::string_view names) {
        for (KeyCode k : parse_keys(names)) console.push_key(k);
    }

    // What the console shows (only flushed cells reach it).
    std::string row(int y) const { return console.row_text(y); }
    // Cells x .. x+n-1 of row y as the console shows them (a wide character once, marks
    // with their base character).
    std::string text(int x, int y, int n) const {
        std::string out;
        for (int i = 0; i < n; ++i) {
            const ScreenCell& c = console.cell(x + i, y);
            if (c.wide == 2) continue;
            text::append(out, c.ch);
            for (const char32_t mark : c.comb) {
                if (mark != 0) text::append(out, mark);
            }
        }
        return out;
    }
    std::uint8_t attr(int x, int y) const { return console.attr(x, y); }
    char32_t ch(int x, int y) const { return console.cell(x, y).ch; }

    // The drawing image itself, flushed or not.
    const ScreenCell& image(int x, int y) const { return screen().image().at(x, y); }
};

}  // namespace vx::test
