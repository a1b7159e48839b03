// The editor's search and replace, the bracket match, and the word and number at a
// column. The search text itself is the one the viewer and the text search share
// (search_state.h); the replace text, "All matches" and the editor's own case switch
// live here for the whole program.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "editor/edit_buffer.h"
#include "editor/keywords.h"
#include "editor/text_match.h"

namespace vx::editor {

inline constexpr std::size_t kMaxSearchText = 259;
inline constexpr std::size_t kMaxReplaceText = 259;
// The longest line the line editor edits; a replacement never makes a line longer.
inline constexpr std::size_t kEditableLineBytes = kMaxEditLine;

struct SearchSettings {
    std::string replace_text;
    bool all_matches = false;
    bool ignore_case = false;  // the editor's own switch; the viewer keeps another
};
SearchSettings& search_settings();
// Replace text, "All matches" and the case switch back to their start (the shared
// search text is not touched).
void reset_search_settings();
// The search settings and the keyword table back to their start (for the state reset).
void reset_text_services();

// The " Search / Replace " form over the shared search text and the settings above;
// the case switch starts as `case_sensitive` proposes. True after Enter with a search
// text.
bool search_replace_form(bool case_sensitive);

// The matcher for the painter's highlighting: the shared search text with the editor's
// case switch.
TextMatcher search_highlight();

struct SearchRequest {
    std::string_view text;
    bool ignore_case = false;
    const std::string* replace = nullptr;  // nullptr: only find
    bool all = false;                      // replace every occurrence to the file's end
};

struct SearchOutcome {
    bool found = false;
    std::size_t line = 0;          // where the cursor goes (the start when nothing was found)
    int column = 0;                // display column
    std::size_t replaced = 0;      // occurrences replaced
    std::size_t refused_lines = 0; // lines left unchanged: the replacement would pass the limit
    std::size_t first_refused = 0; // the first of them
};

// Searches from the character after display column `column` of line `line` to the end
// of the buffer; replaces as `request` says. Shows nothing.
SearchOutcome find_in_buffer(EditBuffer& buffer, std::size_t line, int column, const SearchRequest& request);

// The editor's search: as find_in_buffer, then "String '%s' not found ! " when nothing
// was found and a message naming the first line a replacement would have made too long.
// `column` becomes the cursor's column; returns the cursor's line; `modified` tells
// whether the buffer changed.
std::size_t SearchText(EditBuffer& buffer, std::size_t line, int& column, std::string_view text, bool ignore_case,
                       const std::string* replace, bool all, bool& modified);

struct TextPosition {
    std::size_t line = 0;
    int column = 0;
    friend bool operator==(const TextPosition&, const TextPosition&) = default;
};

// The bracket that matches the one at display column `column` of line `line`: nothing
// when that character is no bracket or the partner is missing. Shows nothing.
std::optional<TextPosition> find_bracket(const EditBuffer& buffer, std::size_t line, int column);
// The same, saying "String '%s' not found ! " with the partner when it is missing.
std::optional<TextPosition> MatchBracket(const EditBuffer& buffer, std::size_t line, int column);

// The word around display column `column`: the run of non-delimiters (of `table`)
// holding the column; empty when the column holds a delimiter or lies past the text.
std::string_view WordAt(std::string_view text, int column, const KeywordTable& table);
std::string_view WordAt(std::string_view text, int column);
// The first number at or after display column `column` (at most 49 digits; 0 when
// there is none); a number too large for a long gives the largest long.
long NumberAfter(std::string_view text, int column);

}  // namespace vx::editor
