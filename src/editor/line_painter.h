// The line painter of the editor and the viewer: one line's colours as spans (keywords,
// comments, search hits, the marked block), and the drawing of a line into a row of the
// current window from a display column on, clipped at the window's edges.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "editor/keywords.h"
#include "editor/text_match.h"

namespace vx::editor {

enum class PaintRole : std::uint8_t {
    Normal,     // the window's text colour
    Keyword,    // a keyword, in its code's colour
    Comment,    // comment text: the text colour, no keywords inside
    SearchHit,  // an occurrence of the search text
    Marked,     // a line of the marked block
};

// Bytes [begin, end) of the line in one role (`code`: the keyword's code).
struct PaintSpan {
    std::size_t begin = 0, end = 0;
    PaintRole role = PaintRole::Normal;
    int code = 0;
    friend bool operator==(const PaintSpan&, const PaintSpan&) = default;
};

struct LineColours {
    std::vector<PaintSpan> spans;  // in order, covering the whole line; empty for ""
    bool ends_in_comment = false;  // a block comment is still open at the line's end
};

// The line flag of the marked block (as the buffer stores it).
inline constexpr std::uint8_t kPaintMarked = 0x02;

// The colours of one line: `flags` are the buffer's line flags (only the marked bit is
// read), `starts_in_comment` whether a block comment is open where the line starts,
// `search` the text whose occurrences are highlighted (nullptr or empty: none).
LineColours colour_line(std::string_view text, std::uint8_t flags, bool starts_in_comment,
                        const KeywordTable& table, const TextMatcher* search);

// The foreground of a keyword code (light magenta, light cyan, light green, yellow,
// white, light red; yellow for any other code).
std::uint8_t keyword_foreground(int code);
// The attribute a span is drawn in, on a window whose text colour is `text_colour`.
std::uint8_t span_attribute(const PaintSpan& span, std::uint8_t text_colour);

struct PaintStyle {
    std::uint8_t text_colour = 0x07;
    const KeywordTable* keywords = nullptr;  // nullptr: the program's table
    const TextMatcher* search = nullptr;     // nullptr: no highlighted hits
};

// Draws the line into interior row `row` (1-based) of the current window, showing the
// text from display column `left_column` on and padding the row with blanks. A wide
// character cut by either edge shows as blanks; tabs follow the tab display setting.
// Returns whether a block comment is still open at the line's end.
bool PaintLine(std::string_view text, std::uint8_t flags, bool starts_in_comment, int left_column, int row,
               const PaintStyle& style);

}  // namespace vx::editor
