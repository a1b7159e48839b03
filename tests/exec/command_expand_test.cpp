// Expanding command templates: every placeholder with names that need quoting, the
// quoting context the template gives a placeholder, the appended name, the room limits
// and the typed parameter.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exec/child_process.h"
#include "exec/command_expand.h"
#include "exec/run_commands.h"
#include "exec/shell_quote.h"
#include "../ui/ui_test_support.h"

namespace vx::exec {
namespace {

// One row of the placeholder table: a template, the names it may draw on, whether the name is
// appended, and the command the expansion must produce.
struct ExpandCase {
    const char* what;
    std::string command;
    std::string name;
    std::string first_dir, second_dir;
    // Asks for the name to be added after the template; the "vi %" case shows that a template
    // which already holds a placeholder gets nothing added.
    bool append;
    std::string expected;
};

// Each case gets the full command buffer and a null parameter callback, so no template here may
// ask for a typed parameter.
TEST(CommandExpand, PlaceholdersInLinuxQuoting) {
    const std::vector<ExpandCase> cases{
        {"%% drops the extension, %1 is the left list", "copy %% %1", "REPORT.TXT", "/data", "", false,
         "copy REPORT /data"},
        {"the appended name is quoted when it holds a blank", "edit", "MY FILE.TXT", "", "", true,
         "edit 'MY FILE.TXT'"},
        {"a harmless name is appended as it is", "vi", "a-b_c+d.txt", "", "", true, "vi a-b_c+d.txt"},
        {"%2 without a second list is the name", "cp % %2", "a.txt", "/l", "", false, "cp a.txt a.txt"},
        {"%1 and %2 with blanks in the directories", "diff %1 %2", "x", "/tmp/a b", "/tmp/c&d", false,
         "diff '/tmp/a b' '/tmp/c&d'"},
        {"% with another character keeps the character", "echo %x", "n", "", "", false, "echo nx"},
        {"a trailing % is the whole name", "less %", "a;b", "", "", false, "less 'a;b'"},
        {"%% on a name without extension", "make %%", "Makefile", "", "", false, "make Makefile"},
        {"%% on a hidden file keeps the whole name", "cat %%", ".profile", "", "", false, "cat .profile"},
        {"%% cuts at the last dot only", "tar xf %%", "a.tar.gz", "", "", false, "tar xf a.tar"},
        {"an embedded single quote", "rm %", "it's", "", "", false, "rm 'it'\\''s'"},
        {"command substitution stays text", "cat %", "$(touch PWNED)", "", "", false,
         "cat '$(touch PWNED)'"},
        {"inside double quotes the name is escaped for them", "echo \"<%>\"", "x\"y$z`w\\v", "", "", false,
         "echo \"<x\\\"y\\$z\\`w\\\\v>\""},
        {"inside single quotes only the quote is written out", "echo '<%>'", "it's", "", "", false,
         "echo '<it'\\''s>'"},
        {"an escaped quote opens no quoted text", "echo \\\"%", "a b", "", "", false, "echo \\\"'a b'"},
        {"after a closed double quote the name is plain again", "echo \"x\" %", "a b", "", "", false,
         "echo \"x\" 'a b'"},
        {"a placeholder command gets no name appended", "vi %", "a b", "", "", true, "vi 'a b'"},
        {"an empty name appended is an empty word", "ls", "", "", "", true, "ls ''"},
        {"a newline in the name stays in the quotes", "cat %", "a\nb", "", "", false, "cat 'a\nb'"},
        {"invalid UTF-8 goes through as bytes", "cat %", "a\xff\xfe", "", "", false, "cat 'a\xff\xfe'"},
        {"a leading dash is a harmless name", "ls %", "-rf", "", "", false, "ls -rf"},
        {"the appended name takes the quoting the template leaves open", "echo \"x", "a$b", "", "", true,
         "echo \"x a\\$b"},
    };
    for (const ExpandCase& c : cases) {
        // Built in the order name, first list, second list. An empty second list makes %2 fall
        // back to the name: "cp % %2" with "a.txt" and no second list gives "cp a.txt a.txt".
        const ExpandNames names{c.name, c.first_dir, c.second_dir};
        const Expansion e = expand_command_text(c.command, names, c.append, kCommandBufferSize, nullptr);
        // Every case here is meant to fit, so a None error also shows that the expected text was
        // not cut short.
        EXPECT_EQ(e.error, ExpandError::None) << c.what;
        EXPECT_EQ(e.command, c.expected) << c.what;
    }
}

// The field size is the room the expansion may fill, and error names the step that ran out of it.
struct LimitCase {
    const char* what;
    std::string command;
    std::string name;
    std::size_t size;
    bool append;
    ExpandError error;
};

// Room counts one byte more than the text. "x %" with "abcde" gives "x abcde", 7 bytes, which fits
// in 8. "abcdef" makes 8 bytes and fails with Percent3.
TEST(CommandExpand, RoomLimitsNameTheirError) {
    const std::vector<LimitCase> cases{
        {"%% with an extension", "x %%", "abcdef.txt", 8, false, ExpandError::Percent1},
        {"%1 without a directory, name without extension", "x %1", "abcdefgh", 8, false, ExpandError::Percent2},
        {"another placeholder", "x %s", "abcdefgh", 8, false, ExpandError::Percent3},
        {"the appended name", "xyz", "abcdefgh", 8, true, ExpandError::Long1},
        {"exactly the room less one fits", "x %", "abcde", 8, false, ExpandError::None},
        {"the room itself does not", "x %", "abcdef", 8, false, ExpandError::Percent3},
    };
    for (const LimitCase& c : cases) {
        const Expansion e = expand_command_text(c.command, {c.name, "", ""}, c.append, c.size, nullptr);
        EXPECT_EQ(e.error, c.error) << c.what;
        // A failed expansion must hand back an empty command, and each error must have a message
        // to show.
        if (c.error != ExpandError::None) {
            EXPECT_TRUE(e.command.empty()) << c.what << ": a cut command must never run";
            EXPECT_FALSE(expand_error_text(c.error).empty()) << c.what;
        }
    }
}

TEST(CommandExpand, TypedParameterGoesInAsTypedAndIsAskedOnce) {
    int asked = 0;
    // Counts its calls and answers with text holding quotes and a blank, which must go into the
    // command exactly as typed, with no shell quoting.
    const ParameterAsk typed = [&](KeyCode&) -> std::optional<std::string> {
        ++asked;
        return std::string("-i \"foo bar\"");
    };
    // Both "[ ]" take the same answer, asked for only once, while % still gets shell quoting ('a
    // b').
    Expansion e = expand_command_text("grep [ ] % && echo [ ]", {"a b", "", ""}, false, kCommandBufferSize, typed);
    EXPECT_EQ(e.error, ExpandError::None);
    EXPECT_EQ(e.command, "grep -i \"foo bar\" 'a b' && echo -i \"foo bar\"");
    EXPECT_EQ(asked, 1);

    // A "[ ]" inside a file name is part of the name, never a request.
    asked = 0;
    // The name's own "[ ]" must neither call the callback nor be replaced; the name is only
    // quoted.
    e = expand_command_text("cat %", {"x[ ]y", "", ""}, false, kCommandBufferSize, typed);
    EXPECT_EQ(e.command, "cat 'x[ ]y'");
    EXPECT_EQ(asked, 0);

    // Leaving the dialog sets the key and returns no text. The expansion must report Cancelled,
    // carry the key back in e.key, and produce no command.
    const ParameterAsk left = [](KeyCode& key) -> std::optional<std::string> {
        key = keys::Esc;
        return std::nullopt;
    };
    e = expand_command_text("rm [ ]", {"a", "", ""}, false, kCommandBufferSize, left);
    EXPECT_EQ(e.error, ExpandError::Cancelled);
    EXPECT_EQ(e.key, keys::Esc);
    EXPECT_TRUE(e.command.empty());

    // "x -i \"foo bar\"" is 14 bytes, past a room of 8, so the typed parameter fails with Long2.
    e = expand_command_text("x [ ]", {"a", "", ""}, false, 8, typed);
    EXPECT_EQ(e.error, ExpandError::Long2);
}

// The dialog itself: Enter takes the typed text; a dialog left any other way (here the
// empty key queue, which answers Esc once its prompt has been looked at) runs nothing.
TEST(CommandExpand, ParameterDialogOnTheScreen) {
    // The field result is 0 when the command may run; otherwise it is the value of the key that
    // left the dialog.
    struct DialogCase {
        const char* keys;
        int result;  // 0: runs
        std::string command;
    };
    // The expected text shows the blank-separated keys "a b c" typing "abc". When the queue runs
    // dry it answers Esc, so the command stays unchanged.
    const std::vector<DialogCase> cases{
        {"a b c Enter", 0, "echo abc 'n m'"},
        {"a", static_cast<int>(keys::Esc.value()), "echo [ ] %"},
    };
    for (const DialogCase& c : cases) {
        test::UiScreen ui(80, 25);
        std::string shown;
        // Takes a copy of the screen when the key queue runs dry, so shown holds the dialog as it
        // was at that moment.
        ui.console.set_dry_handler([&] { shown = ui.console.screen_text(); });
        ui.keys(c.keys);
        std::string command = "echo [ ] %";
        EXPECT_EQ(expandCommand({"n m", "", ""}, command, kCommandBufferSize, false), c.result) << c.keys;
        EXPECT_EQ(command, c.command) << c.keys;
        // Only a dialog that was left reaches the dry queue that fills shown, so the prompt is
        // checked only there.
        if (c.result != 0) {
            EXPECT_NE(shown.find("Enter parameter  :"), std::string::npos) << shown;
        }
    }
}

// A quote escaped with a backslash opens nothing. A double quote inside single quotes is plain
// text, and an escaped double quote inside double quotes does not close them.
TEST(ShellQuote, ContextAfterTemplateText) {
    EXPECT_EQ(quote_context_after("echo \"a"), QuoteContext::Double);
    EXPECT_EQ(quote_context_after("echo 'a\"b"), QuoteContext::Single);
    EXPECT_EQ(quote_context_after("echo 'a' \"b\\\"c"), QuoteContext::Double);
    EXPECT_EQ(quote_context_after("echo \\' x"), QuoteContext::Plain);
    // An empty name still becomes a word, and a name made only of harmless characters stays
    // unquoted.
    EXPECT_EQ(shell_quote(""), "''");
    EXPECT_EQ(shell_quote("a/b.c-d+e_f"), "a/b.c-d+e_f");
}

}  // namespace
}  // namespace vx::exec

