// The terminal modes Vormix sets, as one table: each mode with the bytes that turn it
// on and off and the terminal kinds that get it. Start, exit, crash, suspend, child
// programs and the user screen all go through enter_sequence / leave_sequence.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/console_backend.h"
#include "platform/term_kind.h"

namespace vx {

struct TerminalMode {
    std::string_view name;
    std::string_view enter;  // sent at start, in table order
    std::string_view leave;  // sent at exit, in reverse table order
    std::uint8_t kinds;      // bit set of TermKind (see kind_bit)
};

constexpr std::uint8_t kind_bit(TermKind k) {
    return static_cast<std::uint8_t>(1u << static_cast<int>(k));
}

std::span<const TerminalMode> terminal_modes();
bool mode_applies(const TerminalMode& mode, TermKind kind);

// Every mode's enter bytes in table order / leave bytes in reverse order.
std::string enter_sequence(TermKind kind);
std::string leave_sequence(TermKind kind);

// The bytes that give the visible cursor `shape` (Normal or Large): DECSCUSR on
// xterm-like terminals, `CSI ? n c` on the Linux console. Visibility is separate.
std::string_view cursor_shape_sequence(TermKind kind, CursorShape shape);
inline constexpr std::string_view kCursorShow = "\x1b[?25h";
inline constexpr std::string_view kCursorHide = "\x1b[?25l";

// OSC 2 with the title (control characters dropped); empty on the Linux console.
std::string title_sequence(TermKind kind, std::string_view title);

// Asks the terminal for another size (`CSI 8;rows;cols t`); empty on the Linux console.
std::string resize_request_sequence(TermKind kind, int columns, int rows);

}  // namespace vx
