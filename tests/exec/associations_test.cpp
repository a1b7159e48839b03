// Quick start's associations: the file's lines, the matching rules against the desktop's
// answer, the association file on disk (and the built-in text while it is missing), and
// the desktop's answer through a stand-in xdg-mime on PATH.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "exec/associations.h"
#include "test_support.h"

namespace vx::exec {
namespace {

const std::string kPrefix(kQuickStartPrefix);

TEST(Associations, LinesParse) {
    struct Case {
        const char* line;
        bool association;
        const char* mask;
        const char* command;
    };
    const Case cases[] = {
        {"txt notepad", true, "txt", "notepad"},
        {"TXT\t\tvi  -R  ", true, "txt", "vi  -R"},  // mask in lower case, command trimmed
        {"  pdf   zathura --fork", true, "pdf", "zathura --fork"},
        {"doc", true, "doc", " "},  // a mask alone: the command is one blank
        {"doc   \t ", true, "doc", " "},
        {"c|h|cpp [VXEDIT]", true, "c|h|cpp", "[VXEDIT]"},
        {"# txt notepad", false, "", ""},
        {"   \t# indented comment", false, "", ""},
        {"", false, "", ""},
        {" \t \r", false, "", ""},
    };
    for (const Case& c : cases) {
        const auto a = parse_association_line(c.line);
        ASSERT_EQ(a.has_value(), c.association) << c.line;
        if (!a) continue;
        EXPECT_EQ(a->mask, c.mask) << c.line;
        EXPECT_EQ(a->command, c.command) << c.line;
    }
}

TEST(Associations, ExtensionIsTheTextAfterTheLastDotOfTheName) {
    struct Case {
        const char* name;
        const char* ext;
    };
    const Case cases[] = {
        {"README.TXT", "TXT"},       {"a.tar.gz", "gz"},           {"Makefile", ""},
        {"trailing.", ""},           {"/home/u/x.d/Makefile", ""},  // a dot in a directory does not count
        {"/home/u/x.d/b.c", "c"},    {"dir/.bashrc", "bashrc"},
    };
    for (const Case& c : cases) EXPECT_EQ(file_extension(c.name), c.ext) << c.name;
}

// The rules of the look-up, over one set of lines, with and without a desktop
// association.
TEST(Associations, MatchingRules) {
    const std::vector<AssociationLine> with_catch_all = parse_associations(
        "# quick start\n"
        "txt notepad\n"
        "t*  first-t\n"  // never reached for txt: the first matching line wins
        "C|H  vi\n"
        "*   catch-all\n");
    const std::vector<AssociationLine> without_catch_all = parse_associations("txt notepad\n[pd]df reader\n");
    struct Case {
        const std::vector<AssociationLine>* lines;
        const char* file;
        bool desktop;
        int result;
        std::string command;
    };
    const Case cases[] = {
        {&with_catch_all, "README.TXT", false, 1, "notepad"},
        {&with_catch_all, "README.TXT", true, 1, "notepad"},  // a named extension beats the desktop
        {&with_catch_all, "notes.tex", false, 1, "first-t"},
        {&with_catch_all, "main.c", true, 1, "vi"},
        {&with_catch_all, "letter.doc", true, 1, kPrefix},  // the catch-all gives way to the desktop
        {&with_catch_all, "letter.doc", false, 1, "catch-all"},
        {&with_catch_all, "Makefile", false, 1, "catch-all"},  // "*" matches no extension
        {&without_catch_all, "Makefile", false, 0, kPrefix},   // "txt" does not
        {&without_catch_all, "Makefile", true, 2, kPrefix},
        {&without_catch_all, "a.pdf", true, 1, "reader"},
        {&without_catch_all, "a.ddf", false, 1, "reader"},
        {&without_catch_all, "a.odt", true, 2, kPrefix},
        {&without_catch_all, "a.odt", false, 0, kPrefix},
    };
    for (const Case& c : cases) {
        int asked = 0;
        const AssociationLookup r = match_associations(*c.lines, c.file, [&](const std::string& path) {
            ++asked;
            EXPECT_EQ(path, c.file);
            return c.desktop;
        });
        EXPECT_EQ(r.result, c.result) << c.file << " desktop " << c.desktop;
        EXPECT_EQ(r.command, c.command) << c.file << " desktop " << c.desktop;
        EXPECT_LE(asked, 1) << c.file;
    }
}

// Asking xdg-mime costs two programs: it is asked only where its answer decides.
TEST(Associations, DesktopIsAskedOnlyWhenItMatters) {
    const auto lines = parse_associations("txt notepad\n* catch-all\n");
    int asked = 0;
    const DesktopQuery count = [&](const std::string&) {
        ++asked;
        return false;
    };
    match_associations(lines, "a.txt", count);
    EXPECT_EQ(asked, 0);
    match_associations(lines, "a.doc", count);
    EXPECT_EQ(asked, 1);
}

TEST(Associations, FileLimitsAndLineEnds) {
    std::string text;
    text += "a " + std::string(300, 'x') + "\n";  // 302 characters: left out whole
    text += "b " + std::string(297, 'y') + "\r\n";  // 299 characters: read
    text += "c\tcee\r";  // a lone CR ends a line too
    for (int i = 0; i < 296; ++i) text += "# filler\n";  // line 299 is the last read
    text += "d dee\n";
    const auto lines = parse_associations(text);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].mask, "b");
    EXPECT_EQ(lines[0].command, std::string(297, 'y'));
    EXPECT_EQ(lines[1].command, "cee");
    // No line end after the last line, and a line holding a NUL byte is not taken.
    const auto tail = parse_associations(std::string("x ex\ny w\0hy\nz zed", 17));
    ASSERT_EQ(tail.size(), 2u);
    EXPECT_EQ(tail[0].command, "ex");
    EXPECT_EQ(tail[1].command, "zed");
}

