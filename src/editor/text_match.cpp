#include "editor/text_match.h"

#include <cstring>

#include "text/case_fold.h"
#include "text/utf8.h"

namespace vx::editor {

namespace {

// An invalid byte's unit lies past the code point range, so that it never equals the
// unit of a valid character with the same number.
constexpr char32_t kInvalidBase = 0x110000;

char32_t unit(const text::Decoded& d) {
    return d.valid ? text::lower_case(d.cp) : kInvalidBase + d.cp;
}

}  // namespace

TextMatcher::TextMatcher(std::string_view text, bool ignore_case) : text_(text), ignore_case_(ignore_case) {
    if (!ignore_case_ || text_.empty()) return;
    std::string_view rest = text_;
    while (!rest.empty()) {
        const text::Decoded d = text::decode(rest);
        folded_.push_back(unit(d));
        rest.remove_prefix(d.length);
    }
    // A first character whose only case forms are ASCII letters (or that is no letter)
    // can be looked for by its bytes; others (and the letters that non-ASCII characters
    // fold to, k for the Kelvin sign, i for the dotted capital I) take the slow walk.
    const char32_t f = folded_[0];
    if (f < 0x80 && f != U'k' && f != U'i') {
        ascii_first_ = true;
        first_a_ = static_cast<unsigned char>(f);
        first_b_ = (f >= U'a' && f <= U'z') ? static_cast<unsigned char>(f - 32) : first_a_;
    }
}

std::size_t TextMatcher::match_at(std::string_view line, std::size_t pos) const {
    std::size_t p = pos;
    for (char32_t want : folded_) {
        if (p >= line.size()) return 0;
        const text::Decoded d = text::decode(line.substr(p));
        if (unit(d) != want) return 0;
        p += d.length;
    }
    return p - pos;
}

TextHit TextMatcher::find(std::string_view line, std::size_t from) const {
    TextHit hit;
    if (text_.empty() || from > line.size()) return hit;
    if (!ignore_case_) {
        const std::size_t p = line.find(text_, from);
        if (p != std::string_view::npos) {
            hit.pos = p;
            hit.length = text_.size();
        }
        return hit;
    }
    std::size_t p = from;
    if (ascii_first_) {
        const char* base = line.data();
        while (p < line.size()) {
            // Jump to the next byte that can start a match.
            const char* a = static_cast<const char*>(std::memchr(base + p, first_a_, line.size() - p));
            const char* b = first_b_ == first_a_
                                ? nullptr
                                : static_cast<const char*>(std::memchr(base + p, first_b_, line.size() - p));
            const char* c = !a ? b : (!b ? a : (a < b ? a : b));
            if (!c) return hit;
            p = static_cast<std::size_t>(c - base);
            if (const std::size_t len = match_at(line, p)) {
                hit.pos = p;
                hit.length = len;
                return hit;
            }
            ++p;
        }
        return hit;
    }
    while (p < line.size()) {
        if (const std::size_t len = match_at(line, p)) {
            hit.pos = p;
            hit.length = len;
            return hit;
        }
        p += text::decode(line.substr(p)).length;
    }
    return hit;
}

}  // namespace vx::editor
