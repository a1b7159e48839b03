// Quick start's decisions: what "q" does with each answer of the look-up, and the text
// "o" offers, with every file name quoted for the shell.
#include <gtest/gtest.h>

#include <string>

#include "shell/quickstart_commands.h"

namespace vx {
namespace {

exec::AssociationLookup lookup(int result, std::string command) {
    exec::AssociationLookup r;
    r.result = result;
    r.command = std::move(command);
    return r;
}

TEST(QuickStart, ActionForEachAnswer) {
    struct Case {
        int result;
        const char* command;
        QuickAction action;
    };
    const Case cases[] = {
        {0, "xdg-open ", QuickAction::NotDefined},
        {1, "[VXEDIT]", QuickAction::Edit},
        {1, "[vxview]", QuickAction::View},
        {1, "  [VxEdit]\t", QuickAction::Edit},
        {1, "[VXEDIT] -r", QuickAction::Run},  // more than the marker: a command for the shell
        {1, "[VXVIEWER]", QuickAction::Run},
        {1, "less", QuickAction::Run},
        {2, "xdg-open ", QuickAction::Run},
        {-1, "xdg-open ", QuickAction::Run},  // the file could not be read: the desktop still opens it
    };
    for (const Case& c : cases) EXPECT_EQ(quick_action(lookup(c.result, c.command)), c.action) << c.command;
}

TEST(QuickStart, OfferedTextQuotesEveryName) {
    struct Case {
        int result;
        const char* command;
        std::string name;
        std::string offered;
    };
    const Case cases[] = {
        {1, "notepad", "README.TXT", "notepad README.TXT"},
        {2, "xdg-open ", "a b.pdf", "xdg-open 'a b.pdf'"},
        {1, "less", "$(touch PWNED).txt", "less '$(touch PWNED).txt'"},
        {1, "less", "`touch PWNED`.txt", "less '`touch PWNED`.txt'"},
        {1, "less", "it's.txt", "less 'it'\\''s.txt'"},
        {1, "less", "a;b.txt", "less 'a;b.txt'"},
        {1, "less", quick_start_name("-rf.txt"), "less ./-rf.txt"},  // never an option
        {1, "less", "new\nline.txt", "less 'new\nline.txt'"},
        {1, "cp % /tmp", "x\"y.txt", "cp 'x\"y.txt' /tmp"},        // the placeholder takes the name
        {1, "pdftotext %%.pdf", "a b.pdf", "pdftotext 'a b'.pdf"},  // the name without its extension
        {1, "sh -c \"wc %\"", "$(id).txt", "sh -c \"wc \\$(id).txt\""},  // inside double quotes
        // No association: the file itself, from this directory.
        {0, "xdg-open ", "run.sh", "./run.sh"},
        {0, "xdg-open ", "a b", "'./a b'"},
        {0, "xdg-open ", "$(touch PWNED)", "'./$(touch PWNED)'"},
        {0, "xdg-open ", "/full/path/tool", "/full/path/tool"},
    };
    for (const Case& c : cases) {
        exec::ExpandNames names;
        names.name = c.name;
        names.first_dir = "/left";
        const exec::Expansion e = offer_text(lookup(c.result, c.command), names, {});
        EXPECT_EQ(e.error, exec::ExpandError::None) << c.name;
        EXPECT_EQ(e.command, c.offered) << c.name;
    }
}

TEST(QuickStart, NamesThatLookLikeOptions) {
    EXPECT_EQ(quick_start_name("-rf"), "./-rf");
    EXPECT_EQ(quick_start_name("--help.txt"), "./--help.txt");
    EXPECT_EQ(quick_start_name("a-b"), "a-b");
    EXPECT_EQ(quick_start_name("/abs/-x"), "/abs/-x");
}

// The prompt holds at most 261 characters: a longer proposal is refused, not cut.
TEST(QuickStart, OfferThatDoesNotFitIsRefused) {
    exec::ExpandNames names;
    names.name = std::string(300, 'n');
    EXPECT_NE(offer_text(lookup(0, "xdg-open "), names, {}).error, exec::ExpandError::None);
    EXPECT_NE(offer_text(lookup(1, "less"), names, {}).error, exec::ExpandError::None);
    names.name = std::string(200, 'n');
    EXPECT_EQ(offer_text(lookup(1, "less"), names, {}).command, "less " + names.name);
}

}  // namespace
}  // namespace vx
