// The mode table and the small sequences built beside it (cursor shape, title, resize).
// Only ECMA-48/xterm sequences that xterm, tmux, screen, rxvt and the Linux console know.
#include "platform/terminal_modes.h"

#include <array>

#include "text/utf8.h"

namespace vx {

namespace {

constexpr std::uint8_t kXterm = kind_bit(TermKind::Xterm);
constexpr std::uint8_t kLinux = kind_bit(TermKind::Linux);
constexpr std::uint8_t kRxvt = kind_bit(TermKind::Rxvt);
constexpr std::uint8_t kAll = kXterm | kLinux | kRxvt;

// Order matters: leaving runs bottom-up, so the pen is reset before the Linux console
// is cleared, and XTRESTORE comes last, after the modes it restores are no longer set.
constexpr std::array kModes = {
    // Alt as an ESC prefix (xterm's default sends Alt+a as "á"); the user's own setting
    // is saved first and restored at the end instead of being forced off.
    TerminalMode{"meta sends escape", "\x1b[?1036;1039s\x1b[?1036h\x1b[?1039h", "\x1b[?1036;1039r",
                 kXterm},
    // Cleared with the default pen before it is left: after a resize some terminals (tmux)
    // pull rows that are not blank back onto the normal screen.
    TerminalMode{"alternate screen", "\x1b[?1049h", "\x1b[0m\x1b[2J\x1b[?1049l", kXterm | kRxvt},
    // The Linux console has no alternate screen: the user gets a cleared one back.
    TerminalMode{"clear at exit", "", "\x1b[H\x1b[2J", kLinux},
    TerminalMode{"title stack", "\x1b[22;0t", "\x1b[23;0t", kXterm},
    TerminalMode{"application keypad", "\x1b=", "\x1b>", kAll},
    // Writing the last cell of the screen must never scroll it.
    TerminalMode{"autowrap off", "\x1b[?7l", "\x1b[?7h", kAll},
    TerminalMode{"mouse", "\x1b[?1000h\x1b[?1002h\x1b[?1006h", "\x1b[?1006l\x1b[?1002l\x1b[?1000l",
                 kXterm | kRxvt},
    TerminalMode{"focus reports", "\x1b[?1004h", "\x1b[?1004l", kXterm | kRxvt},
    TerminalMode{"bracketed paste", "\x1b[?2004h", "\x1b[?2004l", kXterm | kRxvt},
    TerminalMode{"modifyOtherKeys", "\x1b[>4;2m", "\x1b[>4m", kXterm},
    TerminalMode{"pen", "", "\x1b[0m", kAll},
    TerminalMode{"cursor shape", "", "\x1b[0 q", kXterm | kRxvt},
    TerminalMode{"cursor shape", "", "\x1b[?0c", kLinux},
    // Hidden until the first flush places it, so it never flickers over the old screen.
    TerminalMode{"cursor visibility", "\x1b[?25l", "\x1b[?25h", kAll},
};

}  // namespace

std::span<const TerminalMode> terminal_modes() {
    return kModes;
}

bool mode_applies(const TerminalMode& mode, TermKind kind) {
    return (mode.kinds & kind_bit(kind)) != 0;
}

std::string enter_sequence(TermKind kind) {
    std::string out;
    for (const TerminalMode& m : kModes) {
        if (mode_applies(m, kind)) out += m.enter;
    }
    return out;
}

std::string leave_sequence(TermKind kind) {
    std::string out;
    for (auto it = kModes.rbegin(); it != kModes.rend(); ++it) {
        if (mode_applies(*it, kind)) out += it->leave;
    }
    return out;
}

std::string_view cursor_shape_sequence(TermKind kind, CursorShape shape) {
    // Normal is the user's own cursor; Large is a block. The Linux console's sizes:
    // 0 default, 6 full block.
    const bool large = shape == CursorShape::Large;
    if (kind == TermKind::Linux) return large ? "\x1b[?6c" : "\x1b[?0c";
    return large ? "\x1b[2 q" : "\x1b[0 q";
}

std::string title_sequence(TermKind kind, std::string_view title) {
    if (kind == TermKind::Linux) return {};
    // Only valid, printable UTF-8: a stray control byte would end the OSC early.
    std::string out = "\x1b]2;";
    while (!title.empty()) {
        const text::Decoded d = text::decode(title);
        const bool control = d.cp < 0x20 || (d.cp >= 0x7F && d.cp < 0xA0);
        if (d.valid && !control) out.append(title.substr(0, d.length));
        title.remove_prefix(d.length);
    }
    out += '\a';
    return out;
}

std::string resize_request_sequence(TermKind kind, int columns, int rows) {
    if (kind == TermKind::Linux) return {};
    return "\x1b[8;" + std::to_string(rows) + ";" + std::to_string(columns) + "t";
}

}  // namespace vx
