// Text search over a byte range. Exact searches go through memmem; case-insensitive ones
// scan for the lead bytes of every case variant of the text's first character, 16
// bytes per compare, and fold only at the candidates.
#include "viewer/text_search.h"

#include <string.h>

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <unordered_map>

#include "text/case_fold.h"
#include "text/utf8.h"

namespace vx::viewer {
namespace {

// Units above the code point range stand for invalid bytes: 0x110000 + the byte.
constexpr char32_t kInvalidUnit = 0x110000;

class FoldTables {
public:
    FoldTables() = default;
    FoldTables(const FoldTables&) = delete;
    FoldTables& operator=(const FoldTables&) = delete;

    char32_t lower(char32_t cp) const { return text::lower_case(cp); }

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

// Bytes of `m` (each 0 or 0xFF) as bits, by position.
inline unsigned hits_of(V16 m) {
    std::uint64_t w[2];
    memcpy(w, &m, 16);
    if ((w[0] | w[1]) == 0) return 0;
    unsigned bits = 0;
    for (int k = 0; k < 16; ++k)
        if (m[k]) bits |= 1u << k;
    return bits;
}

V16 splat(unsigned char b) {
    V16 v;
    for (int k = 0; k < 16; ++k) v[k] = b;
    return v;
}

// The 16 bytes at `p` compared with up to four bytes: 0xFF where one of them is.
inline V16 any_of(const unsigned char* p, const V16* set) {
    V16 v;
    memcpy(&v, p, 16);
    return reinterpret_cast<V16>((v == set[0]) | (v == set[1]) | (v == set[2]) | (v == set[3]));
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
    // The second character's lead bytes narrow the candidates when every variant of the
    // first one has the same length.
    if (folded_.size() >= 2 && folded_[0] < kInvalidUnit && folded_[1] < kInvalidUnit) {
        std::size_t len0 = encoded_length(folded_[0]);
        bool same = true;
        for (char32_t v : fold.variants(folded_[0])) same = same && encoded_length(v) == len0;
        std::vector<unsigned char> second{lead_byte(folded_[1])};
        for (char32_t v : fold.variants(folded_[1])) {
            const unsigned char b = lead_byte(v);
            if (std::find(second.begin(), second.end(), b) == second.end()) second.push_back(b);
        }
        if (same && second.size() <= 4) {
            second_offset_ = len0;
            for (std::size_t i = 0; i < 4; ++i) second_set_[i] = splat(second[std::min(i, second.size() - 1)]);
        }
    }
    if (!leads_.empty())
        for (std::size_t i = 0; i < 4; ++i) lead_set_[i] = splat(leads_[std::min(i, leads_.size() - 1)]);
}

std::size_t TextSearcher::match_length_at(std::string_view hay, std::size_t pos) const {
    const FoldTables& fold = tables();
    std::size_t q = pos;
    for (char32_t want : folded_) {
        if (q >= hay.size()) return 0;
        const auto c = static_cast<unsigned char>(hay[q]);
        if (want >= kInvalidUnit) {  // a stray byte of the text matches that byte anywhere
            if (c != want - kInvalidUnit) return 0;
            ++q;
            continue;
        }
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
    std::size_t i = 0;
    if (leads_.size() <= 4) {
        // 16 places per step; the second character's bytes, when known, filter too.
        const std::size_t reach = 16 + second_offset_;
        for (; i + 16 <= start_limit && i + reach <= hay.size(); i += 16) {
            V16 m = any_of(base + i, lead_set_);
            if (second_offset_ != 0) m &= any_of(base + i + second_offset_, second_set_);
            for (unsigned bits = hits_of(m); bits != 0; bits &= bits - 1) {
                const std::size_t at = i + static_cast<std::size_t>(__builtin_ctz(bits));
                if (match_length_at(hay, at) != 0) return at;
            }
        }
    }
    for (; i < start_limit; ++i)
        if (lead_table_[base[i]] && match_length_at(hay, i) != 0) return i;
    return std::string_view::npos;
}

}  // namespace vx::viewer
