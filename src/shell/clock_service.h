// The clock in the top-right corner, the hourly beep, the screen blanker and the idle
// wake-up. They run as one timer of the key reader: every tick (0.9 s) while the main
// thread waits for a key, so they draw on the thread that draws everything else. Long
// work and programs Vormix runs hold the ticks back, so neither counts as idle time.
//
// Each tick:
//   - at the turn of every hour the terminal bell sounds once;
//   - after the " Dark screen" minutes without a key, click or focus change, on a screen
//     of at most 80 columns, the screen goes black and dots come and go on it; the next
//     key, click or focus change brings the screen back and does nothing else;
//   - otherwise the clock text is written into the first row, ending at the last column
//     (not over the user screen, and in the COMMANDER layout not while the editor or the
//     viewer hides it: ui/clock_field.h);
//   - after every minute without input a wake-up key makes the panels read again.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <random>

#include "platform/console_backend.h"
#include "platform/screen_image.h"
#include "text/clock_text.h"

namespace vx {

class KeyReader;

class ClockService {
public:
    static constexpr std::chrono::milliseconds kTick{900};
    // Ticks in a minute of idle time (60 s / 0.9 s).
    static constexpr int kTicksPerMinute = 67;
    // The dots of the blanked screen start afresh after this many.
    static constexpr int kDotsPerRound = 60;
    // The dot of the blanked screen: code page 437's 250, the middle dot.
    static constexpr char32_t kDot = U'\u00B7';

    // Puts the clock's timer on `reader` (once per reader), installs its input hook and
    // lets the clock run.
    void start(KeyReader& reader);
    // Between the passes of the start sequence and at the end: no drawing, no blanking.
    void pause() { paused_ = true; }
    bool paused() const { return paused_; }
    // Takes the timer and the input hook off the program's key reader.
    void stop();

    // One tick; the timer calls it, tests call it directly.
    void tick();
    // Every key, click or focus change calls this. True: the input woke the blanked screen
    // and is not to be acted on.
    bool input_seen();

    // Where the local time comes from (tests give a fixed one).
    void set_time_source(std::function<text::ClockTime()> source) { time_source_ = std::move(source); }

    bool blanked() const { return blanked_; }
    std::uint32_t ticks() const { return ticks_; }
    // The clock settings in force: seconds, 24 hours and the hour offset from the setup.
    static text::ClockStyle style();
    // The idle ticks after which the screen is blanked: the setup's minutes.
    static int blank_delay_ticks();

private:
    void blank();
    void unblank();
    void animate();
    void draw_clock(const text::ClockTime& t);
    bool may_draw() const;

    KeyReader* reader_ = nullptr;
    int timer_id_ = 0;
    bool paused_ = true;
    bool blanked_ = false;
    std::uint32_t ticks_ = 0;
    std::uint32_t last_activity_ = 0;
    std::optional<std::int64_t> beeped_hour_;  // the hour whose beep sounded
    std::function<text::ClockTime()> time_source_;

    ScreenImage saved_;
    CursorState saved_cursor_;
    int dots_ = 0;
    std::optional<std::pair<int, int>> last_dot_;
    std::minstd_rand random_{0x5eed};
};

// The program's clock.
ClockService& clock_service();
// A fresh clock (tests): paused, no timer, the real local time.
void reset_clock_service();

// The local time of the system clock.
text::ClockTime local_clock_time();

}  // namespace vx
