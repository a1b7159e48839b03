// Code page 437 glyphs and display decoding: how a byte string becomes the characters
// its cells show. Valid UTF-8 shows as itself; every other byte as its code page 437
// glyph, so nothing in a name is hidden and the bytes themselves stay untouched.
#pragma once

#include <string>
#include <string_view>

#include "text/utf8.h"

namespace vx::text {

// The character code page 437 shows for `byte` (0xC9 -> U+2554 '╔'); byte 0 is a blank.
char32_t cp437_glyph(unsigned char byte);

// What a cell holding `cp` shows: C0 controls and DEL as their code page 437 glyph
// (0 as a blank), C1 controls as U+FFFD, everything else as itself. No control
// character ever reaches the terminal.
char32_t shown_char(char32_t cp);

// The character shown for one decoded unit: an invalid byte shows as its glyph.
char32_t display_char(const Decoded& d);

// Decodes a byte string for display, one character per unit (see display_char).
std::u32string decode_for_display(std::string_view bytes);

// The plain-ASCII stand-in for terminals without UTF-8 and for "/ASC": frame lines
// become '-' and '|', corners and tees '+', blocks '#', arrows '^' 'v' '<' '>', any
// other non-ASCII character '?'.
char32_t ascii_fallback(char32_t cp);

}  // namespace vx::text
