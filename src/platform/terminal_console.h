// The terminal console: Vormix's screen and keyboard on a real terminal. It puts the
// terminal into raw mode and the full-screen modes, writes only the changed cells, and
// reads terminal bytes together with the self-pipe that carries wake-ups and signals.
#pragma once

#include <termios.h>

#include <memory>
#include <string>

#include "platform/console_backend.h"
#include "platform/term_kind.h"
#include "platform/terminal_renderer.h"

namespace vx {

class TerminalConsole final : public ConsoleBackend {
public:
    // Opens the console on standard input and output. Returns null with `error` set when
    // they are not a terminal or the terminal cannot be set up.
    static std::unique_ptr<TerminalConsole> open(std::string& error);
    ~TerminalConsole() override;

    TermKind kind() const { return kind_; }

    int columns() const override { return cols_; }
    int rows() const override { return rows_; }
    bool update_size() override;
    void flush(const ScreenImage& image, Rect r, const CursorState& cursor) override;
    void invalidate() override;
    void beep() override;
    void set_title(std::string_view title) override;
    void request_size(int columns, int rows) override;
    RawInput read_input(int timeout_ms) override;
    bool input_pending() override;
    void flush_input() override;
    void post_wakeup() override;
    unsigned char erase_byte() const override { return erase_; }
    void send_query(std::string_view q) override;
    void suspend() override;
    void resume() override;
    void set_user_screen(bool shown) override;
    void hand_over() override;
    void take_back() override;
    bool is_terminal() const override { return true; }

    // Puts the terminal back as it was found (also done by the destructor).
    void close();

private:
    TerminalConsole() = default;
    bool enter();
    void show_normal_screen();
    void write_out(std::string_view bytes);
    void publish_signal_state();

    int in_ = 0, out_ = 1;
    int pipe_[2] = {-1, -1};
    termios saved_{}, raw_{};
    bool active_ = false;
    TermKind kind_ = TermKind::Xterm;
    unsigned char erase_ = 0x7F;
    int cols_ = 80, rows_ = 24;
    int start_cols_ = 0, start_rows_ = 0;
    bool size_requested_ = false;
    std::string title_;
    std::unique_ptr<TerminalRenderer> renderer_;
};

// Reports a failed terminal call on standard error and ends the program with code 1
// ("ntmain: Error %d from %s on line %d: %s").
[[noreturn]] void console_error(const char* call, int line, int err);

}  // namespace vx
