// The glob matcher of file masks. Stars are matched iteratively, going back only to the
// last star, so a long name against many stars costs name length × pattern length.
#include "panels/glob.h"

#include <cstddef>

#include "text/utf8.h"

namespace vx {
namespace {

constexpr std::size_t kNone = GlobView::npos;

// How one pattern element (at the start of `pattern`) fares against one name unit.
struct Element {
    std::size_t length = 1;  // units of pattern taken; 0 for an unterminated set
    bool matches = false;
};

// A set starting with "[": members, ranges lo-hi, "!" negating, "]" first a member.
Element match_set(GlobView pattern, char32_t unit) {
    std::size_t i = 1;
    const bool negate = i < pattern.size() && pattern[i] == U'!';
    if (negate) ++i;
    const std::size_t first = i;
    bool found = false;
    while (i < pattern.size()) {
        const char32_t lo = pattern[i];
        if (lo == U']' && i != first) return {i + 1, found != negate};
        if (i + 2 < pattern.size() && pattern[i + 1] == U'-' && pattern[i + 2] != U']') {
            found = found || (unit >= lo && unit <= pattern[i + 2]);
            i += 3;
        } else {
            found = found || unit == lo;
            ++i;
        }
    }
    return {0, false};
}

Element match_element(GlobView pattern, char32_t unit) {
    if (pattern[0] == U'?') return {1, true};
    if (pattern[0] == U'[') return match_set(pattern, unit);
    return {1, pattern[0] == unit};
}

bool has_extension(GlobView name) {
    const std::size_t dot = name.rfind(U'.');
    return dot != kNone && dot + 1 < name.size();
}

}  // namespace

GlobText glob_units(std::string_view bytes) {
    GlobText units;
    units.reserve(bytes.size());
    while (!bytes.empty()) {
        const text::Decoded d = text::decode(bytes);
        units.push_back(d.valid ? d.cp : kInvalidByteUnit + d.cp);
        bytes.remove_prefix(d.length);
    }
    return units;
}

bool wildcard_match(GlobView pattern, GlobView name) {
    std::size_t p = 0, n = 0;
    std::size_t star_p = kNone, star_n = 0;  // where to resume when a star must take more
    while (true) {
        if (p < pattern.size() && pattern[p] == U'*') {
            // A run of stars and question marks: each "?" still needs one unit.
            for (; p < pattern.size() && (pattern[p] == U'*' || pattern[p] == U'?'); ++p) {
                if (pattern[p] == U'*') continue;
                if (n == name.size()) return false;
                ++n;
            }
            if (p == pattern.size()) return true;
            star_p = p;
            star_n = n;
            continue;
        }
        if (p == pattern.size() && n == name.size()) return true;
        if (p < pattern.size() && n < name.size()) {
            const Element e = match_element(pattern.substr(p), name[n]);
            if (e.length == 0) return false;  // an unterminated set fails everywhere
            if (e.matches) {
                p += e.length;
                ++n;
                continue;
            }
        }
        if (star_p == kNone || star_n == name.size()) return false;
        p = star_p;
        n = ++star_n;
    }
}

bool wildcard_match(std::string_view pattern, std::string_view name) {
    return wildcard_match(GlobView(glob_units(pattern)), GlobView(glob_units(name)));
}

bool pattern_match(GlobView pattern, GlobView name) {
    if (pattern == U"*.*") return true;
    if (pattern == U"*.") return !has_extension(name);
    if (pattern.ends_with(U'.')) {
        pattern.remove_suffix(1);
        return wildcard_match(pattern, name) && !has_extension(name);
    }
    return wildcard_match(pattern, name);
}

bool pattern_match(std::string_view pattern, std::string_view name) {
    return pattern_match(GlobView(glob_units(pattern)), GlobView(glob_units(name)));
}

}  // namespace vx
