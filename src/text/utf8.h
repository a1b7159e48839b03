// UTF-8 decoding and encoding: the one place that knows how bytes become code points.
// Invalid bytes are reported, never dropped, so callers can keep names byte-exact.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "text/text_units.h"

namespace vx::text {

// One decoded unit: a code point and how many bytes it took. An invalid or truncated
// sequence yields one unit of length 1 with `valid` false and `cp` = the raw byte.
struct Decoded {
    char32_t cp = 0;
    std::uint8_t length = 0;
    bool valid = false;
};

// Decodes the unit at the start of `s` (which must not be empty).
Decoded decode(std::string_view s);

// How many bytes a complete sequence starting with `lead` needs (1 for ASCII and for
// bytes that cannot start a sequence).
int sequence_length(unsigned char lead);

// True when `s` ends inside an unfinished but so-far valid multi-byte sequence.
bool ends_in_partial(std::string_view s);

// Appends the UTF-8 form of `cp` (U+FFFD for values that are not scalar values).
void append(std::string& out, char32_t cp);
std::string encode(char32_t cp);

// The longest prefix of `s` of at most `max_bytes` bytes that does not split a sequence.
ByteOffset clip_bytes(std::string_view s, ByteOffset max_bytes);
std::size_t clip_bytes(std::string_view s, std::size_t max_bytes);

// Characters in the bytes [from, to) of `s` (both clamped to its end); every invalid
// byte counts as one, so does each stray continuation byte of a range that starts
// inside a sequence. A sequence that runs past `to` counts when it starts before it.
CharCount char_count(std::string_view s, ByteOffset from, ByteOffset to);
CharCount char_count(std::string_view s);

// The byte offset after the first `n` characters of `s` (its size when it has fewer).
ByteOffset byte_offset_of_char(std::string_view s, CharCount n);

}  // namespace vx::text
