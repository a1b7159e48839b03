// Text search over a byte range. Exact searches go through memmem; case-insensitive ones
// scan for the lead bytes of every case variant of the text's first character, 16
// bytes per compare, and fold only at the candidates.
#include "viewer/text_search.h"

#include <locale.h>
#include <string.h>
#include <wctype.h>

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <unordered_map>

#include "text/utf8.h"

namespace vx::viewer {
namespace {

// Units above the code point range stand for invalid bytes: 0x110000 + the byte.
constexpr char32_t kInvalidUnit = 0x110000;

class FoldTables {
public:
    FoldTables() : locale_(newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{})) {}
    ~FoldTables() {
        if (locale_ != locale_t{}) freelocale(locale_);
    }
    FoldTables(const FoldTables&) = delete;
    FoldTables& operator=(const FoldTables&) = delete;

    char32_t lower(char32_t cp) const {
        if (cp < 0x80) return (cp >= U'A' && cp <= U'Z') ? cp + (U'a' - U'A') : cp;
        if (cp >= kInvalidUnit || locale_ == locale_t{}) return cp;
        return static_cast<char32_t>(towlower_l(static_cast<wint_t>(cp), locale_));
    }

    // Every code point whose lower-case form is `folded` (built once, on first use).
    std::vector<char32_t> variants(char32_t folded) const {
        std::call_once(once_, [this] {
            for (char32_t cp = 0; cp < 0x110000; ++cp) {
                if (cp >= 0xD800 && cp <= 0xDFFF) continue;
                const char32_t l = lower(cp);
                if (l != cp) inverse_[l].push_back(cp);
            }
        });
        std::vector<char32_t> out;
        if (lower(folded) == folded) out.push_back(folded);
        if (const auto it = inverse_.find(folded); it != inverse_.end())
            out.insert(out.end(), it->second.begin(), it->second.end());
        return out;
    }

private:
    locale_t locale_;
    mutable std::once_flag once_;
    mutable std::unordered_map<char32_t, std::vector<char32_t>> inverse_;
};

const FoldTables& tables() {
    static const FoldTables instance;
    return instance;
}

char32_t unit_of(const text::Decoded& d) { return d.valid ? d.cp : kInvalidUnit + d.cp; }

std::size_t encoded_length(char32_t unit) {
    if (unit >= kInvalidUnit) return 1;
    return text::encode(unit).size();
}

unsigned char lead_byte(char32_t unit) {
    if (unit >= kInvalidUnit) return static_cast<unsigned char>(unit - kInvalidUnit);
    return static_cast<unsigned char>(text::encode(unit)[0]);
}

using V16 = unsigned char __attribute__((vector_size(16)));

// The first byte at or after `p` (before `end`) that is one of `leads` (1 to 4 bytes,
// `table` marks the same bytes).
const unsigned char* find_lead(const unsigned char* p, const unsigned char* end,
                               const std::vector<unsigned char>& leads, const bool* table) {
    if (leads.size() == 1) {
        const void* hit = memchr(p, leads[0], static_cast<std::size_t>(end - p));
        return hit ? static_cast<const unsigned char*>(hit) : end;
    }
    V16 l[4];
    for (std::size_t i = 0; i < 4; ++i) {
        const unsigned char b = leads[std::min(i, leads.size() - 1)];
        for (int k = 0; k < 16; ++k) l[i][k] = b;
    }
    while (end - p >= 16) {
        V16 v;
        memcpy(&v, p, 16);
        const auto m = (v == l[0]) | (v == l[1]) | (v == l[2]) | (v == l[3]);
        std::uint64_t w[2];
        memcpy(w, &m, 16);
        if ((w[0] | w[1]) != 0) {
            for (int k = 0; k < 16; ++k)
                if (table[p[k]]) return p + k;
        }
        p += 16;
    }
    while (p < end && !table[*p]) ++p;
    return p;
}

}  // namespace

char32_t fold_case(char32_t cp) { return tables().lower(cp); }

TextSearcher::TextSearcher(std::string_view text, bool ignore_case)
    : text_(text), ignore_case_(ignore_case) {
    if (text_.empty()) return;
    if (!ignore_case_) {
        max_bytes_ = text_.size();
        return;
    }
    const FoldTables& fold = tables();
    for (std::size_t i = 0; i < text.size();) {
        const text::Decoded d = text::decode(text.substr(i));
        folded_.push_back(fold.lower(unit_of(d)));
        i += d.length;
    }
    for (std::size_t j = 0; j < folded_.size(); ++j) {
        std::size_t longest = encoded_length(folded_[j]);
        if (folded_[j] < kInvalidUnit) {
            for (char32_t v : fold.variants(folded_[j])) {
                longest = std::max(longest, encoded_length(v));
                if (j == 0) lead_table_[lead_byte(v)] = true;
            }
        }
        if (j == 0) lead_table_[lead_byte(folded_[0])] = true;
        max_bytes_ += longest;
    }
    for (int b = 0; b < 256; ++b)
        if (lead_table_[b]) leads_.push_back(static_cast<unsigned char>(b));
}

std::size_t TextSearcher::match_length_at(std::string_view hay, std::size_t pos) const {
    const FoldTables& fold = tables();
    std::size_t q = pos;
    for (char32_t want : folded_) {
        if (q >= hay.size()) return 0;
        const auto c = static_cast<unsigned char>(hay[q]);
        if (c < 0x80) {
            const char32_t got = (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
            if (got != want) return 0;
            ++q;
            continue;
        }
        const text::Decoded d = text::decode(hay.substr(q));
        if (fold.lower(unit_of(d)) != want) return 0;
        q += d.length;
    }
    return q - pos;
}

std::size_t TextSearcher::find(std::string_view hay, std::size_t start_limit) const {
    start_limit = std::min(start_limit, hay.size());
    if (text_.empty() || start_limit == 0) return std::string_view::npos;
    if (!ignore_case_) {
        const void* hit = memmem(hay.data(), hay.size(), text_.data(), text_.size());
        if (hit == nullptr) return std::string_view::npos;
        const auto at = static_cast<std::size_t>(static_cast<const char*>(hit) - hay.data());
        return at < start_limit ? at : std::string_view::npos;
    }
    const auto* base = reinterpret_cast<const unsigned char*>(hay.data());
    const unsigned char* end = base + start_limit;
    const unsigned char* p = base;
    if (leads_.size() <= 4) {
        while ((p = find_lead(p, end, leads_, lead_table_)) < end) {
            if (match_length_at(hay, static_cast<std::size_t>(p - base)) != 0)
                return static_cast<std::size_t>(p - base);
            ++p;
        }
    } else {
        for (; p < end; ++p)
            if (lead_table_[*p] && match_length_at(hay, static_cast<std::size_t>(p - base)) != 0)
                return static_cast<std::size_t>(p - base);
    }
    return std::string_view::npos;
}

}  // namespace vx::viewer
