// Mask parsing and matching. Case folding uses the C.UTF-8 locale's Unicode tables
// explicitly, so matching does not depend on the locale the program runs under.
#include "panels/mask.h"

#include <locale.h>
#include <wctype.h>

namespace vx {
namespace {

// The Unicode lower-case table of glibc, loaded once; without it only ASCII folds.
class FoldLocale {
public:
    FoldLocale() : locale_(newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{})) {}
    ~FoldLocale() {
        if (locale_ != locale_t{}) freelocale(locale_);
    }
    FoldLocale(const FoldLocale&) = delete;
    FoldLocale& operator=(const FoldLocale&) = delete;

    char32_t lower(char32_t cp) const {
        if (cp < 0x80) return (cp >= U'A' && cp <= U'Z') ? cp + (U'a' - U'A') : cp;
        if (cp >= kInvalidByteUnit || locale_ == locale_t{}) return cp;
        return static_cast<char32_t>(towlower_l(static_cast<wint_t>(cp), locale_));
    }

private:
    locale_t locale_;
};

const FoldLocale& fold_locale() {
    static const FoldLocale instance;
    return instance;
}

}  // namespace

GlobText fold_units(std::string_view bytes) {
    GlobText units = glob_units(bytes);
    const FoldLocale& fold = fold_locale();
    for (char32_t& u : units) u = fold.lower(u);
    return units;
}

Mask::Mask(std::string_view mask)
    : single_(mask.find('|') == std::string_view::npos),
      exclusions_(mask.find('<') != std::string_view::npos) {
    while (true) {
        const std::size_t bar = mask.find('|');
        std::string_view piece = mask.substr(0, bar);
        const bool excludes = piece.starts_with('<');
        if (excludes) piece.remove_prefix(1);
        pieces_.push_back({fold_units(piece), excludes});
        if (bar == std::string_view::npos) break;
        mask.remove_prefix(bar + 1);
    }
}

bool Mask::matches(std::string_view name) const {
    const GlobText folded = fold_units(name);
    return matches_folded(folded);
}

bool Mask::matches_folded(GlobView name) const {
    auto piece_matches = [&](const Piece& p) {
        return !p.pattern.empty() && pattern_match(GlobView(p.pattern), name);
    };
    if (single_) return piece_matches(pieces_.front()) != pieces_.front().excludes;
    if (!exclusions_) {
        for (const Piece& p : pieces_) {
            if (piece_matches(p)) return true;
        }
        return false;
    }
    bool passes = false;
    for (const Piece& p : pieces_) {
        const bool hit = piece_matches(p);
        if (p.excludes && hit) return false;
        if (p.excludes || hit) passes = true;
    }
    return passes;
}

bool mask_match(std::string_view mask, std::string_view name) {
    return Mask(mask).matches(name);
}

}  // namespace vx
