// Byte offsets, character counts and columns: the conversions between them over ASCII,
// wide CJK, combining marks and invalid bytes, and the types that keep them apart.
#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>
#include <type_traits>
#include <vector>

#include "text/text_units.h"
#include "text/utf8.h"
#include "text/width.h"

namespace vx::text {
namespace {

template <class A, class B>
concept Addable = requires(A a, B b) { a + b; };
template <class A, class B>
concept Subtractable = requires(A a, B b) { a - b; };
template <class A, class B>
concept Orderable = requires(A a, B b) { a < b; };
template <class Offset>
concept TakesOffsetForColumn = requires(std::string_view s, Offset o) { column_of_byte(s, o); };
template <class Col>
concept TakesColumnForByte = requires(std::string_view s, Col c) { byte_of_column(s, c); };

// One kind combines with itself only; no number turns into a measure, no measure into
// a number, and the conversions take only their own kind.
static_assert(Addable<Column, Column> && Subtractable<ByteOffset, ByteOffset>);
static_assert(!Addable<ByteOffset, Column> && !Addable<CharCount, ByteOffset>);
static_assert(!Addable<Column, int> && !Subtractable<ByteOffset, std::size_t>);
static_assert(Orderable<CharCount, CharCount> && !Orderable<CharCount, ByteOffset>);
static_assert(!Orderable<Column, int>);
static_assert(!std::is_convertible_v<int, Column> && !std::is_convertible_v<std::size_t, ByteOffset>);
static_assert(!std::is_convertible_v<Column, int> && !std::is_convertible_v<ByteOffset, std::size_t>);
static_assert(!std::is_constructible_v<Column, ByteOffset> && !std::is_constructible_v<ByteOffset, CharCount>);
static_assert(TakesOffsetForColumn<ByteOffset> && !TakesOffsetForColumn<CharCount>);
static_assert(!TakesOffsetForColumn<Column> && !TakesOffsetForColumn<std::size_t>);
static_assert(TakesColumnForByte<Column> && !TakesColumnForByte<ByteOffset> && !TakesColumnForByte<int>);

// The four fixtures: "a日b" (日 is 3 bytes, 2 cells), "e" + combining acute + "x",
// and "a", 0xFF, a sequence cut after two bytes, "z" (each invalid byte one cell).
constexpr std::string_view kAscii = "abc";
constexpr std::string_view kWide = "a\u65E5b";
constexpr std::string_view kMark = "e\u0301x";
constexpr std::string_view kBad = "a\xFF\xE6\x97z";

TEST(TextUnits, ColumnOfByteOffset) {
    struct Case {
        std::string_view s;
        std::vector<int> column_at;  // for byte offsets 0 .. size + 1
    };
    const Case cases[] = {
        {kAscii, {0, 1, 2, 3, 3}},
        {kWide, {0, 1, 1, 1, 3, 4, 4}},  // inside 日: the column where it starts
        {kMark, {0, 1, 1, 1, 2, 2}},     // the mark takes no cell
        {kBad, {0, 1, 2, 3, 4, 5, 5}},
        {"", {0, 0}},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(c.column_at.size(), c.s.size() + 2) << c.s;
        for (std::size_t b = 0; b < c.column_at.size(); ++b)
            EXPECT_EQ(column_of_byte(c.s, ByteOffset(b)), Column(c.column_at[b])) << c.s << " byte " << b;
    }
}

TEST(TextUnits, ByteOffsetOfColumn) {
    struct Case {
        std::string_view s;
        std::vector<std::size_t> byte_at;  // for columns 0 .. width + 1
    };
    const Case cases[] = {
        {kAscii, {0, 1, 2, 3, 3}},
        {kWide, {0, 1, 1, 4, 5, 5}},  // both cells of 日 give its first byte
        {kMark, {0, 3, 4, 4}},        // the mark stays with "e"
        {kBad, {0, 1, 2, 3, 4, 5, 5}},
        {"", {0, 0}},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(c.byte_at.size(), static_cast<std::size_t>(display_width(c.s)) + 2) << c.s;
        for (std::size_t col = 0; col < c.byte_at.size(); ++col) {
            const ByteOffset b = byte_of_column(c.s, Column(static_cast<int>(col)));
            EXPECT_EQ(b, ByteOffset(c.byte_at[col])) << c.s << " column " << col;
            // Back to columns: the same column (the width past the end), or the left
            // cell of a wide character.
            const Column want(std::min(static_cast<int>(col), display_width(c.s)));
            const Column back = column_of_byte(c.s, b);
            EXPECT_TRUE(back == want || back + Column(1) == want) << c.s << " column " << col;
        }
    }
    EXPECT_EQ(byte_of_column(kWide, Column(-1)), ByteOffset(0));
}

TEST(TextUnits, CharactersOfAByteRange) {
    struct Case {
        std::string_view s;
        std::size_t from, to;
        std::size_t chars;
    };
    const Case cases[] = {
        {kAscii, 0, 3, 3},  {kAscii, 1, 2, 1},  {kAscii, 2, 1, 0},  {kAscii, 0, 99, 3},
        {kWide, 0, 5, 3},   {kWide, 1, 4, 1},   {kWide, 0, 2, 2},  // 日 starts inside the range
        {kWide, 2, 5, 3},                                          // two stray continuation bytes
        {kMark, 0, 4, 3},   {kMark, 0, 1, 1},   {kBad, 0, 5, 5},    {kBad, 2, 4, 2},
        {"", 0, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(char_count(c.s, ByteOffset(c.from), ByteOffset(c.to)), CharCount(c.chars))
            << c.s << " [" << c.from << ", " << c.to << ")";
    EXPECT_EQ(char_count(kWide), CharCount(3));
    EXPECT_EQ(char_count(kBad), CharCount(5));
}

TEST(TextUnits, ByteOffsetOfCharacterCount) {
    struct Case {
        std::string_view s;
        std::vector<std::size_t> byte_after;  // after 0 .. chars + 1 characters
    };
    const Case cases[] = {
        {kAscii, {0, 1, 2, 3, 3}},
        {kWide, {0, 1, 4, 5, 5}},
        {kMark, {0, 1, 3, 4, 4}},
        {kBad, {0, 1, 2, 3, 4, 5, 5}},
    };
    for (const Case& c : cases) {
        for (std::size_t n = 0; n < c.byte_after.size(); ++n) {
            const ByteOffset b = byte_offset_of_char(c.s, CharCount(n));
            EXPECT_EQ(b, ByteOffset(c.byte_after[n])) << c.s << " after " << n;
            EXPECT_EQ(char_count(c.s, ByteOffset(0), b), CharCount(std::min(n, c.byte_after.size() - 2)))
                << c.s << " after " << n;
        }
    }
}

TEST(TextUnits, TypedCutPadFitAndClip) {
    EXPECT_EQ(cut_to_columns(kWide, Column(2)), "a ");
    EXPECT_EQ(pad_to_columns(kMark, Column(3)), "e\u0301x ");
    EXPECT_EQ(shorten_left("/x/\u65E5\u672C", Column(4)), "~ \u672C");
    const Fit fit = fit_columns(kWide, Column(3));
    EXPECT_EQ(fit.bytes, ByteOffset(4));
    EXPECT_EQ(fit.columns, Column(3));
    EXPECT_EQ(display_columns(kBad), Column(5));
    EXPECT_EQ(char_columns(0x65E5), Column(2));
    EXPECT_EQ(clip_bytes(kWide, ByteOffset(3)), ByteOffset(1));
    EXPECT_EQ(clip_bytes(kWide, ByteOffset(4)), ByteOffset(4));
}

}  // namespace
}  // namespace vx::text
