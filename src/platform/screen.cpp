// The screen layer: flush geometry, holds, off-screen drawing and the cursor, all
// through the one backend and under the one output lock.
#include "platform/screen.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace vx {

namespace {

std::unique_ptr<Screen>& screen_slot() {
    // The Screen is created on the first call and lives until the program ends, or until
    // reset_screen_for_tests puts a new one in its place.
    static std::unique_ptr<Screen> s = std::make_unique<Screen>();
    return s;
}

}  // namespace

Screen& screen() {
    return *screen_slot();
}

void reset_screen_for_tests(ConsoleBackend* backend) {
    screen_slot() = std::make_unique<Screen>();
    screen_slot()->attach(backend);
}

std::string console_error_text(const char* module, int line, const char* call, int err) {
    return std::string(module) + ": Error " + std::to_string(err) + " from " + call + " on line " +
           std::to_string(line) + ": " + std::strerror(err);
}

void Screen::attach(ConsoleBackend* backend) {
    std::lock_guard lock(mutex_);
    backend_ = backend;
    if (!backend_) return;
    // The scratch image is resized as well, so image() keeps the backend's size while off-screen
    // drawing is on.
    image_.resize(backend_->columns(), backend_->rows());
    if (scratch_) scratch_->resize(backend_->columns(), backend_->rows());
    backend_->invalidate();
}

void Screen::flush(Rect r) {
    std::lock_guard lock(mutex_);
    if (!can_output()) return;
    const int x0 = std::max(r.x, 0), y0 = std::max(r.y, 0);
    // Clips to the screen. For example, {-2, 0, 10, 1} on 80 columns becomes x 0 to 8, width 8.
    const int x1 = std::min(r.x + r.w, columns()), y1 = std::min(r.y + r.h, rows());
    if (x0 >= x1 || y0 >= y1) return;
    backend_->flush(image_, {x0, y0, x1 - x0, y1 - y0}, cursor());
}

void Screen::flush_screen() {
    std::lock_guard lock(mutex_);
    if (!can_output()) return;
    // This works because the mutex is recursive. The hold is cleared only when output is possible;
    // otherwise the early return leaves it in force.
    flush({0, 0, columns(), rows()});
    hold_ = 0;
}

void Screen::flush_rows(int first, int count) {
    flush({0, first, columns(), count});
}

void Screen::flush_run(int column, int row, int count) {
    std::lock_guard lock(mutex_);
    // The check on columns() also keeps the division below from dividing by zero.
    if (count <= 0 || columns() <= 0) return;
    if (column + count <= columns()) {
        flush({column, row, count, 1});
        return;
    }
    // The run wraps: the rectangle from the run's start to the last column, over every
    // row the run reaches; flush clips it at the last row.
    const int rows_reached = (column + count + columns() - 1) / columns();
    flush({column, row, columns() - column, rows_reached});
}

void Screen::flush_rect(int column, int row, int rows, int width) {
    flush({column, row, width, rows});
}

void Screen::flush_window(int column, int row, int width, int height) {
    std::lock_guard lock(mutex_);
    if (!can_output()) return;
    flush({column, row, width + 1, height + 1});
    hold_ = 0;
}

int Screen::begin_hold(int level) {
    // For example, with hold 1, begin_hold(2) leaves the hold at 1 and returns 1.
    if (hold_ == 0) hold_ = level;
    return hold_;
}

int Screen::end_hold(int level) {
    // With hold 2, end_hold(1) returns 2; end_hold(2) or any end of hold 1 returns 0.
    if (hold_ != 2 || level == 2) hold_ = 0;
    return hold_;
}

void Screen::begin_offscreen() {
    std::lock_guard lock(mutex_);
    // A second begin keeps the existing scratch image. end_offscreen discards it without flushing.
    if (!scratch_) scratch_.emplace(image_.columns(), image_.rows());
}

void Screen::end_offscreen() {
    std::lock_guard lock(mutex_);
    scratch_.reset();
}

void Screen::stop_output() {
    std::lock_guard lock(mutex_);
    stopped_ = true;
}

void Screen::scroll_up(int left, int top, int right, int bottom, int n, std::uint8_t attr) {
    std::lock_guard lock(mutex_);
    // Width and height come from inclusive corners: left 0 and right 79 give 80.
    image().scroll({left, top, right - left + 1, bottom - top + 1}, n, attr);
    flush_rect(left, top, bottom - top + 1, right - left + 1);
}

void Screen::scroll_down(int left, int top, int right, int bottom, int n, std::uint8_t attr) {
    // Negating n turns the upward move into a downward one.
    scroll_up(left, top, right, bottom, -n, attr);
}

CursorState Screen::cursor() const {
    std::lock_guard lock(mutex_);
    // Park reports row rows(), one past the last row.
    if (parked_) return {0, rows(), CursorShape::Park};
    return {cursor_x_, cursor_y_, shape_};
}

void Screen::send_cursor() {
    // Under the whole-screen hold the cursor goes with the flush that ends it.
    if (hold_ == 2) return;
    // An empty rectangle: the backend only brings the cursor up to date.
    if (backend_ && !stopped_) backend_->flush(image_, {0, 0, 0, 0}, cursor());
}

void Screen::cursor_shape(CursorShape shape, bool send) {
    std::lock_guard lock(mutex_);
    if (shape == CursorShape::Park) {
        // Park leaves shape_ as it was, so the earlier shape comes back after cursor_to clears
        // parked_.
        parked_ = true;
    } else {
        shape_ = shape;
    }
    if (send) send_cursor();
}

void Screen::cursor_to(int column, int row, bool send) {
    std::lock_guard lock(mutex_);
    cursor_x_ = column;
    cursor_y_ = row;
    parked_ = false;
    if (send) send_cursor();
}

ScreenImage Screen::read_screen() const {
    std::lock_guard lock(mutex_);
    // Returns the real image even while off-screen drawing is on.
    return image_;
}

void Screen::beep() {
    std::lock_guard lock(mutex_);
    if (backend_ && !stopped_) backend_->beep();
}

void Screen::set_title(std::string_view title) {
    std::lock_guard lock(mutex_);
    if (backend_ && !stopped_) backend_->set_title(title);
}

void Screen::resize(int columns, int rows) {
    std::lock_guard lock(mutex_);
    // Runs whether or not a backend is attached; only the invalidation needs one.
    image_.resize(columns, rows);
    if (scratch_) scratch_->resize(columns, rows);
    if (backend_) backend_->invalidate();
}

void Screen::invalidate() {
    std::lock_guard lock(mutex_);
    if (backend_) backend_->invalidate();
}

}  // namespace vx
