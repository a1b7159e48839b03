// The line painter: which bytes of a line are keywords, comments, search hits or marked,
// and how a line is drawn into a window row from a column on.
#include "editor/line_painter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../ui/ui_test_support.h"
#include "ui/colors.h"
#include "ui/window.h"

namespace vx::editor {
namespace {

// Spans written as "role:text" pieces, normal text as itself.
std::string describe(std::string_view line, const LineColours& c) {
    std::string out;
    for (const PaintSpan& s : c.spans) {
        const std::string text(line.substr(s.begin, s.end - s.begin));
        switch (s.role) {
            case PaintRole::Normal: out += "[" + text + "]"; break;
            case PaintRole::Keyword: out += "{" + std::to_string(s.code) + ":" + text + "}"; break;
            case PaintRole::Comment: out += "<" + text + ">"; break;
            case PaintRole::SearchHit: out += "(" + text + ")"; break;
            case PaintRole::Marked: out += "#" + text + "#"; break;
        }
    }
    return out;
}

constexpr std::string_view kC =
    "F> .c\n"
    "if,1\n"
    "int,3\n"
    "in,2\n"
    "if,5\n"  // a second "if": the first entry wins
    ";,4\n"
    "/*,20\n"
    "*/,22\n"
    "//,21\n"
    "#define,2\n";

TEST(LinePainter, KeywordsAndComments) {
    const KeywordTable t = parse_keywords(kC, "a.c");
    struct Case {
        const char* line;
        bool starts_in_comment;
        const char* spans;
        bool ends_in_comment;
    };
    const Case cases[] = {
        {"if (x)", false, "{1:if}[ (x)]", false},
        {"endif", false, "[endif]", false},                  // not at a word start
        {"iffy if", false, "[iffy ]{1:if}", false},          // a delimiter must follow
        {"/* if */ if(", false, "</* if */>[ ]{1:if}[(]", false},
        {"a;b;", false, "[a]{4:;}[b]{4:;}", false},          // one character: everywhere
        {"x;if", false, "[x]{4:;}{1:if}", false},            // and a delimiter
        {"int in inx", false, "{3:int}[ ]{2:in}[ inx]", false},
        {"  #define X", false, "[  ]{2:#define}[ X]", false},
        {"x = 1; // if int", false, "[x = 1]{4:;}[ ]<// if int>", false},
        {"int /* open if", false, "{3:int}[ ]</* open if>", true},
        {"still if */ if", true, "<still if */>[ ]{1:if}", false},
        {"all comment if", true, "<all comment if>", true},
        {"*/if", true, "<*/>{1:if}", false},                  // a keyword right after the end
        {"x */ y", false, "[x */ y]", false},                // an end without a start
        {"", false, "", false},
        {"", true, "", true},
    };
    for (const Case& c : cases) {
        const LineColours lc = colour_line(c.line, 0, c.starts_in_comment, t, nullptr);
        EXPECT_EQ(describe(c.line, lc), c.spans) << c.line;
        EXPECT_EQ(lc.ends_in_comment, c.ends_in_comment) << c.line;
    }
}

TEST(LinePainter, CaselessKeywordsInBatchFiles) {
    const KeywordTable bat = parse_keywords("F> .bat\necho,1\n", "RUN.BAT");
    EXPECT_EQ(describe("ECHO x", colour_line("ECHO x", 0, false, bat, nullptr)), "{1:ECHO}[ x]");
    EXPECT_EQ(describe("Echo", colour_line("Echo", 0, false, bat, nullptr)), "{1:Echo}");
    const KeywordTable c = parse_keywords("F> .c\necho,1\n", "run.c");
    EXPECT_EQ(describe("ECHO x", colour_line("ECHO x", 0, false, c, nullptr)), "[ECHO x]");
}

// A keyword or comment end that is only part of a character never matches inside one:
// spans always start and end on character boundaries.
TEST(LinePainter, NothingMatchesInsideACharacter) {
    const KeywordTable t = parse_keywords("F> .c\n\xc3,1\n/*,20\n\xa9/,22\n", "a.c");
    const std::string line = "\xc3\xa9 \xc3";
    EXPECT_EQ(describe(line, colour_line(line, 0, false, t, nullptr)), "[\xc3\xa9 ]{1:\xc3}");
    const std::string comment = "/* \xc3\xa9/ x \xa9/ y";
    EXPECT_EQ(describe(comment, colour_line(comment, 0, false, t, nullptr)), "</* \xc3\xa9/ x \xa9/>[ y]");
}

TEST(LinePainter, SearchHitsAndMarkedLines) {
    const KeywordTable t = parse_keywords(kC, "a.c");
    struct Case {
        const char* line;
        const char* search;
        bool ignore_case;
        std::uint8_t flags;
        const char* spans;
    };
    const Case cases[] = {
        {"if abc if", "if", false, 0, "(if)[ abc ](if)"},        // hits win over keywords
        {"xabcabcx", "abc", false, 0, "[x](abcabc)[x]"},
        {"ABC abc", "abc", false, 0, "[ABC ](abc)"},
        {"ABC abc", "abc", true, 0, "(ABC)[ ](abc)"},
        {"Ärger ÄRGER", "ärger", true, 0, "(Ärger)[ ](ÄRGER)"},  // every UTF-8 letter folds
        {"/* int x */", "int", false, 0, "</* >(int)< x */>"},
        {"aaa", "aa", false, 0, "(aa)[a]"},                      // hits do not overlap
        {"\xc3\xa9\xa9", "\xa9", false, 0, "[\xc3\xa9](\xa9)"},   // never half of é
        {"if x", "", false, 0, "{1:if}[ x]"},
        {"if x", "x", false, kPaintMarked, "#if x#"},            // marked wins over all
    };
    for (const Case& c : cases) {
        const TextMatcher m(c.search, c.ignore_case);
        EXPECT_EQ(describe(c.line, colour_line(c.line, c.flags, false, t, &m)), c.spans) << c.line;
    }
}

TEST(LinePainter, AttributesOfTheRoles) {
    loadColourDefaults(0);
    const std::uint8_t text = 0x17;
    const int codes[] = {0, 1, 2, 3, 4, 5, 6, 200};
    const std::uint8_t fg[] = {0x0D, 0x0B, 0x0A, 0x0E, 0x0F, 0x0C, 0x0E, 0x0E};
    for (std::size_t i = 0; i < std::size(codes); ++i)
        EXPECT_EQ(span_attribute({0, 1, PaintRole::Keyword, codes[i]}, text), 0x10 | fg[i]) << codes[i];
    EXPECT_EQ(span_attribute({0, 1, PaintRole::Comment, 0}, text), text);
    EXPECT_EQ(span_attribute({0, 1, PaintRole::Normal, 0}, text), text);
    EXPECT_EQ(span_attribute({0, 1, PaintRole::SearchHit, 0}, text), colour(ColorRole::Pulldown));
    EXPECT_EQ(span_attribute({0, 1, PaintRole::Marked, 0}, text), colour(ColorRole::FileCursor));
}

class PaintRow : public ::testing::Test {
protected:
    test::UiScreen ui{20, 5};
    WindowSlot slot;
    KeywordTable table = parse_keywords(kC, "a.c");
    static constexpr std::uint8_t kText = 0x17;

