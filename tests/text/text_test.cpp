// Display widths, cutting, padding and left-shortening by cells, and the code page 437
// glyphs that stand in for bytes that are not text.
#include <gtest/gtest.h>

#include "text/cp437.h"
#include "text/width.h"

namespace vx::text {
namespace {

TEST(TextWidth, CharWidthByClass) {
    struct Case {
        char32_t cp;
        int width;
    };
    const Case cases[] = {
        {U'a', 1},   {0x01, 1},    {0xE9, 1},     // ASCII, control (glyph), Latin-1
        {0x0301, 0}, {0x200B, 0},  {0x200D, 0},   // combining acute, ZWSP, ZWJ
        {0x1160, 0},                              // Hangul medial jamo
        {0x65E5, 2}, {0xAC00, 2},  {0x3000, 2},   // CJK, Hangul syllable, ideographic space
        {0xFF21, 2}, {0x1F600, 2}, {0x20000, 2},  // fullwidth A, emoji, CJK extension B
        {0x2554, 1}, {0xFF61, 1},  {0xFFFD, 1},   // box drawing, halfwidth katakana, U+FFFD
    };
    for (const Case& c : cases)
        EXPECT_EQ(char_width(c.cp), c.width) << std::hex << static_cast<unsigned>(c.cp);
}

TEST(TextWidth, StringWidthCountsInvalidBytesAsOne) {
    struct Case {
        std::string_view s;
        int width;
    };
    const Case cases[] = {
        {"", 0},       {"abc", 3},  {"\u00FC", 1},   {"e\u0301", 1},      {"\u65E5\u672C", 4},
        {"a\xFFz", 3}, {"\xC3", 1}, {"\xE6\x97", 2}, {"\xED\xA0\x80", 3},  // surrogate: 3 bytes
    };
    for (const Case& c : cases) EXPECT_EQ(display_width(c.s), c.width) << c.s;
}

TEST(TextWidth, CutAndPadNeverSplitAWideCharacter) {
    struct Case {
        std::string_view s;
        int n;
        std::string_view cut;
        std::string_view pad;
    };
    const Case cases[] = {
        {"abcdef", 3, "abc", "abc"},
        {"ab", 4, "ab", "ab  "},
        {"a\u65E5b", 2, "a ", "a "},  // 日 straddles the edge
        {"a\u65E5b", 3, "a\u65E5", "a\u65E5"},
        {"e\u0301x", 1, "e\u0301", "e\u0301"},     // the mark stays with its base
        {"\xFF\xFEz", 2, "\xFF\xFE", "\xFF\xFE"},  // invalid bytes stay byte-exact
        {"abc", 0, "", ""},
        {"abc", -2, "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cut_to_columns(c.s, c.n), c.cut) << c.s << " @" << c.n;
        EXPECT_EQ(pad_to_columns(c.s, c.n), c.pad) << c.s << " @" << c.n;
    }
    const Span span = fit_prefix("a\u65E5b", 2);
    EXPECT_EQ(span.bytes, 1u);
    EXPECT_EQ(span.columns, 1);
}

TEST(TextWidth, ShortenLeftKeepsTheTail) {
    struct Case {
        std::string_view s;
        int n;
        std::string_view out;
    };
    const Case cases[] = {
        {"/usr/local/bin", 20, "/usr/local/bin"},
        {"/usr/local/bin", 14, "/usr/local/bin"},
        {"/usr/local/bin", 8, "~cal/bin"},
        {"/x/\u65E5\u672C", 5, "~\u65E5\u672C"},
        {"/x/\u65E5\u672C", 4, "~ \u672C"},  // 日 cut at the left edge
        {"/x/a\u0301b", 3, "~a\u0301b"},     // never starts with a mark
        {"/usr", 1, "~"},
        {"/usr", 0, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shorten_left(c.s, c.n), c.out) << c.s << " @" << c.n;
        if (display_width(c.s) > c.n && c.n > 0) {
            EXPECT_EQ(display_width(shorten_left(c.s, c.n)), c.n);
        }
    }
}

TEST(TextCp437, GlyphTableSpotChecks) {
    struct Case {
        unsigned char byte;
        char32_t glyph;
    };
    const Case cases[] = {
        {0x00, U' '},   {0x01, 0x263A}, {0x10, 0x25BA}, {0x1E, 0x25B2}, {0x41, U'A'},
        {0x7F, 0x2302}, {0x80, 0xC7},   {0x81, 0xFC},   {0xB0, 0x2591}, {0xB3, 0x2502},
        {0xC4, 0x2500}, {0xC9, 0x2554}, {0xCD, 0x2550}, {0xDB, 0x2588}, {0xE1, 0xDF},
        {0xFA, 0xB7},   {0xFE, 0x25A0}, {0xFF, 0xA0},
    };
    for (const Case& c : cases) EXPECT_EQ(cp437_glyph(c.byte), c.glyph) << int(c.byte);
}

TEST(TextCp437, DecodeForDisplayShowsEveryByte) {
    // Valid UTF-8 as itself, invalid bytes and controls as their glyphs, C1 as U+FFFD.
    EXPECT_EQ(decode_for_display("a\u00FC\xFF\x01\xC2\x85\u65E5\xC9"),
              (std::u32string{U'a', 0xFC, 0xA0, 0x263A, 0xFFFD, 0x65E5, 0x2554}));
}

TEST(TextCp437, AsciiFallback) {
    struct Case {
        char32_t in;
        char32_t out;
    };
    const Case cases[] = {
        {U'x', U'x'},   {0x2554, U'+'}, {0x2557, U'+'}, {0x2550, U'-'}, {0x2551, U'|'},
        {0x2500, U'-'}, {0x2502, U'|'}, {0x251C, U'+'}, {0x2588, U'#'}, {0x25B2, U'^'},
        {0xFC, U'?'},   {0x65E5, U'?'}, {0x01, U'?'},   {0x00, U' '},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ascii_fallback(c.in), c.out) << std::hex << static_cast<unsigned>(c.in);
}

}  // namespace
}  // namespace vx::text
