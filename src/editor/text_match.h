// Finding a text inside one line: exactly, or ignoring case for every UTF-8 letter (each
// character compared by its lower-case form; an invalid byte matches only that byte).
// A match always starts and ends on character boundaries.
// The editor's search and replace and the painter's highlighting of search hits use it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vx::editor {

// Whether byte `p` of `line` lies inside a character that starts before it (spans, hits
// and the cursor never start or end there).
bool inside_character(std::string_view line, std::size_t p);

struct TextHit {
    std::size_t pos = std::string_view::npos;  // byte offset in the line; npos: none
    std::size_t length = 0;                    // bytes the match takes in the line
    bool found() const { return pos != std::string_view::npos; }
};

class TextMatcher {
public:
    TextMatcher() = default;
    TextMatcher(std::string_view text, bool ignore_case);

    bool empty() const { return text_.empty(); }
    const std::string& text() const { return text_; }
    bool ignore_case() const { return ignore_case_; }

    // The first match that starts at or after byte `from` (a character boundary).
    TextHit find(std::string_view line, std::size_t from = 0) const;
    // Every match from `from` on, each looked for after the one before (none overlap),
    // in one pass over the line.
    std::vector<TextHit> find_all(std::string_view line, std::size_t from = 0) const;

private:
    template <class Visit>
    void scan(std::string_view line, std::size_t from, Visit&& visit) const;
    std::size_t match_at(std::string_view line, std::size_t pos) const;

    std::string text_;
    bool ignore_case_ = false;
    std::vector<char32_t> folded_;  // the text's characters, lower-cased
    bool ascii_first_ = false;      // the first character is ASCII: two bytes to look for
    unsigned char first_a_ = 0, first_b_ = 0;
};

}  // namespace vx::editor
