// The console seam: every byte Vormix shows and every byte it reads passes through one
// ConsoleBackend. The terminal backend talks to the real terminal; the headless
// backend keeps an in-memory screen and a queue of keys for tests.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/key_code.h"
#include "platform/screen_image.h"

namespace vx {

enum class CursorShape : std::uint8_t { Normal = 0, Large = 1, Hidden = 2, Park = 3 };

struct CursorState {
    int x = 0, y = 0;
    CursorShape shape = CursorShape::Normal;
};

// One unit of input as the backend delivers it to the key reader.
struct RawInput {
    enum class Kind : std::uint8_t {
        Bytes,    // terminal bytes for the decoder
        Key,      // a ready KeyCode (headless key queue)
        WakeUp,   // injected wake-up (clock, focus)
        Resize,   // the terminal changed size
        Signal,   // a signal flag was raised (SIGTERM, SIGHUP, SIGINT, SIGCONT)
        Timeout,  // nothing arrived within the time asked for
        Closed,   // the terminal is gone
    };
    Kind kind = Kind::Timeout;
    std::string bytes;
    KeyCode key;
};

class ConsoleBackend {
public:
    virtual ~ConsoleBackend() = default;

    // The size of the screen the backend shows now (columns, rows).
    virtual int columns() const = 0;
    virtual int rows() const = 0;
    // Re-reads the size (after a resize notice); true when it changed.
    virtual bool update_size() = 0;

    // Shows the cells of `r` from `image` (only the ones that differ from what the
    // screen shows), then leaves the cursor as `cursor` says.
    virtual void flush(const ScreenImage& image, Rect r, const CursorState& cursor) = 0;
    // Forget what the screen shows: the next flush repaints every cell it covers.
    virtual void invalidate() = 0;
    virtual void beep() = 0;
    virtual void set_title(std::string_view title) = 0;
    // Asks the terminal for another size (may be ignored).
    virtual void request_size(int columns, int rows) = 0;

    // Waits up to timeout_ms (-1: no limit) for input.
    virtual RawInput read_input(int timeout_ms) = 0;
    // True when input is waiting (no blocking).
    virtual bool input_pending() = 0;
    // Discards all pending input.
    virtual void flush_input() = 0;
    // Wakes a blocked read_input with RawInput::WakeUp. Safe from any thread.
    virtual void post_wakeup() = 0;
    // The terminal's erase byte (0x7F or 0x08): that byte is Backspace.
    virtual unsigned char erase_byte() const { return 0x7F; }
    // Sends a query to the terminal (the decoder takes replies only while one is out).
    virtual void send_query(std::string_view) {}

    // Leaves the full-screen modes (before a child program, SIGTSTP) and takes them again.
    virtual void suspend() {}
    virtual void resume() {}

    // A child program takes the terminal: every mode Vormix set is left, the terminal's
    // own settings come back and the normal screen shows (from under the user screen
    // too). take_back returns to raw mode and the alternate screen (or the user screen
    // where it was shown); the next flush repaints everything.
    virtual void hand_over() { suspend(); }
    virtual void take_back() { resume(); }
    // True for a real terminal, where a child's output and keys go.
    virtual bool is_terminal() const { return false; }

    // The user screen: the terminal's own screen with the output of earlier commands.
    // While it is shown only the last row (the command line) is drawn by Vormix; going
    // back repaints the whole image.
    virtual void set_user_screen(bool shown) { user_screen_ = shown; }
    bool user_screen() const { return user_screen_; }

protected:
    bool user_screen_ = false;
};

}  // namespace vx