    void SetUp() override { ASSERT_EQ(openWindow(slot, 1, 1, 10, 3, kText, kText, 0), 0); }

    // Paints into row 1 and gives back the window's first row as shown.
    std::string paint(std::string_view line, int left, const TextMatcher* search = nullptr) {
        PaintStyle style;
        style.text_colour = kText;
        style.keywords = &table;
        style.search = search;
        PaintLine(line, 0, false, left, 1, style);
        return ui.text(0, 0, 10);
    }
};

TEST_F(PaintRow, ClipsAtBothEdgesWithoutSplittingWideCharacters) {
    using namespace std::literals;
    struct Case {
        std::string_view line;
        int left;
        const char* shown;
    };
    const Case cases[] = {
        {"abc", 0, "abc       "},
        {"0123456789ABCDEF", 0, "0123456789"},
        {"0123456789ABCDEF", 6, "6789ABCDEF"},
        {"0123456789ABCDEF", 16, "          "},
        {"0123456789ABCDEF", 40, "          "},
        {"a漢字b", 2, " 字b      "},       // the right half of 漢 is a blank
        {"a漢字b", 3, "字b       "},
        {"012345678漢x", 0, "012345678 "},   // 漢 would straddle the right edge
        {"x\0y\0z"sv, 0, "x y z     "},          // NUL bytes do not end the line
    };
    for (const Case& c : cases) EXPECT_EQ(paint(c.line, c.left), c.shown) << c.line << " from " << c.left;
}

TEST_F(PaintRow, EachCellGetsItsSpansAttribute) {
    const TextMatcher m("x", false);
    paint("if x // y", 0, &m);
    const std::uint8_t expect[10] = {0x1B, 0x1B, kText, colour(ColorRole::Pulldown), kText,
                                     kText, kText, kText, kText, kText};
    for (int x = 0; x < 10; ++x) EXPECT_EQ(ui.attr(x, 0), expect[x]) << "cell " << x;
    // Scrolled: the keyword's right half still in its colour.
    paint("if x", 1);
    EXPECT_EQ(ui.text(0, 0, 4), "f x ");
    EXPECT_EQ(ui.attr(0, 0), 0x1B);
    EXPECT_EQ(ui.attr(1, 0), kText);
}

TEST_F(PaintRow, TabsFollowTheDisplaySetting) {
    setShowTabs(false);
    EXPECT_EQ(paint("\t   x", 0), "    x     ");
    setShowTabs(true);
    const std::string shown = paint("\t   x", 0);
    EXPECT_NE(shown.substr(0, shown.find(' ')), "");  // a glyph in the tab's cell
    EXPECT_EQ(ui.text(1, 0, 4), "   x");
}

}  // namespace
}  // namespace vx::editor
