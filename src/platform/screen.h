// Screen: the program's one screen. It owns the ScreenImage everything draws into and
// sends chosen parts of it through the console backend (flushes), with the update
// hold, off-screen drawing, scrolling and the logical cursor.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/console_backend.h"
#include "platform/screen_image.h"

namespace vx {

class Screen {
public:
    Screen() = default;
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    // Connects the backend (null: none, every output is skipped), takes its size and
    // makes the next flush repaint everything.
    void attach(ConsoleBackend* backend);
    ConsoleBackend* backend() const { return backend_; }

    // The image to draw into: the scratch image while off-screen drawing is on.
    ScreenImage& image() { return scratch_ ? *scratch_ : image_; }
    int columns() const { return image_.columns(); }
    int rows() const { return image_.rows(); }
    // Columns <= 80: the clock and the layouts use the narrow forms.
    bool narrow() const { return image_.columns() <= 80; }

    // Flushes: each does nothing while off-screen drawing is on or output is stopped.
    void flush_screen();  // then clears every hold
    void flush_rows(int first, int count);
    // A run past the end of its row covers whole rows from `column` to the last column.
    void flush_run(int column, int row, int count);
    void flush_rect(int column, int row, int rows, int width);
    // width + 1 by height + 1 cells, so the shadow goes out too; then clears every hold.
    void flush_window(int column, int row, int width, int height);

    // Update hold: 0 none, 1 ordinary, 2 strong. begin sets `level` only when no hold is
    // active; end clears the hold unless it is strong and `level` is not. Both return
    // the hold now in force; a caller that gets 0 from end flushes what it drew.
    int begin_hold(int level);
    int end_hold(int level);
    int hold() const { return hold_; }

    // Off-screen drawing: drawing goes to a blank scratch image of the same size and
    // no flush goes out; end puts the real image back as it was.
    void begin_offscreen();
    void end_offscreen();
    bool offscreen() const { return scratch_.has_value(); }

    // Shut-down: from now on nothing is written.
    void stop_output();
    bool output_stopped() const { return stopped_; }

    // Move the rows of the rectangle (inclusive corners) up or down by n, fill the freed
    // rows with blanks in attr, and flush the rectangle.
    void scroll_up(int left, int top, int right, int bottom, int n, std::uint8_t attr);
    void scroll_down(int left, int top, int right, int bottom, int n, std::uint8_t attr);

    // Cursor: Normal, Large and Hidden set the shape; Park moves the cursor below the
    // screen (the terminal hides it) until the next cursor_to. Both take effect at once,
    // or with `send` false, or under a strong hold, at the next flush (which then ends
    // with the cursor in place, so cells written just before it need no move back).
    void cursor_shape(CursorShape shape, bool send = true);
    void cursor_to(int column, int row, bool send = true);
    // What the terminal is asked to show: Park as shape with the cursor below the screen.
    CursorState cursor() const;

    // A copy of what the screen shows (the real image), for the user screen.
    ScreenImage read_screen() const;

    void beep();
    void set_title(std::string_view title);

    // New size: the images keep what fits and the next flush repaints everything.
    void resize(int columns, int rows);
    // The next flush repaints everything it covers (F12, return from a child).
    void invalidate();

    // Serialises every flush; the field writer takes it around its own drawing. All
    // drawing happens on the thread that waits for keys (timers such as the clock run
    // in the key wait); the lock keeps a flush whole all the same. Recursive, so a
    // holder may call the flushes.
    std::recursive_mutex& output_lock() { return mutex_; }

private:
    bool can_output() const { return backend_ && !stopped_ && !scratch_; }
    void flush(Rect r);
    void send_cursor();

    ScreenImage image_;
    std::optional<ScreenImage> scratch_;
    ConsoleBackend* backend_ = nullptr;
    int hold_ = 0;
    bool stopped_ = false;
    int cursor_x_ = 0, cursor_y_ = 0;
    CursorShape shape_ = CursorShape::Normal;
    bool parked_ = false;
    mutable std::recursive_mutex mutex_;
};

// The program's screen.
Screen& screen();
// Replaces the screen by a fresh one on `backend`; only tests call this.
void reset_screen_for_tests(ConsoleBackend* backend);

// The text Vormix prints on standard error when a terminal call fails:
// "ntmain: Error 5 from tcsetattr on line 42: Input/output error".
std::string console_error_text(const char* module, int line, const char* call, int err);

}  // namespace vx
