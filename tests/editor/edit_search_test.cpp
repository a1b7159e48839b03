// The editor's search and replace over a buffer, the bracket match, the word and the
// number at a column, and the " Search / Replace " form.
#include "editor/edit_search.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "../ui/ui_test_support.h"
#include "editor/edit_buffer.h"
#include "editor/search_state.h"
#include "ui/line_editor.h"

namespace vx::editor {
namespace {

// Each line gets a "\n", and modified is cleared so a test can tell whether the search itself
// changed the buffer.
std::unique_ptr<EditBuffer> buffer_of(const std::vector<std::string>& lines) {
    std::string bytes;
    for (const std::string& l : lines) bytes += l + "\n";
    auto b = std::make_unique<EditBuffer>();
    b->load_bytes(bytes);
    b->modified = false;
    return b;
}

std::vector<std::string> lines_of(const EditBuffer& b) {
    std::vector<std::string> out;
    for (std::size_t n = 1; n < b.line_count(); ++n) out.emplace_back(b.text(n));
    return out;
}

TEST(EditSearch, FindStartsAfterTheCursorAndGivesDisplayColumns) {
    const std::string long_line = std::string(10000, 'x') + "needle";
    struct Case {
        std::vector<std::string> lines;
        std::size_t line;
        int column;
        const char* text;
        bool ignore_case;
        bool found;
        std::size_t at_line;
        int at_column;
    };
    // Columns are display cells: in "漢字abc" each wide character takes two, so abc starts at 4; a
    // cursor at 1 sits on the right half of 漢 and the search begins with the next character,
    // finding abc at 2. The match under the cursor is never found again, and a failed search
    // reports the starting line and column.
    const Case cases[] = {
        {{"abc x abc"}, 1, 0, "abc", false, true, 1, 6},          // not the one under the cursor
        {{"abc x abc", "abc"}, 1, 6, "abc", false, true, 2, 0},   // the next line from its start
        {{"xabc"}, 1, 0, "abc", false, true, 1, 1},               // the next character is searched
        {{"ABC", "abc"}, 1, 0, "abc", false, true, 2, 0},
        {{"x ABC"}, 1, 0, "abc", true, true, 1, 2},
        {{"x Äpfel"}, 1, 0, "äPFEL", true, true, 1, 2},           // every UTF-8 letter folds
        {{"x Äpfel"}, 1, 0, "äpfel", false, false, 1, 0},
        {{"漢字abc"}, 1, 0, "abc", false, true, 1, 4},            // display columns, not bytes
        {{"漢abc漢abc"}, 1, 1, "abc", false, true, 1, 2},         // a cursor on a wide character's right half
        {{"漢abc漢abc"}, 1, 2, "abc", false, true, 1, 7},
        {{"\tabc"}, 1, 0, "abc", false, true, 1, 4},              // a kept tab and its blanks
        {{"abc"}, 1, 50, "abc", false, false, 1, 50},             // past the line's end: nothing on it
        {{"one", "two"}, 1, 0, "zzz", false, false, 1, 0},
        {{"one", long_line}, 1, 0, "needle", false, true, 2, 10000},
    };
    for (const Case& c : cases) {
        auto b = buffer_of(c.lines);
        SearchRequest req;
        req.text = c.text;
        req.ignore_case = c.ignore_case;
        const SearchOutcome out = find_in_buffer(*b, c.line, c.column, req);
        EXPECT_EQ(out.found, c.found) << c.text << " in " << c.lines[0];
        EXPECT_EQ(out.line, c.at_line) << c.text << " in " << c.lines[0];
        EXPECT_EQ(out.column, c.at_column) << c.text << " in " << c.lines[0];
        // Searching without a replacement leaves modified false.
        EXPECT_FALSE(b->modified);
    }
}

TEST(TextMatcher, EveryMatchInOnePass) {
    struct Case {
        const char* line;
        const char* text;
        bool ignore_case;
        std::vector<std::size_t> at;  // byte offsets of the matches
    };
    // Offsets are bytes: in "Ärger ärger" Ä takes two bytes, so the second match starts at 2 + 4 +
    // 1 = 7; the Kelvin sign takes bytes 1 to 3, putting the k at 6. Matches never overlap, and an
    // empty pattern or an empty line gives none.
    const Case cases[] = {
        {"aaab", "aab", false, {1}},
        {"aaab", "AAB", true, {1}},
        {"xAbyaBzab", "ab", true, {1, 4, 7}},      // both first bytes, interleaved
        {"abababab", "abab", false, {0, 4}},        // no overlaps
        {"ABABAB", "aba", true, {0}},
        {"Ärger ärger", "ÄRGER", true, {0, 7}},     // a non-ASCII first letter
        {"x\xe2\x84\xaay k", "k", true, {1, 6}},   // the Kelvin sign folds to k
        {"abc", "", false, {}},
        {"", "a", true, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::size_t> at;
        for (const TextHit& h : TextMatcher(c.text, c.ignore_case).find_all(c.line)) at.push_back(h.pos);
        EXPECT_EQ(at, c.at) << c.text << " in " << c.line;
    }
}

TEST(EditSearch, ReplaceOneOrAll) {
    struct Case {
        std::vector<std::string> lines;
        int column;
        const char* text;
        const char* with;
        bool ignore_case;
        bool all;
        std::vector<std::string> after;
        std::size_t replaced;
        std::size_t at_line;  // the cursor afterwards
        int at_column;
    };
    // With all set, every match after the cursor is replaced and the cursor stays at its start;
    // with one, the cursor goes to the replaced text in display columns (2 after 漢). Inserted text
    // is never searched again, so "abab" with "ab" replaced by "abab" counts two.
    const Case cases[] = {
        {{"xyz", "aaa"}, 0, "a", "bb", false, true, {"xyz", "bbbbbb"}, 3, 1, 0},
        {{"xyz", "aaa", "xa"}, 0, "a", "bb", false, false, {"xyz", "bbaa", "xa"}, 1, 2, 0},
        {{"a a", "a", "b"}, 0, "a", "ab", false, true, {"a ab", "ab", "b"}, 2, 1, 0},  // not the one at the cursor
        {{"x", "FOO foo Foo"}, 0, "foo", "bar", true, true, {"x", "bar bar bar"}, 3, 1, 0},
        {{"x", "FOO foo Foo"}, 0, "foo", "bar", false, true, {"x", "FOO bar Foo"}, 1, 1, 0},
        {{"x", "aXa"}, 0, "a", "", false, true, {"x", "X"}, 2, 1, 0},
        {{"x", "漢a漢a"}, 0, "a", "字", false, false, {"x", "漢字漢a"}, 1, 2, 2},
        {{"x", "abab"}, 0, "ab", "abab", false, true, {"x", "abababab"}, 2, 1, 0},  // never the inserted text
    };
    for (const Case& c : cases) {
        auto b = buffer_of(c.lines);
        const std::string with = c.with;
        SearchRequest req;
        req.text = c.text;
        req.ignore_case = c.ignore_case;
        // The replacement is passed by pointer, so with must outlive the call.
        req.replace = &with;
        req.all = c.all;
        const SearchOutcome out = find_in_buffer(*b, 1, c.column, req);
        EXPECT_EQ(lines_of(*b), c.after) << c.lines[1];
        EXPECT_EQ(out.replaced, c.replaced) << c.lines[1];
        EXPECT_EQ(out.line, c.at_line) << c.lines[1];
        EXPECT_EQ(out.column, c.at_column) << c.lines[1];
        // Every case replaces at least once, so modified is set each time.
        EXPECT_TRUE(b->modified);
    }
}

TEST(EditSearch, AReplacementPastTheLineLimitLeavesTheLineWhole) {
    const std::string near_limit = std::string(kEditableLineBytes - 1, 'x') + "a";
    const std::string over_limit = std::string(10000, 'y') + "aaaa";
    auto b = buffer_of({"xyz", "a", near_limit, over_limit, "a"});
    const std::string with = "bb";
    SearchRequest req;
    req.text = "a";
    req.replace = &with;
    req.all = true;
    const SearchOutcome out = find_in_buffer(*b, 1, 0, req);
    EXPECT_EQ(lines_of(*b), (std::vector<std::string>{"xyz", "bb", near_limit, over_limit, "bb"}));
    EXPECT_EQ(out.replaced, 2u);
    EXPECT_EQ(out.refused_lines, 2u);
    EXPECT_EQ(out.first_refused, 3u);
    EXPECT_TRUE(b->untouched(3));
    EXPECT_TRUE(b->untouched(4));

    // A replacement that shortens a line still longer than the limit is refused too: the
    // line editor could not hold the result.
    const std::string empty;
    req.replace = &empty;
    const SearchOutcome shorter = find_in_buffer(*b, 1, 0, req);
    EXPECT_EQ(b->text(4), over_limit);
    EXPECT_EQ(shorter.refused_lines, 1u);
    EXPECT_EQ(b->text(3), std::string(kEditableLineBytes - 1, 'x'));  // now it fits
}

TEST(EditSearch, BracketMatch) {
    struct Case {
        std::vector<std::string> lines;
        std::size_t line;
        int column;
        std::optional<TextPosition> match;
    };
    // Matching counts nesting and crosses lines: in "((a)[b])" column 4 is the [ whose partner is
    // at 6. In "漢(字)" the brackets sit at display columns 2 and 5 because each wide character
    // takes two. An unmatched bracket, a non-bracket or a column past the end gives no match.
    const Case cases[] = {
        {{"(a)"}, 1, 2, TextPosition{1, 0}},
        {{"(a)"}, 1, 0, TextPosition{1, 2}},
        {{"((a)[b])"}, 1, 0, TextPosition{1, 7}},
        {{"((a)[b])"}, 1, 4, TextPosition{1, 6}},
        {{"f() {", "  if (x) {", "  }", "}"}, 1, 4, TextPosition{4, 0}},
        {{"f() {", "  if (x) {", "  }", "}"}, 4, 0, TextPosition{1, 4}},
        {{"漢(字)"}, 1, 2, TextPosition{1, 5}},   // columns of wide characters
        {{"a[\"]\"]"}, 1, 1, TextPosition{1, 3}},  // strings are not special
        {{"(a"}, 1, 0, std::nullopt},
        {{"a)"}, 1, 1, std::nullopt},
        {{"abc"}, 1, 1, std::nullopt},             // no bracket under the cursor
        {{"abc"}, 1, 9, std::nullopt},
    };
    for (const Case& c : cases) {
        auto b = buffer_of(c.lines);
        EXPECT_EQ(find_bracket(*b, c.line, c.column), c.match) << c.lines[0] << " at " << c.column;
    }
}

TEST(EditSearch, WordAndNumberAtAColumn) {
    const KeywordTable plain = parse_keywords("", "x.txt");
    // The same "std::string" is one word with the empty table and splits at ":" with this one.
    const KeywordTable with_colon = parse_keywords("F> .c\n:,1\n", "x.c");
    struct Case {
        const char* text;
        int column;
        const KeywordTable* table;
        const char* word;
    };
    const Case cases[] = {
        {"int count = 3;", 5, &plain, "count"},
        {"int count = 3;", 4, &plain, "count"},
        {"int count = 3;", 8, &plain, "count"},
        {"int count = 3;", 9, &plain, ""},        // a blank
        {"f(a,b)", 2, &plain, "a"},
        {"std::string", 0, &plain, "std::string"},
        {"std::string", 0, &with_colon, "std"},    // a one-character keyword separates
        {"漢字 x", 1, &plain, "漢字"},
        {"\t   word", 3, &plain, ""},             // the tab's blanks
        {"\t   word", 4, &plain, "word"},
        {"abc", 10, &plain, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(WordAt(c.text, c.column, *c.table), c.word) << c.text << " " << c.column;

    // Sixty digits overflow a long, so the result is clamped to LONG_MAX like the 26-digit case.
    const std::string ones(60, '1');
    const struct {
        const char* text;
        int column;
        long value;
    } numbers[] = {
        {"line 42 of 100", 0, 42}, {"line 42 of 100", 6, 2},      {"line 42 of 100", 7, 100},
        {"no digits", 0, 0},       {"x007", 0, 7},                {"99999999999999999999999999", 0, LONG_MAX},
        {"漢字 12", 0, 12},         {ones.c_str(), 0, LONG_MAX},
    };
    for (const auto& n : numbers) EXPECT_EQ(NumberAfter(n.text, n.column), n.value) << n.text;
}

TEST(EditSearch, TheFormSetsTheSharedTextAndTheSettings) {
    test::UiScreen ui;
    // The line editor's state is reset before and after, so field contents from other tests do not
    // carry over.
    resetLineEditorForTests();
    shared_search_text() = "old";
    // Typing replaces a field's text; Space flips a switch.
    ui.keys("n e w Tab r Tab Space Tab Space Enter");
    // Enter accepts the form and the call returns true.
    EXPECT_TRUE(search_replace_form(true));
    EXPECT_EQ(shared_search_text(), "new");
    EXPECT_EQ(search_settings().replace_text, "r");
    EXPECT_TRUE(search_settings().all_matches);
    EXPECT_TRUE(search_settings().ignore_case);  // the proposed "case-sensitive" switched off

    // Enter alone accepts the form as proposed, and the case switch is proposed on again, so
    // ignore_case turns false.
    ui.keys("Enter");
    EXPECT_TRUE(search_replace_form(true));
    EXPECT_FALSE(search_settings().ignore_case);

    ui.keys("ESC");
    EXPECT_FALSE(search_replace_form(false));

    shared_search_text().clear();
    ui.keys("Enter");
    EXPECT_FALSE(search_replace_form(false));  // nothing to search for
    resetLineEditorForTests();
}

}  // namespace
}  // namespace vx::editor
