// UTF-8 decoding and encoding for every layer (names, keys, screen text).
#include "text/utf8.h"

#include <algorithm>

namespace vx::text {

// Lead bytes below 0xC2 (ASCII, continuation bytes, and 0xC0/0xC1, which can only start overlong
// forms) give 1, as do 0xF5 and above, so decode treats them as single units. 0xC2–0xDF give 2,
// 0xE0–0xEF give 3 and 0xF0–0xF4 give 4.
int sequence_length(unsigned char lead) {
    if (lead < 0xC2) return 1;
    if (lead < 0xE0) return 2;
    if (lead < 0xF0) return 3;
    if (lead < 0xF5) return 4;
    return 1;
}

static bool is_cont(unsigned char c) { return (c & 0xC0) == 0x80; }

Decoded decode(std::string_view s) {
    // Reads s[0] without a check, so callers must pass a non-empty view; clip_bytes, char_count
    // and byte_offset_of_char ensure this by testing pos against the size first.
    const auto b0 = static_cast<unsigned char>(s[0]);
    if (b0 < 0x80) return {b0, 1, true};
    const int len = sequence_length(b0);
    // A truncated sequence, like a lone 0xE2 at the end, is reported as one invalid byte, so
    // callers advance by 1 and examine the next byte afresh.
    if (len == 1 || static_cast<int>(s.size()) < len) return {b0, 1, false};
    const auto b1 = static_cast<unsigned char>(s[1]);
    if (!is_cont(b1)) return {b0, 1, false};
    // Reject overlong forms, surrogates and values above U+10FFFF at the second byte.
    if (b0 == 0xE0 && b1 < 0xA0) return {b0, 1, false};
    // 0xED followed by 0xA0 or more would decode to U+D800–U+DFFF.
    if (b0 == 0xED && b1 > 0x9F) return {b0, 1, false};
    if (b0 == 0xF0 && b1 < 0x90) return {b0, 1, false};
    if (b0 == 0xF4 && b1 > 0x8F) return {b0, 1, false};
    char32_t cp = 0;
    if (len == 2) {
        // Example: C3 A9 gives (0x03 << 6) | 0x29 = U+00E9.
        cp = (char32_t(b0 & 0x1F) << 6) | (b1 & 0x3F);
    } else {
        const auto b2 = static_cast<unsigned char>(s[2]);
        // A bad third or fourth byte still consumes only the lead byte; the bytes after it are
        // then decoded on their own, each as an invalid unit.
        if (!is_cont(b2)) return {b0, 1, false};
        if (len == 3) {
            cp = (char32_t(b0 & 0x0F) << 12) | (char32_t(b1 & 0x3F) << 6) | (b2 & 0x3F);
        } else {
            const auto b3 = static_cast<unsigned char>(s[3]);
            if (!is_cont(b3)) return {b0, 1, false};
            cp = (char32_t(b0 & 0x07) << 18) | (char32_t(b1 & 0x3F) << 12) |
                 (char32_t(b2 & 0x3F) << 6) | (b3 & 0x3F);
        }
    }
    return {cp, static_cast<std::uint8_t>(len), true};
}

bool ends_in_partial(std::string_view s) {
    // Look back at most three bytes for a lead byte whose sequence is not complete yet.
    const std::size_t n = s.size();
    // Example: "a" E2 82. At back 1 it sees continuation 0x82; at back 2 it finds lead 0xE2, which
    // needs 3 bytes while only 2 are present, so the result is true. With AC appended, the lead
    // sits at back 3, and 3 <= 3 gives false.
    for (std::size_t back = 1; back <= 3 && back <= n; ++back) {
        const auto c = static_cast<unsigned char>(s[n - back]);
        if (is_cont(c)) continue;
        const int len = sequence_length(c);
        // An ASCII or invalid lead gives length 1, and a lead whose bytes are all present gives a
        // length no greater than back; in either case nothing is pending.
        if (len <= static_cast<int>(back)) return false;
        // The bytes seen so far must be a valid beginning.
        if (c == 0xE0 && back >= 2 && static_cast<unsigned char>(s[n - back + 1]) < 0xA0) return false;
        if (c == 0xED && back >= 2 && static_cast<unsigned char>(s[n - back + 1]) > 0x9F) return false;
        if (c == 0xF0 && back >= 2 && static_cast<unsigned char>(s[n - back + 1]) < 0x90) return false;
        if (c == 0xF4 && back >= 2 && static_cast<unsigned char>(s[n - back + 1]) > 0x8F) return false;
        return true;
    }
    // Three trailing continuation bytes, or fewer in a short string, have no lead within reach and
    // so do not count as a partial sequence.
    return false;
}

void append(std::string& out, char32_t cp) {
    // The byte count is chosen by the code point's range; example: U+20AC gives E2 82 AC.
    if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = 0xFFFD;
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::string encode(char32_t cp) {
    std::string s;
    append(s, cp);
    return s;
}

ByteOffset clip_bytes(std::string_view s, ByteOffset max_bytes) {
    std::size_t pos = 0;
    while (pos < s.size()) {
        const auto d = decode(s.substr(pos));
        // Stops before the first unit that would cross the limit; example: "aé" (61 C3 A9) with a
        // limit of 2 gives 1. Invalid units are 1 byte long, so the loop always advances.
        if (pos + d.length > max_bytes.value()) break;
        pos += d.length;
    }
    return ByteOffset(pos);
}

std::size_t clip_bytes(std::string_view s, std::size_t max_bytes) {
    return clip_bytes(s, ByteOffset(max_bytes)).value();
}

CharCount char_count(std::string_view s, ByteOffset from, ByteOffset to) {
    // Only `to` is clamped; a `from` at or past the end makes the loop run zero times.
    const std::size_t end = std::min(to.value(), s.size());
    std::size_t count = 0;
    // Example: bytes [0,2) of "aé" count 2, because the é starting at byte 1 is taken whole and
    // pos reaches 3.
    for (std::size_t pos = from.value(); pos < end; ++count) pos += decode(s.substr(pos)).length;
    return CharCount(count);
}

CharCount char_count(std::string_view s) { return char_count(s, ByteOffset(0), ByteOffset(s.size())); }

ByteOffset byte_offset_of_char(std::string_view s, CharCount n) {
    std::size_t pos = 0;
    // Each step takes one whole unit as decode measures it from byte 0, so the result always lies
    // on a unit boundary.
    for (std::size_t i = 0; i < n.value() && pos < s.size(); ++i) pos += decode(s.substr(pos)).length;
    return ByteOffset(pos);
}

}  // namespace vx::text