namespace vx::exec {
namespace {

// Random names (every byte but NUL) in each quoting context, read back by a real shell:
// printf gets exactly the name's bytes, whatever the name holds.
TEST(ShellQuote, ShellReadsBackEveryName) {
    // A fixed seed makes every run build the same names. Each draw keeps bits 16 to 30, giving 0
    // to 32767.
    std::uint32_t seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7fffu;
    };
    const std::string specials = "'\"\\$`!;&|<>()[]{}*?~# \t\n%";
    struct Context {
        const char* before;
        const char* after;
        QuoteContext ctx;
    };
    // Each context wraps the quoted name in the quote it names, the way a template leaves that
    // quote open around a placeholder.
    const Context contexts[] = {{"", "", QuoteContext::Plain},
                                {"\"", "\"", QuoteContext::Double},
                                {"'", "'", QuoteContext::Single}};
    for (int round = 0; round < 30; ++round) {
        std::string script;
        std::vector<std::string> names;
        for (int i = 0; i < 10; ++i) {
            std::string name;
            // Lengths run from 0 to 11, so empty names are tested too.
            const int length = static_cast<int>(next() % 12);
            for (int k = 0; k < length; ++k) {
                const std::uint32_t r = next();
                // Half the bytes from the characters shells care about.
                name += (r & 1) ? specials[(r >> 1) % specials.size()] : static_cast<char>(1 + (r >> 1) % 255);
            }
            names.push_back(name);
            const Context& c = contexts[next() % 3];
            // Each name gets its own printf line that ends the name with a NUL, so the output
            // splits back into names without ambiguity.
            script += std::string("printf '%s\\0' ") + c.before + shell_quote(name, c.ctx) + c.after + "\n";
            // The quoting taken off again by Vormix's own reader gives the name back too.
            EXPECT_EQ(shell_unquote(c.before + shell_quote(name, c.ctx) + c.after), name);
        }
        std::string out;
        // The script goes to a real shell. The callback keeps every chunk and returns true so that
        // reading goes on.
        const ChildResult r = run_captured(script, [&](std::string_view b) {
            out += b;
            return true;
        });
        ASSERT_TRUE(r.started);
        std::string expected;
        // What the shell should print: each name in order, each followed by its NUL.
        for (const std::string& n : names) expected += n + '\0';
        EXPECT_EQ(out, expected) << script;
    }
}

}  // namespace
}  // namespace vx::exec
