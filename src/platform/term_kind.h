// TermKind: the broad family of terminal Vormix talks to, taken from $TERM. The mode
// table and the key decoder both branch on it, so it lives in one small header.
#pragma once

#include <cstdint>

namespace vx {

enum class TermKind : std::uint8_t {
    Xterm,  // xterm and everything that follows it (tmux, screen, vte, kitty, ...)
    Linux,  // the Linux virtual console: no alternate screen, no mouse, own cursor codes
    Rxvt,   // rxvt and urxvt: xterm-like modes, own function-key codes
};

// The kind for a $TERM value; null, empty and unknown values count as Xterm.
TermKind term_kind_from_env(const char* term);

}  // namespace vx
