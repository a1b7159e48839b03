// Keyword colouring: the keyword table read from Vormix's keyword file (`vormix.col`, or
// the built-in text while that file is missing) for the file being shown, the set of
// characters that separate words, the per-file switches, and the comment flags of a
// buffer's lines with the question whether a line starts inside a block comment.
//
// The file is read line by line. A line that starts with "F>" opens a section; the rest
// of that line names the files it serves, separated by blanks, commas or semicolons: a
// name that starts with "." is a list of extensions (".c.h" or ".c .h"), any other name is
// a whole file name ("Makefile") or an extension without its dot. Names compare ignoring
// case. The first section that serves the file is read up to the next line whose first
// ">" follows an "F"; each line in it is "keyword,code" (the keyword runs from the first
// non-blank character to the next blank, tab or comma; a line that starts with a comma
// has a keyword that starts with that comma).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vx::editor {

class EditBuffer;

inline constexpr std::size_t kMaxKeywords = 1000;
inline constexpr std::size_t kMaxKeywordBytes = 255;
inline constexpr std::size_t kMaxDelimiters = 150;
inline constexpr std::size_t kMaxKeywordFileBytes = std::size_t{4} << 20;
inline constexpr std::string_view kDefaultDelimiters = "{}()[]; ,*<>=|';?%";

// Codes with a meaning of their own; every other code is a keyword colour.
inline constexpr int kCodeCommentStart = 20;  // block comment start ("/*")
inline constexpr int kCodeLineComment = 21;   // comment to the end of the line ("//", "#")
inline constexpr int kCodeCommentEnd = 22;    // block comment end ("*/")

struct Keyword {
    std::string text;
    int code = 0;
};

struct KeywordTable {
    std::vector<Keyword> entries;  // in file order: the first that matches wins
    std::string delimiters{kDefaultDelimiters};
    std::string comment_start, line_comment, comment_end;  // the last of each code
    bool comment_tracking = false;  // block comments followed across lines
    bool ignore_case = false;       // keywords match in any case
    std::size_t dropped = 0;        // keyword lines past kMaxKeywords

    // Whether a byte separates words: the delimiter set, tabs and line-end bytes.
    bool is_delimiter(unsigned char c) const { return delimiter_map[c]; }
    // Indices of the entries whose text starts with the byte (folded to lower case for
    // ASCII letters when the keywords ignore case), in file order.
    const std::vector<std::uint16_t>& candidates(unsigned char first) const {
        if (ignore_case && first >= 'A' && first <= 'Z') first = static_cast<unsigned char>(first + ('a' - 'A'));
        return by_first[first];
    }

    std::array<bool, 256> delimiter_map{};
    std::array<std::vector<std::uint16_t>, 256> by_first{};

    // Rebuilds delimiter_map and by_first from `delimiters` and `entries`.
    void index();
};

// The table for `file_name` (a path or a base name) from the text of a keyword file.
KeywordTable parse_keywords(std::string_view file_text, std::string_view file_name);

// The keyword file Vormix reads while `vormix.col` does not exist: C, C++, shell,
// Python and Makefiles.
std::string_view builtin_keyword_text();

// The program's keyword file (`vormix.col` in the configuration directory).
std::string keyword_file_name();
// The keyword file for the user to edit: while it is missing, the built-in text is
// written there first (through a temporary name). Its path, or "" when it could not be
// written.
std::string keyword_file_for_editing();

// The table of the file being shown in the editor or the viewer.
const KeywordTable& keywords();

// Reads the keyword file's section for `file_name` into the program's table: the file
// when it exists, else the built-in text; a file that cannot be read gives no keywords
// (of a larger file the first kMaxKeywordFileBytes are read).
// Keyword lines past the limit are reported once ("Maximum %d Keywords").
void LoadKeywords(std::string_view file_name);
// The same from the given keyword file text, without reading anything (for callers that
// already hold it and for tests).
void LoadKeywordsFrom(std::string_view file_text, std::string_view file_name);
// Empties the program's table (leaving the editor or the viewer).
void FreeKeywords();
// The program's table back to its start state.
void reset_keywords();

// Comment flags of one line's text: kLineCommentStart when it holds the table's comment
// start text, kLineCommentEnd when it holds the comment end text (0 without tracking).
std::uint8_t comment_flags(std::string_view text, const KeywordTable& table);

// Whether line `n` starts inside a block comment, walking up over lines through
// `text_of` and `flags_of` (line 0 is the header and never part of the text).
bool comment_state_above(std::size_t n, const std::function<std::string_view(std::size_t)>& text_of,
                         const std::function<std::uint8_t(std::size_t)>& flags_of,
                         const KeywordTable& table);

// The same over a buffer, with the program's table. UpdateCommentFlags works line n's
// comment flags out again after it was edited. The buffer knows the flags of "/*" and
// "*/" by itself; for other comment texts the lines' texts are read instead.
void UpdateCommentFlags(EditBuffer& buffer, std::size_t n);
bool CommentStateAbove(const EditBuffer& buffer, std::size_t n);

}  // namespace vx::editor
