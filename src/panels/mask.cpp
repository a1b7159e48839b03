// Mask parsing and matching, with case folded by code point (text/case_fold.h).
#include "panels/mask.h"

#include "text/case_fold.h"

namespace vx {

// The mask's pieces and every name go through this same folding, so pattern_match can compare
// case-sensitively while the mask as a whole ignores case.
GlobText fold_units(std::string_view bytes) {
    GlobText units = glob_units(bytes);
    for (char32_t& u : units) u = text::lower_case(u);
    return units;
}

// Both flags are taken from the raw text before it is cut. Empty pieces are still kept, as in
// "a||b" or a trailing "|", and they match nothing.
Mask::Mask(std::string_view mask)
    : single_(mask.find('|') == std::string_view::npos),
      exclusions_(mask.find('<') != std::string_view::npos) {
    while (true) {
        const std::size_t bar = mask.find('|');
        std::string_view piece = mask.substr(0, bar);
        // Only a leading "<" makes an exclusion. A bare "<" leaves an empty pattern that never
        // hits, so as an exclusion it lets every name pass.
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
    // The match result is inverted when the one piece excludes: "<*.bak" passes a.txt and fails
    // a.bak.
    if (single_) return piece_matches(pieces_.front()) != pieces_.front().excludes;
    if (!exclusions_) {
        for (const Piece& p : pieces_) {
            if (piece_matches(p)) return true;
        }
        return false;
    }
    // Tracing "*.c|<x*" on x.c: the first piece hits and sets passes, then the exclusion hits and
    // fails the name.
    bool passes = false;
    for (const Piece& p : pieces_) {
        const bool hit = piece_matches(p);
        if (p.excludes && hit) return false;
        if (p.excludes || hit) passes = true;
    }
    return passes;
}

// This parses the mask again on every call. To test many names, build one Mask and call matches on
// it.
bool mask_match(std::string_view mask, std::string_view name) {
    return Mask(mask).matches(name);
}

}  // namespace vx
