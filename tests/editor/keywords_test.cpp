// The keyword file reader: which section serves a file, the keyword lines, the delimiter
// set, the per-file switches, the built-in text and the comment state of lines.
#include "editor/keywords.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "config/app_dirs.h"
#include "config/sibling_files.h"
#include "editor/edit_buffer.h"
#include "test_support.h"

namespace vx::editor {
namespace {

std::vector<std::string> texts(const KeywordTable& t) {
    std::vector<std::string> out;
    for (const Keyword& k : t.entries) out.push_back(k.text);
    return out;
}

// Sections are told apart by their one keyword.
constexpr std::string_view kSections =
    "F> .sh .bash\n"
    "shell,1\n"
    "F> .c .h .cpp\n"
    "c-lang,1\n"
    "F>.PY.PYW\n"
    "python,1\n"
    "F> Makefile GNUmakefile .mk\n"
    "make,1\n"
    "F> CMakeLists.txt\n"
    "cmake,1\n";

TEST(KeywordFile, TheSectionIsChosenByExtensionOrWholeName) {
    struct Case {
        const char* file;
        const char* keyword;  // "" : no section serves it
    };
    const Case cases[] = {
        {"main.c", "c-lang"},
        {"/src/dir.x/MAIN.CPP", "c-lang"},
        {"x.h", "c-lang"},         // "h" occurs in ".sh", but only whole names count
        {"x.s", ""},               // and "s" in ".sh" does not serve ".s"
        {"run.sh", "shell"},
        {"tool.py", "python"},     // the ".PY.PYW" list form, ignoring case
        {"tool.pyw", "python"},
        {"Makefile", "make"},      // a name without a dot by its whole name
        {"/tmp/build/GNUmakefile", "make"},
        {"rules.mk", "make"},
        {"CMakeLists.txt", "cmake"},
        {"README", ""},
        {"notes.txt", ""},
        {"archive.tar.gz", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        const KeywordTable t = parse_keywords(kSections, c.file);
        const std::vector<std::string> expected =
            *c.keyword ? std::vector<std::string>{c.keyword} : std::vector<std::string>{};
        EXPECT_EQ(texts(t), expected) << c.file;
    }
}

TEST(KeywordFile, KeywordLinesAndTheirCodes) {
    struct Case {
        const char* line;
        const char* keyword;  // nullptr: the line is skipped
        int code;
    };
    const Case cases[] = {
        {"if,1", "if", 1},
        {"   while , 3", "while", 3},
        {"\tfor,\t 12", "for", 12},
        {",,4", ",", 4},             // a comma in the first column starts the keyword
        {",x,5", ",x", 5},
        {";,4", ";", 4},
        {"/*,20", "/*", 20},
        {"return", nullptr, 0},      // no comma
        {"return value", nullptr, 0},
        {"else,", "else", 0},        // no number: code 0
        {"big,99999999999", "big", 100000},
        {"a>b,2", "a>b", 2},         // ">" after a character other than F
        {"    ", nullptr, 0},
    };
    for (const Case& c : cases) {
        const std::string file = std::string("F> .c\n") + c.line + "\n";
        const KeywordTable t = parse_keywords(file, "a.c");
        if (!c.keyword) {
            EXPECT_TRUE(t.entries.empty()) << c.line;
            continue;
        }
        ASSERT_EQ(t.entries.size(), 1u) << c.line;
        EXPECT_EQ(t.entries[0].text, c.keyword) << c.line;
        EXPECT_EQ(t.entries[0].code, c.code) << c.line;
    }
}

TEST(KeywordFile, TheSectionEndsAtTheNextSectionLineWhereverItsMarkStands) {
    const std::string file =
        "skipped,1\n"
        "F> .c\n"
        "\r\n"
        "first,1\r\n"
        "  F> .h\n"  // the first ">" follows an "F": the end
        "after,1\n";
    EXPECT_EQ(texts(parse_keywords(file, "a.c")), (std::vector<std::string>{"first"}));
    // A second section for the same extension is never read.
    EXPECT_EQ(texts(parse_keywords("F> .c\none,1\nF> .c\ntwo,1\n", "a.c")), (std::vector<std::string>{"one"}));
    // Lines before any section are not keywords.
    EXPECT_TRUE(parse_keywords("if,1\n", "a.c").entries.empty());
}

TEST(KeywordFile, SingleCharacterKeywordsJoinTheDelimiters) {
    const KeywordTable t = parse_keywords("F> .c\n;,4\n:,3\n:,2\n->,1\nab,1\n", "a.c");
    EXPECT_EQ(t.delimiters, std::string(kDefaultDelimiters) + ":");  // ";" is there already, ":" once
    EXPECT_TRUE(t.is_delimiter(':'));
    EXPECT_TRUE(t.is_delimiter('\t'));
    EXPECT_FALSE(t.is_delimiter('-'));
    EXPECT_FALSE(t.is_delimiter('a'));

    // The set never grows past 150 characters.
    std::string many = "F> .c\n";
    for (int c = 0x21; c < 0x7f; ++c) many += std::string(1, static_cast<char>(c)) + ",1\n";
    for (int c = 0xa0; c < 0x100; ++c) many += std::string(1, static_cast<char>(c)) + ",1\n";
    EXPECT_EQ(parse_keywords(many, "a.c").delimiters.size(), kMaxDelimiters);
}

TEST(KeywordFile, AtMostAThousandKeywords) {
    std::string file = "F> .c\n";
    for (int i = 0; i < 1005; ++i) file += "k" + std::to_string(i) + ",1\n";
    file += std::string(300, 'x') + ",1\n";  // too long a keyword is skipped, not counted
    const KeywordTable t = parse_keywords(file, "a.c");
    ASSERT_EQ(t.entries.size(), kMaxKeywords);
    EXPECT_EQ(t.entries.back().text, "k999");
    EXPECT_EQ(t.dropped, 5u);
}

TEST(KeywordFile, CommentTextsAndPerFileSwitches) {
    const std::string c_file = "F> .c .h .cpp .hpp .cc .cxx .hxx .py .bat .cmd .sys .sh\n/*,20\n//,21\n*/,22\n(*,20\necho,1\n";
    struct Case {
        const char* file;
        bool tracking;
        bool ignore_case;
    };
    const Case cases[] = {
        {"a.c", true, false},    {"A.H", true, false},    {"x.Cpp", true, false}, {"x.hpp", true, false},
        {"x.cc", true, false},   {"x.CXX", true, false},  {"x.hxx", true, false}, {"x.py", false, false},
        {"x.sh", false, false},  {"RUN.BAT", false, true}, {"x.cmd", false, true}, {"CONFIG.SYS", false, true},
    };
    for (const Case& c : cases) {
        const KeywordTable t = parse_keywords(c_file, c.file);
        EXPECT_EQ(t.comment_tracking, c.tracking) << c.file;
        EXPECT_EQ(t.ignore_case, c.ignore_case) << c.file;
        EXPECT_EQ(t.comment_start, "(*") << c.file;  // the last code 20 wins
        EXPECT_EQ(t.line_comment, "//");
        EXPECT_EQ(t.comment_end, "*/");
    }
    // Without a comment end there is nothing to follow across lines.
    EXPECT_FALSE(parse_keywords("F> .c\n/*,20\n", "a.c").comment_tracking);
}

TEST(KeywordFile, TheBuiltInTextServesTheCommonSources) {
    struct Case {
        const char* file;
        const char* keyword;
        const char* line_comment;
        bool tracking;
    };
    const Case cases[] = {
        {"main.c", "while", "//", true},     {"view.CPP", "namespace", "//", true},
        {"x.hh", "class", "//", true},       {"install.sh", "esac", "#", false},
        {".bashrc", "export", "#", false},   {"tool.py", "def", "#", false},
        {"Makefile", "ifeq", "#", false},    {"sub/makefile", "endif", "#", false},
        {"GNUmakefile", "define", "#", false}, {"rules.mk", "include", "#", false},
    };
    for (const Case& c : cases) {
        const KeywordTable t = parse_keywords(builtin_keyword_text(), c.file);
        const std::vector<std::string> all = texts(t);
        EXPECT_NE(std::find(all.begin(), all.end(), c.keyword), all.end()) << c.file;
        EXPECT_EQ(t.line_comment, c.line_comment) << c.file;
        EXPECT_EQ(t.comment_tracking, c.tracking) << c.file;
    }
    EXPECT_TRUE(parse_keywords(builtin_keyword_text(), "notes.txt").entries.empty());
}

// The program's table comes from vormix.col in the configuration directory, from the
// built-in text while that file is missing, and is empty when the file cannot be read.
TEST(KeywordFile, LoadKeywordsReadsTheProgramsFile) {
    test::TempDir dir;
    const char* old = getenv("VORMIX");
    const std::string saved = old ? old : "";
    setenv("VORMIX", dir.path().c_str(), 1);
    const std::string col = siblingFileName(find_app_dirs(), SiblingFile::KeywordColours);
    EXPECT_EQ(col, dir / "vormix.col");

    LoadKeywords("a.c");
    EXPECT_EQ(keywords().line_comment, "//");  // built in
    EXPECT_TRUE(keywords().comment_tracking);

    dir.write("vormix.col", "F> .c\nmine,2\n");
    LoadKeywords("a.c");
    EXPECT_EQ(texts(keywords()), (std::vector<std::string>{"mine"}));

    FreeKeywords();
    EXPECT_TRUE(keywords().entries.empty());
    EXPECT_EQ(keywords().delimiters, kDefaultDelimiters);

    // Opened for editing, an existing file stays as it is; a missing one gets the
    // built-in text.
    EXPECT_EQ(keyword_file_for_editing(), col);
    EXPECT_EQ(test::read_file(col), "F> .c\nmine,2\n");
    ::unlink(col.c_str());
    EXPECT_EQ(keyword_file_for_editing(), col);
    EXPECT_EQ(test::read_file(col), builtin_keyword_text());

    ::unlink(col.c_str());
    ASSERT_EQ(::mkdir(col.c_str(), 0755), 0);  // there, but no file to read
    LoadKeywords("a.c");
    EXPECT_TRUE(keywords().entries.empty());
    ::rmdir(col.c_str());

    if (old) setenv("VORMIX", saved.c_str(), 1);
    else unsetenv("VORMIX");
}

TEST(CommentState, FlagsAndTheStateAboveALine) {
    const KeywordTable t = parse_keywords(builtin_keyword_text(), "a.c");
    struct Case {
        std::vector<std::string> above;  // lines 1 … n-1; the question is about line n
        bool inside;
    };
    const Case cases[] = {
        {{"int a; /* open"}, true},
        {{"/* open", "  still", "", "   "}, true},          // plain and empty lines are passed over
        {{"/* open", " * more */"}, false},                 // closed on a later line
        {{"/* a */ b /* c"}, true},                         // a start after the last end
        {{"/* a */ b"}, false},
        {{"x = 1; // no /* block"}, false},                 // inside a line comment
        {{"/* block // not a line comment"}, true},
        {{"/* open", "*/ code", "plain"}, false},
        {{}, false},                                        // the first line
        {{"/* open", "x */ y /* again", "z"}, true},
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines = {"header"};
        lines.insert(lines.end(), c.above.begin(), c.above.end());
        lines.push_back("the line");
        std::vector<std::uint8_t> flags;
        for (const std::string& l : lines) flags.push_back(comment_flags(l, t));
        flags[0] = 0;
        const bool inside = comment_state_above(
            lines.size() - 1, [&](std::size_t n) { return std::string_view(lines[n]); },
            [&](std::size_t n) { return flags[n]; }, t);
        EXPECT_EQ(inside, c.inside) << (c.above.empty() ? "" : c.above.back());
    }
    EXPECT_EQ(comment_flags("/* x */", t), 0xC0);
    EXPECT_EQ(comment_flags("x */", t), 0x40);
    EXPECT_EQ(comment_flags("plain", t), 0);
    // Without tracking (a Python file) no line carries a flag and no line is inside.
    const KeywordTable py = parse_keywords(builtin_keyword_text(), "a.py");
    EXPECT_EQ(comment_flags("/* x", py), 0);
}

// Over a buffer, with the program's table: the buffer's own "/*" flags, other comment
// texts read from the lines, and a line whose flags change when it is edited.
TEST(CommentState, OverABuffer) {
    EditBuffer b;
    b.load_bytes("int a;\n/* open\nplain\n(* other\nlast\n");
    LoadKeywordsFrom(builtin_keyword_text(), "a.c");
    EXPECT_FALSE(CommentStateAbove(b, 2));
    EXPECT_TRUE(CommentStateAbove(b, 3));
    EXPECT_TRUE(CommentStateAbove(b, 5));
    b.replace(2, "/* closed */");
    UpdateCommentFlags(b, 2);
    EXPECT_EQ(b.flags(2) & 0xC0, 0xC0);
    EXPECT_FALSE(CommentStateAbove(b, 3));

    LoadKeywordsFrom("F> .c\n(*,20\n*),22\n", "a.c");
    EXPECT_FALSE(CommentStateAbove(b, 4));
    EXPECT_TRUE(CommentStateAbove(b, 5));  // "(*" on line 4, though the buffer flags only "/*"

    LoadKeywordsFrom(builtin_keyword_text(), "a.py");  // no block comments to follow
    EXPECT_FALSE(CommentStateAbove(b, 5));
}

}  // namespace
}  // namespace vx::editor