class AssociationFile : public ::testing::Test {
protected:
    void SetUp() override {
        set_desktop_query([](const std::string& p) { return file_extension(p) == "odt"; });
    }
    test::TempDir dir;
};

TEST_F(AssociationFile, MissingFileReadsTheBuiltInText) {
    set_association_file(dir / "vormix.pre");
    std::string command;
    EXPECT_EQ(findAssociation(dir / "a.odt", command), 1);  // the built-in catch-all gives way
    EXPECT_EQ(command, kPrefix);
    EXPECT_EQ(findAssociation(dir / "a.unknown", command), 1);
    EXPECT_EQ(command, "xdg-open");
    // Reading it writes nothing.
    EXPECT_NE(::access((dir / "vormix.pre").c_str(), F_OK), 0);
}

TEST_F(AssociationFile, TheUsersFileDecides) {
    set_association_file(dir.write("vormix.pre", "# mine\ntxt  less\n"));
    const AssociationLookup txt = find_association("/x/README.TXT");
    EXPECT_EQ(txt.result, 1);
    EXPECT_EQ(txt.command, "less");
    EXPECT_EQ(txt.file, dir / "vormix.pre");
    EXPECT_EQ(find_association("/x/a.odt").result, 2);
    EXPECT_EQ(find_association("/x/a.png").result, 0);
}

TEST_F(AssociationFile, AnUnreadableFileIsReportedNotReplaced) {
    ASSERT_EQ(::mkdir((dir / "vormix.pre").c_str(), 0700), 0);
    set_association_file(dir / "vormix.pre");
    const AssociationLookup r = find_association("a.txt");
    EXPECT_EQ(r.result, -1);
    EXPECT_EQ(r.error, EISDIR);
    EXPECT_EQ(r.command, kPrefix);
    EXPECT_EQ(r.file, dir / "vormix.pre");

    const std::string locked = dir.write("locked.pre", "txt less\n");
    ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    set_association_file(locked);
    EXPECT_TRUE(test::run_unprivileged([] {
        const AssociationLookup r = find_association("a.txt");
        return r.result == -1 && r.error == EACCES && r.command == "xdg-open ";
    }));
}

// A stand-in xdg-mime on PATH: it writes each call's arguments to a log, one per line,
// and answers like the real one for two MIME types.
class FakeXdgMime : public ::testing::Test {
protected:
    void SetUp() override {
        const char* old = std::getenv("PATH");
        old_path_ = old ? old : "";
        ::setenv("PATH", (dir.path() + "/bin:" + old_path_).c_str(), 1);
    }
    void TearDown() override { ::setenv("PATH", old_path_.c_str(), 1); }
    void install(const std::string& body) {
        const std::string path = dir.write("bin/xdg-mime", "#!/bin/sh\n" + body);
        ASSERT_EQ(::chmod(path.c_str(), 0755), 0);
    }
    void install_answering() {
        install("for a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + log() +
                "'; done\n"
                "case \"$1 $2\" in\n"
                "  'query filetype')\n"
                "    case \"$3\" in *.pdf) echo 'application/pdf' ;; *) echo 'text/plain; charset=utf-8' ;; esac ;;\n"
                "  'query default')\n"
                "    [ \"$3\" = application/pdf ] && echo 'org.pwmt.zathura.desktop' ;;\n"
                "esac\n"
                "exit 0\n");
    }
    std::string log() const { return dir / "calls.log"; }
    test::TempDir dir;
    std::string old_path_;
};

