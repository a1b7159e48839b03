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

bool inside_character(std::string_view line, std::size_t p) {
    if (p == 0 || p >= line.size()) return false;
    for (std::size_t k = 1; k <= 3 && k <= p; ++k) {
        const unsigned char c = static_cast<unsigned char>(line[p - k]);
        if (c < 0x80) return false;
        if (c >= 0xC0) {
            const text::Decoded d = text::decode(line.substr(p - k));
            return d.valid && d.length > k;
        }
    }
    return false;
}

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

template <class Visit>
void TextMatcher::scan(std::string_view line, std::size_t from, Visit&& visit) const {
    if (text_.empty() || from > line.size()) return;
    if (!ignore_case_) {
        // A match starts and ends on character boundaries: a text that begins or ends
        // with part of a character does not match inside another one.
        std::size_t p = line.find(text_, from);
        while (p != std::string_view::npos) {
            if (inside_character(line, p) || inside_character(line, p + text_.size())) {
                p = line.find(text_, p + 1);
                continue;
            }
            if (!visit(TextHit{p, text_.size()})) return;
            p = line.find(text_, p + text_.size());
        }
        return;
    }
    std::size_t p = from;
    if (ascii_first_) {
        // The next place of each of the two bytes a match can start with; each is looked
        // for again only once the walk has passed it, so a line is scanned once.
        const char* base = line.data();
        const auto next = [&](unsigned char byte, std::size_t at) {
            const void* f = at < line.size() ? std::memchr(base + at, byte, line.size() - at) : nullptr;
            return f ? static_cast<std::size_t>(static_cast<const char*>(f) - base) : line.size();
        };
        const bool one_byte = first_b_ == first_a_;
        std::size_t na = next(first_a_, p);
        std::size_t nb = one_byte ? line.size() : next(first_b_, p);
        while (true) {
            p = na < nb ? na : nb;
            if (p >= line.size()) return;
            std::size_t resume = p + 1;
            if (const std::size_t len = match_at(line, p)) {
                if (!visit(TextHit{p, len})) return;
                resume = p + len;
            }
            if (na < resume) na = next(first_a_, resume);
            if (!one_byte && nb < resume) nb = next(first_b_, resume);
        }
    }
    while (p < line.size()) {
        if (const std::size_t len = match_at(line, p)) {
            if (!visit(TextHit{p, len})) return;
            p += len;
            continue;
        }
        p += text::decode(line.substr(p)).length;
    }
}

TextHit TextMatcher::find(std::string_view line, std::size_t from) const {
    TextHit hit;
    scan(line, from, [&](const TextHit& h) {
        hit = h;
        return false;
    });
    return hit;
}

std::vector<TextHit> TextMatcher::find_all(std::string_view line, std::size_t from) const {
    std::vector<TextHit> hits;
    scan(line, from, [&](const TextHit& h) {
        hits.push_back(h);
        return true;
    });
    return hits;
}

}  // namespace vx::editor
