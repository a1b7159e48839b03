// The key diagnostic screen of `vormix --keys`.
#include "shell/key_diagnostic.h"

#include <cstdio>
#include <deque>

#include "platform/key_reader.h"
#include "platform/screen.h"

namespace vx {

namespace {

// Shows a scrolling log of every input event the key reader delivers, one line per event, until
// Esc is pressed twice in a row. describe_event builds each line from the key name or mouse,
// focus, paste or reply description, the key code and the escaped raw bytes. KeyScreen keeps up to
// 2000 lines and redraws the newest that fit below the title and header rows. run_key_diagnostic
// reads events, logs and redraws after each one, and returns 0 on the second consecutive Esc.
constexpr std::uint8_t kTitleAttr = 0x1F;  // white on blue
constexpr std::uint8_t kTextAttr = 0x07;
constexpr std::uint8_t kHintAttr = 0x0E;

const char* button_name(MouseReport::Button b) {
    using B = MouseReport::Button;
    switch (b) {
        case B::Left: return "left";
        case B::Middle: return "middle";
        case B::Right: return "right";
        case B::WheelUp: return "wheel up";
        case B::WheelDown: return "wheel down";
        case B::WheelLeft: return "wheel left";
        case B::WheelRight: return "wheel right";
        case B::None: return "button";
    }
    return "button";
}

std::string code_text(KeyCode k) {
    char buf[16];
    // Codes above 0xFFFF get eight hex digits, so 0x1B prints as "0x001B" and 0x10000 prints as
    // "0x00010000".
    std::snprintf(buf, sizeof buf, k.value() > 0xFFFF ? "0x%08X" : "0x%04X", k.value());
    return buf;
}

}  // namespace

std::string escape_bytes(std::string_view bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        if (c == 0x1B) {
            out += "\\e";
        } else if (c == '\\') {
            out += "\\\\";
        } else if (c < 0x20 || c >= 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string describe_event(const InputEvent& ev) {
    std::string text;
    switch (ev.type) {
        case InputEvent::Type::Key:
            text = ev.key.name();
            // Pads the name to at least 12 columns so the code starts under "code" in the header
            // row; longer names push it right.
            text.resize(std::max<std::size_t>(text.size(), 12), ' ');
            text += "  " + code_text(ev.key);
            break;
        case InputEvent::Type::Mouse: {
            const auto& m = ev.mouse;
            char buf[96];
            std::snprintf(buf, sizeof buf, "mouse %s %s at column %d, row %d%s%s%s", button_name(m.button),
                          m.motion ? "drag" : (m.press ? "press" : "release"), m.x + 1, m.y + 1,
                          m.shift ? " +Shift" : "", m.alt ? " +Alt" : "", m.ctrl ? " +Ctrl" : "");
            text = buf;
            break;
        }
        case InputEvent::Type::FocusIn: text = "focus in (wake-up)"; break;
        case InputEvent::Type::FocusOut: text = "focus out (wake-up)"; break;
        case InputEvent::Type::Paste: text = "paste \"" + escape_bytes(ev.text) + "\""; break;
        case InputEvent::Type::Reply: text = "terminal reply"; break;
    }
    if (!ev.raw.empty()) {
        // A second pad to 24 columns lines the raw bytes up after the name and code.
        text.resize(std::max<std::size_t>(text.size(), 24), ' ');
        text += "  " + escape_bytes(ev.raw);
    }
    return text;
}

namespace {

class KeyScreen {
public:
    void add(std::string line) {
        lines_.push_back(std::move(line));
        while (lines_.size() > 2000) lines_.pop_front();
    }

    void draw() {
        Screen& s = screen();
        ScreenImage& img = s.image();
        const int cols = img.columns(), rows = img.rows();
        img.fill({0, 0, cols, rows}, U' ', kTextAttr);
        img.fill({0, 0, cols, 1}, U' ', kTitleAttr);
        img.put_text(1, 0, "Vormix key check: press keys, click, paste. Esc twice ends.", kTitleAttr);
        img.put_text(1, 1, "key name      code        raw bytes", kHintAttr);
        const int first_row = 2;
        const int visible = rows - first_row;
        const int count = static_cast<int>(lines_.size());
        const int start = count > visible ? count - visible : 0;
        for (int i = start; i < count; ++i) {
            img.put_text(1, first_row + (i - start), lines_[static_cast<std::size_t>(i)], kTextAttr);
        }
        s.cursor_shape(CursorShape::Hidden);
        s.flush_screen();
    }

private:
    std::deque<std::string> lines_;
};

}  // namespace

int run_key_diagnostic() {
    KeyScreen ks;
    ks.draw();
    KeyReader& reader = key_reader();
    // Resizes and repaints redraw the log at the screen's current size.
    reader.hooks().resized = [&] { ks.draw(); };
    reader.hooks().repaint = [&] { ks.draw(); };
    bool last_was_esc = false;
    for (;;) {
        const auto ev = reader.read_event(-1);
        if (!ev) continue;
        // A wake-up key with no raw bytes carries no input. It only redraws, is not logged, and
        // does not reset the Esc count.
        if (ev->type == InputEvent::Type::Key && ev->key == keys::WakeUp && ev->raw.empty()) {
            ks.draw();
            continue;
        }
        ks.add(describe_event(*ev));
        ks.draw();
        const bool is_esc = ev->type == InputEvent::Type::Key && ev->key == keys::Esc;
        // Any other logged event between two Esc presses resets last_was_esc, so only two adjacent
        // Esc events end the screen.
        if (is_esc && last_was_esc) return 0;
        last_was_esc = is_esc;
    }
}

}  // namespace vx
