// File masks: "|"-separated glob patterns, where a piece starting with "<" excludes.
// Masks decide which files a panel lists and which a group command selects; they are
// matched without regard to case.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "panels/glob.h"

namespace vx {

// The mask a panel starts with, and what an empty "Select :" answer means.
inline constexpr std::string_view kAllFilesMask = "*.*";

// A mask parsed once, to be matched against many names.
//
// Without "|" the mask is one pattern, inverted by a leading "<". With "|" and no "<"
// anywhere, a name passes when any piece matches. With a "<" anywhere the pieces run in
// order over a result that starts as "fails": a matching exclusion fails the name at
// once, an exclusion that does not match and an inclusion that matches make it pass,
// and an inclusion that does not match changes nothing. So "<*.bak|<*.tmp" passes every
// name but .bak and .tmp files, and "*.c|<x*" passes y.txt. An empty piece matches
// nothing.
class Mask {
public:
    explicit Mask(std::string_view mask);
    bool matches(std::string_view name) const;

private:
    struct Piece {
        GlobText pattern;  // case-folded, without the "<"
        bool excludes = false;
    };
    bool matches_folded(GlobView name) const;

    std::vector<Piece> pieces_;
    bool single_ = false;      // no "|": the one piece decides alone
    bool exclusions_ = false;  // a "<" somewhere in the mask
};

// Whether `name` passes `mask`, ignoring case.
bool mask_match(std::string_view mask, std::string_view name);

// Units folded for case-insensitive comparison: every code point to its simple lower
// case (ASCII and the rest of Unicode alike); invalid bytes stay as they are.
GlobText fold_units(std::string_view bytes);

}  // namespace vx
