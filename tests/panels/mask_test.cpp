// Masks and the glob matcher: one table of masks against names (alternatives,
// exclusions, the dot rules, sets, UTF-8 and invalid bytes, case folding), and the glob
// matcher on its own where case and cost matter.
#include "panels/mask.h"

#include <gtest/gtest.h>

#include <string>

#include "panels/glob.h"

namespace vx {
namespace {

struct MaskCase {
    const char* mask;
    const char* name;
    bool passes;
};

const MaskCase kMaskCases[] = {
    // "*.*" lists every name, with or without a dot, dot-files included.
    {"*.*", "readme", true},
    {"*.*", "a.tar.gz", true},
    {"*.*", ".bashrc", true},
    {"*.*", "trailing.", true},
    // "*." is for names without an extension.
    {"*.", "Makefile", true},
    {"*.", "trailing.", true},
    {"*.", "main.c", false},
    {"*.", ".bashrc", false},
    // Another pattern ending in "." drops it and then refuses names with an extension.
    {"*.c.", "x.c", false},
    {"*.c.", "x.c.", false},
    {"read*.", "readme", true},
    {"read*.", "readme.txt", false},
    // Plain globs: "*" may be empty, "?" takes exactly one character.
    {"*.c", "main.c", true},
    {"*.c", ".c", true},
    {"*.c", "main.cpp", false},
    {"a*b*c", "axxbyyc", true},
    {"a*b*c", "axxbyy", false},
    {"?", "", false},
    {"??", "a", false},
    {"*?", "", false},
    {"*?x", "x", false},
    {"*?x", "ax", true},
    {"main", "main.c", false},
    {"m\\n", "m\\n", true},  // a backslash is an ordinary character
    // Sets: ranges by code value, "!" negates, "]" first is a member, unterminated fails.
    {"[a-c]*", "Beta", true},
    {"[a-c]*", "delta", false},
    {"[!a]*", "alpha", false},
    {"[!a]*", "beta", true},
    {"[]x]*", "]", true},
    {"[!]]*", "]", false},
    {"[a-]", "-", true},
    {"[abc", "a", false},
    {"*[0-9].log", "run7.log", true},
    {"*[0-9].log", "run.log", false},
    // Alternatives.
    {"*.c|*.cpp|*.h|*.hpp", "view.HPP", true},
    {"*.c|*.cpp|*.h|*.hpp", "notes.txt", false},
    {"*.c||*.h", "x.h", true},
    {"|", "x", false},
    // Exclusions: alone it inverts; with "|" the pieces run over a result.
    {"<*.bak", "old.bak", false},
    {"<*.bak", "new.txt", true},
    {"<*.bak|<*.tmp", "a.tmp", false},
    {"<*.bak|<*.tmp", "a.c", true},
    {"*.c|<x*", "y.txt", true},  // an exclusion that does not match lets the name pass
    {"*.c|<x*", "x.c", false},
    {"<x*|*.c", "x.c", false},  // a matching exclusion ends the scan
    {"x<y|z*", "x<y", true},    // only a leading "<" excludes
    {"x<y", "x<y", true},
    // A name is a name: its "*", "?", "[", "|" and "<" are plain characters.
    {"a?b", "a*b", true},
    {"a?b", "a|b", true},
    {"?x", "<x", true},
    {"[x]", "[x]", false},
    {"a\\*", "a\\bc", true},
    // Case folding, ASCII and beyond, in names, patterns and set ranges.
    {"README.*", "readme.md", true},
    {"*.TXT", "Notes.txt", true},
    {"ÄRGER*", "ärger.txt", true},
    {"*.ДОК", "отчёт.док", true},
    {"[à-ÿ]*", "École", true},  // É folds to é (U+E9), inside the range
    {"[à-ÿ]*", "Zoo", false},
    {"[à-ÿ]*", "Été", true},
    {"straße", "STRASSE", false},  // simple folding only: ß is one character
    // "?" takes one code point, however many bytes it has.
    {"?.txt", "€.txt", true},
    {"??.txt", "€.txt", false},
    {"日本?", "日本語", true},
    {"*語", "日本語", true},
    // Invalid bytes are one unit each and compare exactly.
    {"?.bin", "\xff.bin", true},
    {"??.bin", "\xff.bin", false},
    {"\xff*", "\xff.bin", true},
    {"\xfe*", "\xff.bin", false},
    {"\xc3*", "\xc3\x84rger", false},  // a lone lead byte is not the character it starts
    {"[a-z]*", "\xff", false},
};

TEST(MaskTest, MasksAgainstNames) {
    for (const MaskCase& c : kMaskCases) {
        EXPECT_EQ(mask_match(c.mask, c.name), c.passes) << "mask " << c.mask << " name " << c.name;
    }
}

TEST(MaskTest, OneParsedMaskMatchesManyNames) {
    const Mask mask("*.c|<test*");
    EXPECT_TRUE(mask.matches("main.c"));
    EXPECT_FALSE(mask.matches("test_main.c"));
    EXPECT_TRUE(mask.matches("notes"));
}

TEST(GlobTest, GlobAloneIsCaseSensitiveAndKeepsDotsLiteral) {
    EXPECT_TRUE(wildcard_match("Ab*", "Abc"));
    EXPECT_FALSE(wildcard_match("ab*", "Abc"));
    EXPECT_FALSE(wildcard_match("*.*", "readme"));  // only as a whole mask pattern
    EXPECT_TRUE(pattern_match("*.*", "readme"));
    EXPECT_TRUE(wildcard_match("", ""));
}

TEST(GlobTest, ManyStarsOnALongNameStayCheap) {
    const std::string name(20000, 'a');
    EXPECT_FALSE(wildcard_match("*a*a*a*a*a*a*a*a*b", name));
    EXPECT_TRUE(wildcard_match("*a*a*a*a*a*a*a*a*a", name));
}

}  // namespace
}  // namespace vx
