// HeadlessConsole: the console backend for tests. It shows flushes on an in-memory
// screen of any size, hands out queued keys or raw terminal bytes, and records what
// was flushed; a test that reads past its queued input fails instead of hanging.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console_backend.h"
#include "platform/screen_image.h"
#include "platform/terminal_renderer.h"

namespace vx {

struct CellPos {
    int x = 0, y = 0;
    friend bool operator==(const CellPos&, const CellPos&) = default;
};

class HeadlessConsole : public ConsoleBackend {
public:
    explicit HeadlessConsole(int columns = 80, int rows = 25);

    // --- input the test scripts ---
    void push_key(KeyCode key);
    void push_keys(std::initializer_list<KeyCode> keys);
    void push_bytes(std::string_view bytes);  // raw terminal bytes for the decoder
    // Changes the size as a terminal window would and queues the resize notice.
    void set_size(int columns, int rows);
    std::size_t pending() const;
    // Called when the program reads input that the test did not queue. The default
    // throws std::runtime_error("headless console: key queue ran dry"); if a handler
    // returns, the read gives RawInput::Kind::Closed.
    void set_dry_handler(std::function<void()> handler) { dry_handler_ = std::move(handler); }

    // --- what the screen shows ---
    const ScreenImage& shown() const { return shown_; }
    // Cells outside the screen read as a default blank.
    const ScreenCell& cell(int x, int y) const;
    std::uint8_t attr(int x, int y) const { return cell(x, y).attr; }
    // Row y as UTF-8, as a terminal shows it (controls as their glyphs, 0 as a blank).
    std::string row_text(int y) const;
    // All rows, one per line: for failure messages.
    std::string screen_text() const;
    // The cell where `text` first appears (rows top to bottom, columns left to right).
    std::optional<CellPos> find_text(std::string_view text) const;
    const CursorState& cursor() const { return cursor_; }

    // --- what was sent ---
    const std::vector<Rect>& flushes() const { return flushes_; }
    void clear_flushes() { flushes_.clear(); }
    int flush_count() const { return static_cast<int>(flushes_.size()); }
    // Bytes a terminal would have received for all flushes so far.
    std::size_t bytes_written() const { return bytes_written_; }
    int invalidations() const { return invalidations_; }
    int beeps() const { return beeps_; }
    const std::string& title() const { return title_; }
    int flush_input_calls() const { return flush_input_calls_; }

    // --- ConsoleBackend ---
    int columns() const override { return shown_.columns(); }
    int rows() const override { return shown_.rows(); }
    bool update_size() override;
    void flush(const ScreenImage& image, Rect r, const CursorState& cursor) override;
    // Like the terminal console: the next flush paints the whole image.
    void invalidate() override;
    void beep() override { ++beeps_; }
    void set_title(std::string_view title) override { title_ = std::string(title); }
    void request_size(int columns, int rows) override;
    // Queued input first. On an empty queue a read with a timeout waits that long, as
    // a quiet terminal would (so the Esc and paste timers run out), and gives Timeout;
    // a read without a limit, or empty reads that go on too long, mean the test forgot
    // input: the dry handler is called.
    RawInput read_input(int timeout_ms) override;
    bool input_pending() override { return pending() > 0; }
    // Queued input stands for keys the user types later, not type-ahead: it stays.
    void flush_input() override { ++flush_input_calls_; }
    void post_wakeup() override;

    // Empty reads in a row, or milliseconds of waiting in them, after which the queue
    // counts as dry.
    static constexpr int kMaxEmptyPolls = 10000;
    static constexpr int kMaxEmptyWaitMs = 2000;

private:
    RawInput ran_dry();
    void apply_size(int columns, int rows);
    // Row y as text; column_of_byte (if given) receives the column of every byte.
    std::string row_text(int y, std::vector<int>* column_of_byte) const;

    ScreenImage shown_;
    TerminalRenderer renderer_;
    CursorState cursor_;
    std::vector<Rect> flushes_;
    std::size_t bytes_written_ = 0;
    int invalidations_ = 0, beeps_ = 0, flush_input_calls_ = 0;
    int empty_polls_ = 0, empty_wait_ms_ = 0;
    std::string title_;
    bool size_changed_ = false;
    bool repaint_all_ = true;  // the first flush after an invalidate paints everything

    mutable std::mutex input_mutex_;  // post_wakeup comes from other threads
    std::condition_variable input_arrived_;
    std::deque<RawInput> input_;
    std::function<void()> dry_handler_;
};

}  // namespace vx
