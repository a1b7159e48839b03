// The wildcard matcher behind file masks: "*", "?" and character sets, matched per code
// point, and the DOS rules for patterns with dots ("*.*" lists every name, "*." names
// without an extension).
#pragma once

#include <string>
#include <string_view>

namespace vx {

// A name or pattern as the matcher sees it: one unit per code point. A byte that is not
// part of valid UTF-8 is one unit of its own, kInvalidByteUnit + the byte, which lies
// outside Unicode, so it equals only the same invalid byte and no range covers it.
using GlobText = std::u32string;
using GlobView = std::u32string_view;
inline constexpr char32_t kInvalidByteUnit = 0x110000;

// Decodes UTF-8 bytes into units.
GlobText glob_units(std::string_view bytes);

// The glob matcher, case-sensitive, the whole name against the whole pattern:
// "*" any run of units (also none), "?" exactly one unit, "[set]" one unit in the set,
// "[!set]" one unit not in it (members and ranges such as a-z by code value; "]" first
// is a member; an unterminated set matches nothing). Every other unit, the backslash
// included, matches itself.
bool wildcard_match(GlobView pattern, GlobView name);
bool wildcard_match(std::string_view pattern, std::string_view name);

// One pattern of a mask, case-sensitive: "*.*" matches every name, dot or not; "*."
// matches names without an extension; another pattern ending in "." is globbed without
// that dot and then rejects names with an extension. Other patterns are plain globs.
bool pattern_match(GlobView pattern, GlobView name);
bool pattern_match(std::string_view pattern, std::string_view name);

}  // namespace vx
