// The clock, the hourly beep, the blanker and the idle wake-up on the headless console,
// ticked by hand with a fixed local time.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "config/setup_file.h"
#include "platform/key_reader.h"
#include "platform/screen.h"
#include "shell/clock_service.h"
#include "shell/start_options.h"
#include "ui/clock_field.h"
#include "ui/colors.h"
#include "../ui/ui_test_support.h"

namespace vx {
namespace {

using test::UiScreen;

class Clock : public ::testing::Test {
protected:
    explicit Clock(int columns = 80) : ui(columns, 25) {}
    void SetUp() override {
        clock().set_time_source([this] { return now; });
        clock().start(key_reader());
    }
    void TearDown() override { reset_clock_service(); }
    static ClockService& clock() { return clock_service(); }
    void ticks(int n) {
        for (int i = 0; i < n; ++i) clock().tick();
    }
    // Something on the screen to be kept: text in two colours and the cursor at 5, 5.
    void draw_something() {
        Screen& s = screen();
        s.image().fill({0, 0, s.columns(), s.rows()}, U' ', 0x1F);
        for (int y = 0; y < s.rows(); ++y) s.image().put_text(0, y, "row " + std::to_string(y) + " \u00e4\u65e5", 0x4E);
        s.cursor_shape(CursorShape::Normal);
        s.cursor_to(5, 5);
        s.flush_screen();
    }
    // What the console shows, cell by cell with colours, for comparing screens.
    std::string shown() const {
        std::string out;
        for (int y = 0; y < ui.console.rows(); ++y) {
            out += ui.row(y) + "|";
            for (int x = 0; x < ui.console.columns(); ++x) out += std::to_string(ui.attr(x, y)) + ",";
            out += "\n";
        }
        return out;
    }
    // Reads the keys waiting, such as the wake-ups of idle minutes.
    void drain() {
        while (ui.console.pending() > 0) key_reader().get_key();
    }
    // Whether the console shows nothing but blanks and dots.
    bool only_dots() const {
        for (int y = 0; y < ui.console.rows(); ++y) {
            for (int x = 0; x < ui.console.columns(); ++x) {
                const ScreenCell& c = ui.console.cell(x, y);
                if (c.ch != U' ' && c.ch != ClockService::kDot) return false;
                if ((c.attr & 0xF0) != 0) return false;  // on black
            }
        }
        return true;
    }
    UiScreen ui;
    text::ClockTime now{2026, 12, 14, 9, 41, 7};
};

// The clock's field ends at the last column of the first row, in the menu bar's colour,
// for each display setting; it stays away while paused, over the user screen and where
// the COMMANDER layout hides it.
TEST_F(Clock, FieldByTheSettings) {
    struct Case {
        int seconds, flags, layout, user_screen;
        bool visible, paused;
        const char* field;  // what the last cells of row 0 show, "" for untouched
    };
    const Case cases[] = {
        {1, 1, 0, 0, true, false, "  09:41:07"},
        {1, 0, 0, 0, true, false, "  09:41:07a"},
        {0, 1, 0, 0, true, false, "09:41"},
        {0, 0, 0, 0, true, false, "09:41a"},
        {1, 1, 1, 0, true, false, "  09:41:07"},   // COMMANDER with the clock shown
        {1, 1, 1, 0, false, false, ""},            // COMMANDER, hidden by the editor
        {1, 1, 0, 0, false, false, "  09:41:07"},  // VORMIX shows it regardless
        {1, 1, 0, 1, true, false, ""},             // the user screen is the terminal's
        {1, 1, 0, 0, true, true, ""},              // between passes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        screen().image().fill({0, 0, 80, 25}, U'x', 0x07);
        screen().flush_screen();
        setup().clockSeconds = static_cast<std::int16_t>(c.seconds);
        setup().clockFlags = static_cast<std::int16_t>(c.flags);
        setup().keyLayout = static_cast<std::int16_t>(c.layout);
        setup().userScreenShown = static_cast<std::int16_t>(c.user_screen);
        set_commander_clock_visible(c.visible);
        if (c.paused) clock().pause();
        else clock().start(key_reader());
        clock().tick();
        const std::string field = c.field;
        const int n = static_cast<int>(field.size());
        if (field.empty()) {
            EXPECT_EQ(ui.row(0), std::string(80, 'x'));
            continue;
        }
        EXPECT_EQ(ui.row(0), std::string(80 - n, 'x') + field);
        EXPECT_EQ(ui.attr(79, 0), colour(ColorRole::Pulldown));
        EXPECT_EQ(ui.attr(80 - n, 0), colour(ColorRole::Pulldown));
    }
}

// A shorter text after a longer one leaves nothing of it: "@0403" after "09:41a".
TEST_F(Clock, ShorterTextCoversTheLongerOne) {
    setup().clockSeconds = 0;
    setup().clockFlags = 0;
    clock().tick();
    EXPECT_EQ(ui.text(74, 0, 6), "09:41a");
    now.second = 10;
    clock().tick();
    EXPECT_EQ(ui.text(74, 0, 6), " @0403");
    now.second = 15;
    clock().tick();
    EXPECT_EQ(ui.text(74, 0, 6), " 12-14");
}

TEST_F(Clock, BellOnceAtTheTurnOfEachHour) {
    struct Step {
        int hour, minute, second, beeps;
    };
    const Step steps[] = {
        {9, 59, 59, 0}, {10, 0, 0, 1}, {10, 0, 0, 1}, {10, 0, 1, 1},  // twice in second 0: once
        {10, 0, 2, 1},  {10, 30, 0, 1}, {11, 0, 1, 2},                // a tick late still rings
        {11, 0, 45, 2}, {12, 0, 3, 2},                                // too late: no stray bell
        {13, 0, 0, 3},
    };
    for (const Step& s : steps) {
        now.hour = s.hour;
        now.minute = s.minute;
        now.second = s.second;
        clock().tick();
        EXPECT_EQ(ui.console.beeps(), s.beeps) << s.hour << ":" << s.minute << ":" << s.second;
    }
}

// One minute of " Dark screen": the screen goes black after that many idle ticks, dots
// come and go, and a key brings back exactly what was there and is not passed on; a
// wake-up follows so the panels show what changed.
TEST_F(Clock, BlanksWhenIdleAndAKeyOnlyWakesIt) {
    setup().darkScreenMinutes = 1;
    draw_something();
    ticks(ClockService::kTicksPerMinute);
    EXPECT_FALSE(clock().blanked());
    const std::string before = shown();
    EXPECT_NE(before.find("row 7 \u00e4\u65e5"), std::string::npos);
    clock().tick();
    ASSERT_TRUE(clock().blanked());
    EXPECT_TRUE(only_dots()) << ui.console.screen_text();
    EXPECT_EQ(ui.console.cursor().shape, CursorShape::Hidden);
    // Dots appear, and no two stand side by side for long: a screen of 60 ticks holds
    // at most one dot per tick since the last clearing.
    int dots = 0;
    for (int i = 0; i < 30; ++i) clock().tick();
    for (int y = 0; y < 25; ++y)
        for (int x = 0; x < 80; ++x) dots += ui.console.cell(x, y).ch == ClockService::kDot;
    EXPECT_GE(dots, 1);
    EXPECT_LE(dots, 31);
    EXPECT_TRUE(only_dots());

    drain();
    ASSERT_TRUE(clock().blanked());
    ui.keys("x y");
    // The x only woke the screen; the y acts as ever, and a wake-up follows.
    EXPECT_EQ(key_reader().get_key(), KeyCode('y'));
    EXPECT_FALSE(clock().blanked());
    EXPECT_EQ(shown(), before);
    EXPECT_EQ(ui.console.cursor().shape, CursorShape::Normal);
    EXPECT_EQ(ui.console.cursor().x, 5);
    EXPECT_EQ(ui.console.cursor().y, 5);
    EXPECT_EQ(key_reader().get_key(), keys::WakeUp);
    // The idle time starts again from the key.
    ticks(ClockService::kTicksPerMinute);
    EXPECT_FALSE(clock().blanked());
}

// A click wakes the screen like a key and does not click what lay under it.
TEST_F(Clock, AClickOnlyWakesTheScreen) {
    setup().darkScreenMinutes = 1;
    key_reader().install_mouse_zones({MouseZone::classic(0, 0, 79, 24, 0x0503, 0)});
    ticks(ClockService::kTicksPerMinute + 1);
    ASSERT_TRUE(clock().blanked());
    drain();
    ui.console.push_bytes("\x1b[<0;10;5M\x1b[<0;10;5m");  // press and release, SGR form
    ui.keys("z");
    EXPECT_EQ(key_reader().get_key(), KeyCode('z'));  // no zone key from the click
    EXPECT_FALSE(clock().blanked());
    EXPECT_EQ(key_reader().get_key(), keys::WakeUp);
}

// The blanker's delay comes from the setup: 2 minutes wait twice as long, and a value
// out of range counts as 5 minutes.
TEST_F(Clock, DelayFromTheSetup) {
    struct Case {
        int minutes, ticks;
    };
    const Case cases[] = {{1, ClockService::kTicksPerMinute},
                          {2, 2 * ClockService::kTicksPerMinute},
                          {0, 5 * ClockService::kTicksPerMinute},
                          {-4, 5 * ClockService::kTicksPerMinute}};
    for (const Case& c : cases) {
        setup().darkScreenMinutes = static_cast<std::int16_t>(c.minutes);
        clock().input_seen();
        ticks(c.ticks);
        EXPECT_FALSE(clock().blanked()) << c.minutes;
        clock().tick();
        EXPECT_TRUE(clock().blanked()) << c.minutes;
        EXPECT_TRUE(clock().input_seen());
        ui.console.push_key(KeyCode('q'));
        while (key_reader().get_key() != KeyCode('q')) {
        }
    }
}

// After each minute without input a wake-up key arrives; input starts the minute again;
// while blanked none comes.
TEST_F(Clock, IdleWakeUpEveryMinute) {
    setup().darkScreenMinutes = 30;
    ticks(ClockService::kTicksPerMinute - 1);
    EXPECT_EQ(ui.console.pending(), 0u);
    clock().tick();
    EXPECT_EQ(ui.console.pending(), 1u);
    EXPECT_EQ(key_reader().get_key(), keys::WakeUp);  // a wake-up is not activity
    ticks(ClockService::kTicksPerMinute);
    EXPECT_EQ(ui.console.pending(), 1u);
    EXPECT_EQ(key_reader().get_key(), keys::WakeUp);

    ticks(10);
    ui.keys("a");
    EXPECT_EQ(key_reader().get_key(), KeyCode('a'));
    ticks(ClockService::kTicksPerMinute - 1);
    EXPECT_EQ(ui.console.pending(), 0u);
    clock().tick();
    EXPECT_EQ(ui.console.pending(), 1u);
    EXPECT_EQ(key_reader().get_key(), keys::WakeUp);

    setup().darkScreenMinutes = 1;
    clock().input_seen();
    ticks(ClockService::kTicksPerMinute + 1);
    ASSERT_TRUE(clock().blanked());
    const std::size_t queued = ui.console.pending();
    ticks(3 * ClockService::kTicksPerMinute);
    EXPECT_EQ(ui.console.pending(), queued);
}

// A resize while blanked lays the screen out anew: the old image does not come back
// over it and the dots stop.
TEST_F(Clock, ResizeWhileBlankedEndsIt) {
    setup().darkScreenMinutes = 1;
    ticks(ClockService::kTicksPerMinute + 1);
    ASSERT_TRUE(clock().blanked());
    ui.console.set_size(70, 20);
    screen().resize(70, 20);
    screen().image().fill({0, 0, 70, 20}, U'n', 0x07);
    screen().flush_screen();
    clock().tick();
    EXPECT_FALSE(clock().blanked());
    EXPECT_EQ(ui.console.shown().at(3, 3).ch, U'n');
}

class WideClock : public Clock {
protected:
    WideClock() : Clock(132) {}
};

TEST_F(WideClock, NeverBlanksAWideScreen) {
    setup().darkScreenMinutes = 1;
    setup().clockSeconds = 1;
    setup().clockFlags = 1;
    ticks(5 * ClockService::kTicksPerMinute);
    EXPECT_FALSE(clock().blanked());
    EXPECT_EQ(ui.text(122, 0, 10), "  09:41:07");
}

// The clock runs on the key reader's timer: a wait for a key draws it.
TEST_F(Clock, RunsInTheKeyWait) {
    setup().clockSeconds = 1;
    setup().clockFlags = 1;
    screen().image().fill({0, 0, 80, 25}, U'x', 0x07);
    screen().flush_screen();
    const auto ev = key_reader().read_event(1200);
    EXPECT_FALSE(ev.has_value());
    EXPECT_GE(clock().ticks(), 1u);
    EXPECT_EQ(ui.text(70, 0, 10), "  09:41:07");
    // Stopped: no timer is left on the reader.
    clock().stop();
    EXPECT_FALSE(key_reader().remove_timer(1));
}

}  // namespace
}  // namespace vx
