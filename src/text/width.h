// Display width: how many terminal cells a character or a byte string takes, and
// cutting, padding and left-shortening by cells. Byte counts and cell counts meet
// here: the typed forms take and give ByteOffset and Column (text_units.h); the int and
// size_t forms are thin wrappers over them for the callers that count in plain numbers.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "text/text_units.h"

namespace vx::text {

// Cells one character takes: 0 for combining marks and other zero-width characters,
// 2 for East Asian wide and fullwidth characters (CJK, Hangul, most emoji), 1 for
// everything else. Control characters count 1: a cell shows them as their code page
// 437 glyph (see cp437.h).
int char_width(char32_t cp);
Column char_columns(char32_t cp);

// A prefix of a byte string measured both ways.
struct Span {
    std::size_t bytes = 0;
    int columns = 0;
};

// The same prefix with typed measures.
struct Fit {
    ByteOffset bytes{0};
    Column columns{0};
};

// Cells a byte string takes on the screen; each invalid byte counts 1 (it shows as
// its code page 437 glyph).
Column display_columns(std::string_view bytes);
int display_width(std::string_view bytes);

// The longest prefix that fits in `columns` cells without splitting a character;
// zero-width marks that follow the last fitting character stay with it.
Fit fit_columns(std::string_view bytes, Column columns);
Span fit_prefix(std::string_view bytes, int columns);

// The column at which the character holding byte `offset` starts: the cells of every
// character that ends at or before it. An offset inside a sequence gives the column
// of that sequence's character; one at or past the end gives the whole width.
Column column_of_byte(std::string_view bytes, ByteOffset offset);

// The byte offset of the character that covers `column` (the left cell of a wide
// character and its right cell give the same offset); zero-width marks belong to the
// character before them. A column at or past the end gives the size of `bytes`.
ByteOffset byte_of_column(std::string_view bytes, Column column);

// The text cut to at most `columns` cells. A wide character that would straddle the
// limit becomes a blank, so a cut text fills exactly `columns` cells.
std::string cut_to_columns(std::string_view bytes, Column columns);
std::string cut_to_columns(std::string_view bytes, int columns);

// The text cut as above and filled with blanks to exactly `columns` cells.
std::string pad_to_columns(std::string_view bytes, Column columns);
std::string pad_to_columns(std::string_view bytes, int columns);

// The text itself when it fits in `columns` cells, else "~" and its last columns - 1
// cells (a wide character cut at that edge becomes a blank). Used for paths.
std::string shorten_left(std::string_view bytes, Column columns);
std::string shorten_left(std::string_view bytes, int columns);

}  // namespace vx::text
