// The headless backend: flushes copy cells to an in-memory screen (and go through a
// TerminalRenderer only to count the bytes a terminal would get); input comes from a
// queue the test fills.
#include "platform/headless_console.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>

#include "text/cp437.h"
#include "text/utf8.h"

namespace vx {

// The in-memory screen and the renderer start at the same size, and apply_size keeps them matched
// from then on.
HeadlessConsole::HeadlessConsole(int columns, int rows)
    : shown_(columns, rows), renderer_(columns, rows) {}

void HeadlessConsole::push_key(KeyCode key) {
    std::lock_guard lock(input_mutex_);
    RawInput in;
    in.kind = RawInput::Kind::Key;
    in.key = key;
    input_.push_back(in);
    input_arrived_.notify_all();
}

void HeadlessConsole::push_keys(std::initializer_list<KeyCode> keys) {
    for (const KeyCode k : keys) push_key(k);
}

void HeadlessConsole::push_bytes(std::string_view bytes) {
    std::lock_guard lock(input_mutex_);
    RawInput in;
    in.kind = RawInput::Kind::Bytes;
    in.bytes = std::string(bytes);
    input_.push_back(std::move(in));
    input_arrived_.notify_all();
}

// This locks because it may come from another thread; notify_all wakes a read_input that is
// waiting on an empty queue.
void HeadlessConsole::post_wakeup() {
    std::lock_guard lock(input_mutex_);
    RawInput in;
    in.kind = RawInput::Kind::WakeUp;
    input_.push_back(in);
    input_arrived_.notify_all();
}

// Sets size_changed_ so the next update_size reports the change once. Sets repaint_all_ so the
// next flush clears the screen and paints everything.
void HeadlessConsole::apply_size(int columns, int rows) {
    shown_.resize(columns, rows);
    renderer_.resize(columns, rows);
    size_changed_ = true;
    repaint_all_ = true;
}

void HeadlessConsole::set_size(int columns, int rows) {
    apply_size(columns, rows);
    std::lock_guard lock(input_mutex_);
    RawInput in;
    in.kind = RawInput::Kind::Resize;
    input_.push_back(in);
    input_arrived_.notify_all();
}

// Unlike set_size, this queues no resize notice; only update_size tells the program that the size
// changed.
void HeadlessConsole::request_size(int columns, int rows) {
    apply_size(columns, rows);
}

// The flag is cleared on read, so a second call returns false until the size changes again.
bool HeadlessConsole::update_size() {
    const bool changed = size_changed_;
    size_changed_ = false;
    return changed;
}

std::size_t HeadlessConsole::pending() const {
    std::lock_guard lock(input_mutex_);
    return input_.size();
}

RawInput HeadlessConsole::read_input(int timeout_ms) {
    std::unique_lock lock(input_mutex_);
    // A negative timeout never waits and ends in ran_dry below. The predicate makes the wait
    // return as soon as input arrives and ignore spurious wakeups.
    if (input_.empty() && timeout_ms >= 0) {
        input_arrived_.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                                [&] { return !input_.empty(); });
    }
    if (!input_.empty()) {
        RawInput in = std::move(input_.front());
        input_.pop_front();
        empty_polls_ = 0;
        empty_wait_ms_ = 0;
        return in;
    }
    // The mutex is released before the dry handler can run, so a handler that queues input does
    // not block on it.
    lock.unlock();
    // Example: for empty reads of 100 ms each, the wait total reaches 2100 on the 21st read, which
    // exceeds kMaxEmptyWaitMs. Zero-timeout polls add nothing here and only trip on the 10001st
    // empty poll.
    empty_wait_ms_ += std::max(timeout_ms, 0);
    if (timeout_ms < 0 || ++empty_polls_ > kMaxEmptyPolls || empty_wait_ms_ > kMaxEmptyWaitMs) {
        return ran_dry();
    }
    return RawInput{};  // Kind::Timeout
}

RawInput HeadlessConsole::ran_dry() {
    // The counters restart so that reads after a handler that returns get a fresh allowance.
    empty_polls_ = 0;
    empty_wait_ms_ = 0;
    if (!dry_handler_) throw std::runtime_error("headless console: key queue ran dry");
    dry_handler_();
    RawInput in;
    in.kind = RawInput::Kind::Closed;
    return in;
}

