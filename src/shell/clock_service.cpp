// The clock, the hourly beep, the blanker and the idle wake-up on the key reader's timer.
#include "shell/clock_service.h"

#include <cstdlib>
#include <ctime>
#include <mutex>

#include "config/setup_file.h"
#include "platform/key_reader.h"
#include "platform/screen.h"
#include "shell/start_options.h"
#include "ui/clock_field.h"

namespace vx {

namespace {

constexpr int kDefaultDarkMinutes = 5;

// Packs the date and hour into one decimal number, e.g. month 3, day 7, hour 14 end in the digits
// 030714, so each hour of each day has its own key and beeped_hour_ can tell one turn of the hour
// from the next.
std::int64_t hour_key(const text::ClockTime& t) {
    return ((static_cast<std::int64_t>(t.year) * 100 + t.month) * 100 + t.day) * 100 + t.hour;
}

bool same_size(const ScreenImage& a, const ScreenImage& b) {
    return a.columns() == b.columns() && a.rows() == b.rows();
}

}  // namespace

text::ClockTime local_clock_time() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    // If the conversion fails, a default ClockTime is returned.
    if (!localtime_r(&now, &tm)) return {};
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

text::ClockStyle ClockService::style() {
    const SetupRecord& s = setup();
    return {s.clockSeconds == 1, (s.clockFlags & 1) != 0, s.timeZone};
}

int ClockService::blank_delay_ticks() {
    int minutes = setup().darkScreenMinutes;
    // Zero, negative or absurd setup values fall back to five minutes; 5 minutes give 5 * 67 = 335
    // ticks.
    if (minutes <= 0 || minutes > 29999) minutes = kDefaultDarkMinutes;
    return minutes * kTicksPerMinute;
}

void ClockService::start(KeyReader& reader) {
    paused_ = false;
    last_activity_ = ticks_;
    // A timer is added only for a new reader or when none is registered, so repeated starts do not
    // stack timers; the input hook is set again every time.
    if (reader_ != &reader || !timer_id_) {
        reader_ = &reader;
        timer_id_ = reader.add_timer(kTick, [this] { tick(); });
    }
    reader.hooks().input_activity = [this] { return input_seen(); };
}

void ClockService::stop() {
    // The timer and the hook live on the reader they were put on: only the program's live
    // reader is touched (a test's earlier reader may be gone).
    if (reader_ && has_key_reader() && &key_reader() == reader_) {
        reader_->remove_timer(timer_id_);
        reader_->hooks().input_activity = nullptr;
    }
    reader_ = nullptr;
    timer_id_ = 0;
    paused_ = true;
}

bool ClockService::may_draw() const {
    const Screen& s = screen();
    return s.backend() && !s.output_stopped() && !s.offscreen() && s.columns() > 0 && s.rows() > 0;
}

// The order matters: the beep comes first, then the resize check that may end blanking, and only
// then the choice between blanking and drawing the clock.
void ClockService::tick() {
    ++ticks_;
    const text::ClockTime t = time_source_ ? time_source_() : local_clock_time();

    // The bell once at the turn of the hour (a tick may come a little after second 0).
    if (t.minute == 0 && t.second <= 1 && beeped_hour_ != hour_key(t)) {
        beeped_hour_ = hour_key(t);
        screen().beep();
    }

    // A resize while blanked has laid the screen out anew: it shows again.
    if (blanked_ && !same_size(saved_, screen().image())) {
        blanked_ = false;
        last_activity_ = ticks_;
    }

    const bool user_screen = setup().userScreenShown != 0;
    // Unsigned subtraction, so the difference stays right even after ticks_ wraps.
    const std::uint32_t idle = ticks_ - last_activity_;
    if (!paused_ && !blanked_ && !user_screen && may_draw() && screen().narrow() && screen().hold() == 0 &&
        idle > static_cast<std::uint32_t>(blank_delay_ticks())) {
        blank();
    } else if (!paused_ && !blanked_ && !user_screen && may_draw() &&
               (setup().keyLayout != static_cast<int>(KeyLayout::Commander) || commander_clock_visible())) {
        draw_clock(t);
    }
    // This also runs on the tick that just blanked, so the first dot comes at once.
    if (blanked_ && !paused_) animate();

    // One wake-up per 67 idle ticks; none while blanked, because the screen must stay dark.
    if (!blanked_ && idle > 0 && idle % kTicksPerMinute == 0 && reader_) reader_->inject_wakeup();
}

bool ClockService::input_seen() {
    // Every input restarts the idle count, blanked or not.
    last_activity_ = ticks_;
    if (!blanked_) return false;
    unblank();
    return true;
}

void ClockService::draw_clock(const text::ClockTime& t) {
    const text::ClockStyle st = style();
    draw_clock_field(text::clock_text(t, st), text::clock_field_width(st));
}

// The image and cursor are saved under the output lock, so unblank can restore exactly what was
// shown.
void ClockService::blank() {
    Screen& s = screen();
    std::lock_guard lock(s.output_lock());
    saved_ = s.image();
    saved_cursor_ = s.cursor();
    blanked_ = true;
    dots_ = 0;
    last_dot_.reset();
    s.image().fill({0, 0, s.columns(), s.rows()}, U' ', 0x00);
    s.cursor_shape(CursorShape::Hidden);
    s.flush_screen();
}

void ClockService::animate() {
    Screen& s = screen();
    std::lock_guard lock(s.output_lock());
    ScreenImage& img = s.image();
    if (img.columns() <= 0 || img.rows() <= 0) return;
    // dots_ is 0 after blank(), so each round, including the first, begins on a freshly cleared
    // screen.
    if (dots_ % kDotsPerRound == 0) {
        img.fill({0, 0, img.columns(), img.rows()}, U' ', 0x00);
        s.flush_screen();
        last_dot_.reset();
    }
    ++dots_;
    const int x = static_cast<int>(random_() % static_cast<unsigned>(img.columns()));
    const int y = static_cast<int>(random_() % static_cast<unsigned>(img.rows()));
    const auto attr = static_cast<std::uint8_t>(random_() % 16);  // on black
    img.put(x, y, kDot, attr);
    s.flush_run(x, y, 1);
    // Two dots never stand side by side: the older one goes.
    if (last_dot_) {
        const auto [px, py] = *last_dot_;
        // The eight neighbours count, diagonals included; the same cell is excluded because the
        // new dot has already overwritten it.
        const bool beside = std::abs(px - x) <= 1 && std::abs(py - y) <= 1 && (px != x || py != y);
        if (beside && img.contains(px, py)) {
            img.put(px, py, U' ', 0x00);
            s.flush_run(px, py, 1);
        }
    }
    last_dot_ = {x, y};
}

void ClockService::unblank() {
    Screen& s = screen();
    std::lock_guard lock(s.output_lock());
    blanked_ = false;
    if (same_size(saved_, s.image())) s.image() = saved_;
    saved_ = ScreenImage();
    // A parked or hidden cursor has no position worth restoring, so only its shape is set.
    if (saved_cursor_.shape == CursorShape::Park || saved_cursor_.shape == CursorShape::Hidden) {
        s.cursor_shape(saved_cursor_.shape);
    } else {
        s.cursor_shape(saved_cursor_.shape);
        s.cursor_to(saved_cursor_.x, saved_cursor_.y);
    }
    s.flush_screen();
    last_activity_ = ticks_;
    // What changed on disk meanwhile shows at once.
    if (reader_) reader_->inject_wakeup();
}

ClockService& clock_service() {
    static ClockService service;
    return service;
}

void reset_clock_service() {
    ClockService& c = clock_service();
    // stop() must come before the assignment, or the timer and hook would stay on the reader,
    // pointing at the overwritten object.
    c.stop();
    c = ClockService();
    set_commander_clock_visible(true);
}

}  // namespace vx