TEST_F(FakeXdgMime, AnswersByTheMimeType) {
    install_answering();
    EXPECT_TRUE(desktop_association(dir / "paper.pdf"));
    EXPECT_FALSE(desktop_association(dir / "notes.txt"));
    EXPECT_EQ(test::read_file(log()),
              "query\nfiletype\n" + dir / "paper.pdf" + "\nquery\ndefault\napplication/pdf\n"
              "query\nfiletype\n" + dir / "notes.txt" + "\nquery\ndefault\ntext/plain\n");
}

// The name reaches xdg-mime as one argument, byte for byte, never through a shell, and
// a relative name (one that looks like an option too) goes as an absolute path.
TEST_F(FakeXdgMime, NamesArriveExactly) {
    install("[ \"$2\" = filetype ] && printf '%s' \"$3\" > '" + log() + "'\necho text/plain\n");
    const std::vector<std::string> names = {"$(touch PWNED).pdf", "`touch PWNED`", "a;b", "it's", "x\"y",
                                            "-rf", "a b", "new\nline", "\xff\xfe.pdf"};
    char cwd[4096];
    ASSERT_TRUE(::getcwd(cwd, sizeof cwd));
    ASSERT_EQ(::chdir(dir.path().c_str()), 0);
    for (const std::string& name : names) {
        ::unlink(log().c_str());
        desktop_association(name);
        EXPECT_EQ(test::read_file(log()), dir.path() + "/" + name) << name;
    }
    ASSERT_EQ(::chdir(cwd), 0);
    EXPECT_NE(::access((dir / "PWNED").c_str(), F_OK), 0);
}

TEST_F(FakeXdgMime, FailuresAndHangsAreNo) {
    struct Case {
        const char* body;
    };
    const Case cases[] = {
        {"exit 3\n"},                                           // fails
        {"echo 'not a type'\n"},                                // no MIME type
        {"case \"$2\" in filetype) echo text/x-c ;; *) echo app.desktop; exit 1 ;; esac\n"},
        {"case \"$2\" in filetype) echo text/x-c ;; *) echo '   ' ;; esac\n"},  // blank answer
        {"exec sleep 30\n"},                                    // hangs: stopped at the limit
        {"sleep 30 &\nexec sleep 30\n"},                        // with a child of its own
    };
    for (const Case& c : cases) {
        install(c.body);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(desktop_association(dir / "a.c", std::chrono::milliseconds(300))) << c.body;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3)) << c.body;
    }
}

TEST_F(FakeXdgMime, NoXdgMimeIsNo) {
    ::setenv("PATH", (dir / "bin").c_str(), 1);  // an empty directory
    EXPECT_FALSE(desktop_association(dir / "paper.pdf"));
    EXPECT_FALSE(run_for_output({"xdg-mime", "query", "filetype", "x"}, std::chrono::milliseconds(100)));
}

// The whole look-up with the real desktop query in force.
TEST_F(FakeXdgMime, FindAssociationAsksXdgMime) {
    install_answering();
    reset_associations();
    set_association_file(dir.write("vormix.pre", "txt less\n* catch-all\n"));
    std::string command;
    EXPECT_EQ(findAssociation(dir / "paper.pdf", command), 1);
    EXPECT_EQ(command, kPrefix);
    EXPECT_EQ(findAssociation(dir / "image.png", command), 1);
    EXPECT_EQ(command, "catch-all");
}

TEST(RunForOutput, KeepsAtMostTheLimitAndNeedsExitZero) {
    const auto out = run_for_output({"sh", "-c", "printf 0123456789"}, std::chrono::seconds(5), 4);
    ASSERT_TRUE(out);
    EXPECT_EQ(*out, "0123");
    EXPECT_FALSE(run_for_output({"sh", "-c", "echo x; exit 1"}, std::chrono::seconds(5)));
    // Standard input is /dev/null: a program that reads it ends at once.
    const auto cat = run_for_output({"cat"}, std::chrono::seconds(5));
    ASSERT_TRUE(cat);
    EXPECT_EQ(*cat, "");
}

}  // namespace
}  // namespace vx::exec