void HeadlessConsole::flush(const ScreenImage& image, Rect r, const CursorState& cursor) {
    // Every flush is recorded and its rendered bytes are counted. The copy below is clipped to the
    // smaller of the screen and the image.
    flushes_.push_back(r);
    cursor_ = cursor;
    bytes_written_ += renderer_.render(image, r, cursor).size();
    const int width = std::min(columns(), image.columns());
    const int height = std::min(rows(), image.rows());
    if (repaint_all_) {
        // As the terminal renderer does after an invalidate: clear, then paint it all.
        shown_.fill({0, 0, columns(), rows()}, U' ', 0x07);
        r = {0, 0, width, height};
        repaint_all_ = false;
    }
    const int y0 = std::max(r.y, 0), y1 = std::min(r.y + r.h, height);
    for (int y = y0; y < y1; ++y) {
        int x0 = std::max(r.x, 0), x1 = std::min(r.x + r.w, width);
        // x0 and x1 are the same for every row, so an empty column range ends the whole loop.
        if (x0 >= x1) break;
        // A terminal writes a wide character whole, and overwriting half of one it
        // shows changes the other half too.
        while (x0 > 0 && (image.at(x0, y).wide == 2 || shown_.at(x0, y).wide == 2)) --x0;
        while (x1 < width && (image.at(x1 - 1, y).wide == 1 || shown_.at(x1 - 1, y).wide == 1))
            ++x1;
        for (int x = x0; x < x1; ++x) {
            ScreenCell c = image.at(x, y);
            // A half whose partner is not beside it in the image cannot be shown, so it becomes a
            // blank that keeps its attribute.
            const bool left_alone = c.wide == 1 && (x + 1 >= width || image.at(x + 1, y).wide != 2);
            const bool right_alone = c.wide == 2 && (x == 0 || image.at(x - 1, y).wide != 1);
            if (left_alone || right_alone) c = ScreenCell{U' ', {0, 0}, c.attr, 0};
            shown_.set(x, y, c);
        }
    }
}

void HeadlessConsole::invalidate() {
    // The renderer is invalidated too, so the byte count also reflects the full repaint.
    ++invalidations_;
    repaint_all_ = true;
    renderer_.invalidate();
}

const ScreenCell& HeadlessConsole::cell(int x, int y) const {
    // The static blank gives a reference that stays valid for any position outside the screen.
    static const ScreenCell outside;
    return shown_.contains(x, y) ? shown_.at(x, y) : outside;
}

std::string HeadlessConsole::row_text(int y, std::vector<int>* column_of_byte) const {
    std::string out;
    if (y < 0 || y >= rows()) return out;
    for (int x = 0; x < columns(); ++x) {
        const ScreenCell& c = shown_.at(x, y);
        // Right halves are skipped so each wide glyph appears once. Zero entries in comb are empty
        // slots. The resize gives every new byte, including each byte of a multi-byte glyph,
        // column x.
        if (c.wide == 2) continue;
        text::append(out, text::shown_char(c.ch));
        for (const char32_t mark : c.comb) {
            if (mark != 0) text::append(out, mark);
        }
        if (column_of_byte) column_of_byte->resize(out.size(), x);
    }
    return out;
}

std::string HeadlessConsole::row_text(int y) const {
    return row_text(y, nullptr);
}

std::string HeadlessConsole::screen_text() const {
    std::string out;
    for (int y = 0; y < rows(); ++y) out += row_text(y) + "\n";
    return out;
}

std::optional<CellPos> HeadlessConsole::find_text(std::string_view text) const {
    // An empty search would otherwise match at (0, 0). Each row is searched alone, so a match
    // never spans rows. The byte offset of a match maps back to its cell column.
    if (text.empty()) return std::nullopt;
    for (int y = 0; y < rows(); ++y) {
        std::vector<int> column_of_byte;
        const std::string row = row_text(y, &column_of_byte);
        const std::size_t at = row.find(text);
        if (at != std::string::npos) return CellPos{column_of_byte[at], y};
    }
    return std::nullopt;
}

}  // namespace vx
