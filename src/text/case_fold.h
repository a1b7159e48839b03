// Case folding for matching: the lower-case form of a code point from the Unicode
// tables of the C.UTF-8 locale, used explicitly so that matching does not depend on the
// locale the program runs under. Without those tables only ASCII folds.
#pragma once

namespace vx::text {

// The lower-case form of `cp`; values past the code point range (the units some callers
// use for invalid bytes) come back unchanged.
char32_t lower_case(char32_t cp);

}  // namespace vx::text
