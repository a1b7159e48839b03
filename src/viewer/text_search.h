// Finding a text in a byte range: exact, or ignoring case for every UTF-8 letter (each
// code point compared by its simple lower-case form; an invalid byte of the text
// matches only that byte, also inside a character). The searcher scans for the possible
// first bytes of a match with wide compares and checks the whole text only there, so it
// runs near memory speed.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vx::viewer {

// Bytes read per search step (the carried tail of a match that may cross steps aside).
inline constexpr std::size_t kSearchChunk = std::size_t{1} << 20;

class TextSearcher {
public:
    TextSearcher(std::string_view text, bool ignore_case);

    // The place in `hay` of the first match that starts before `start_limit`, or npos.
    // A match must lie wholly inside `hay`.
    std::size_t find(std::string_view hay, std::size_t start_limit) const;
    // The most bytes one match can take (case variants may differ in length).
    std::size_t max_match_bytes() const { return max_bytes_; }
    bool empty() const { return text_.empty(); }

private:
    std::size_t match_length_at(std::string_view hay, std::size_t pos) const;

    std::string text_;
    bool ignore_case_;
    std::vector<char32_t> folded_;       // the text's units, lower-cased
    using Bytes16 = unsigned char __attribute__((vector_size(16)));
    std::vector<unsigned char> leads_;   // first bytes a match can start with
    bool lead_table_[256] = {};
    Bytes16 lead_set_[4] = {};           // the same, for wide compares (at most four)
    Bytes16 second_set_[4] = {};         // lead bytes of the second character
    std::size_t second_offset_ = 0;      // where the second character starts; 0: unused
    std::size_t max_bytes_ = 0;
};

// The simple lower-case form of a code point (ASCII without any table; others through
// the C.UTF-8 locale's Unicode tables); units of invalid bytes stay as they are.
char32_t fold_case(char32_t cp);

}  // namespace vx::viewer
