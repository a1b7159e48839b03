// The executor around the expansion: command lists, the commands Vormix carries out
// itself, the wait after the last command of a list, the program check, the remembered
// directory, and children with their output on a pipe.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "config/setup_file.h"
#include "exec/child_process.h"
#include "exec/run_commands.h"
#include "ui/history.h"
#include "test_support.h"
#include "../ui/ui_test_support.h"

namespace vx::exec {
namespace {

// The current directory put back when a test ends.
struct CwdGuard {
    std::string saved = std::filesystem::current_path();
    ~CwdGuard() { std::filesystem::current_path(saved); }
};

// A trailing bar adds no empty command, but a doubled bar yields an empty one between its
// neighbours. Bars inside single or double quotes, or after a backslash, do not split. Spaces
// beside a bar stay in the pieces: "echo \"x|y\" | wc" gives "echo \"x|y\" " and " wc".
TEST(CommandList, SplitsAtBarsOutsideQuotes) {
    struct Case {
        std::string list;
        std::vector<std::string> commands;
    };
    const std::vector<Case> cases{
        {"a|b", {"a", "b"}},
        {"a|b|", {"a", "b"}},
        {"a||b", {"a", "", "b"}},
        {"one", {"one"}},
        {"", {}},
        {"echo 'x|y'|wc", {"echo 'x|y'", "wc"}},
        {"echo \"x|y\" | wc", {"echo \"x|y\" ", " wc"}},
        {"echo x\\|y", {"echo x\\|y"}},
    };
    for (const Case& c : cases) EXPECT_EQ(split_command_list(c.list), c.commands) << c.list;
}

// The keyword matches in any case and trailing spaces are trimmed. The shell quoting is undone, so
// 'it'\''s' becomes it's and "a\$b" becomes a$b, and an unquoted space stays inside the one
// argument. "cd -", "cdx", a marker with no argument and a marker that does not start the command
// all give None.
TEST(InternalCommands, RecognisedInAnyCaseWithTheQuotingTakenOff) {
    struct Case {
        std::string command;
        InternalKind kind;
        std::string argument;
    };
    const std::vector<Case> cases{
        {"cd ..", InternalKind::ChangeDirectory, ".."},
        {"CD /tmp  ", InternalKind::ChangeDirectory, "/tmp"},
        {"cd '/tmp/a b'", InternalKind::ChangeDirectory, "/tmp/a b"},
        {"cd /tmp/a b", InternalKind::ChangeDirectory, "/tmp/a b"},
        {"cd", InternalKind::ChangeDirectory, ""},
        {"cd -", InternalKind::None, ""},
        {"cdx /tmp", InternalKind::None, ""},
        {"[VXEDIT] 'it'\\''s'", InternalKind::Edit, "it's"},
        {"[vxview] \"a\\$b\"", InternalKind::View, "a$b"},
        {"[VXVIEW]", InternalKind::None, ""},
        {"vi [VXEDIT] x", InternalKind::None, ""},
    };
    for (const Case& c : cases) {
        const InternalCommand ic = parse_internal(c.command);
        EXPECT_EQ(ic.kind, c.kind) << c.command;
        // The argument is compared only for recognised commands; for None its value is not
        // checked.
        if (c.kind != InternalKind::None) {
            EXPECT_EQ(ic.argument, c.argument) << c.command;
        }
    }
}

TEST(InternalCommands, ChangeDirectoryMovesTheCurrentDirectory) {
    CwdGuard guard;
    test::TempDir dir;
    dir.write("sub dir/x", "");
    test::UiScreen ui(80, 25);
    std::filesystem::current_path(dir.path());
    // The names are all empty and the options default, so only the cd text decides where the
    // directory goes.
    RunOutcome o = runCommands("cd 'sub dir'", {"", "", ""}, {});
    EXPECT_TRUE(o.directory_changed);
    EXPECT_EQ(std::filesystem::current_path(), dir / "sub dir");
    o = runCommands("cd ..", {"", "", ""}, {});
    EXPECT_TRUE(o.directory_changed);
    EXPECT_EQ(std::filesystem::current_path(), dir.path());
    // %1 puts a quoted directory in; cd takes the quotes off again.
    o = runCommands("cd %1", {"x", dir / "sub dir", ""}, {});
    EXPECT_EQ(std::filesystem::current_path(), dir / "sub dir");
    // A directory that is not there: a message, and the directory stays.
    bool fed = false;
    std::string box;
    // The dry handler runs when the UI would wait for a key with none queued. Only the first
    // screen is kept, which is the message box naming the missing directory.
    ui.console.set_dry_handler([&] {
        if (!fed) box = ui.console.screen_text();
        fed = true;
    });
    // Run from "sub dir", so the unchanged directory after the failure is "sub dir", not the
    // test's root.
    o = runCommands("cd " + (dir / "missing"), {"", "", ""}, {});
    EXPECT_FALSE(o.directory_changed);
    EXPECT_EQ(std::filesystem::current_path(), dir / "sub dir");
    EXPECT_NE(box.find("missing"), std::string::npos) << box;
}

TEST(InternalCommands, EditorAndViewerHooks) {
    test::UiScreen ui(80, 25);
    std::vector<std::string> calls;
    set_file_hooks([&](const std::string& p) { calls.push_back("edit " + p); },
                   [&](const std::string& p) { calls.push_back("view " + p); });
    // Neither command goes to a shell. % gives the first name and %1 the first directory, and the
    // hooks get them unquoted with their spaces intact. commands_run counts both.
    const RunOutcome o = runCommands("[VXEDIT] %|[vxview] %1", {"a b.txt", "/d d", ""}, {});
    EXPECT_EQ(o.commands_run, 2);
    EXPECT_EQ(calls, (std::vector<std::string>{"edit a b.txt", "view /d d"}));
}

// Both commands of a list run, in order; the wait comes once, after the last.
TEST(CommandList, RunsEveryCommandAndWaitsAfterTheLast) {
    CwdGuard guard;
    test::TempDir dir;
    std::filesystem::current_path(dir.path());
    test::UiScreen ui(80, 25);
    setup().preferences[static_cast<std::size_t>(Pref::WaitAfterCommand)] = 1;
    int waits = 0;
    std::string box;
    ui.console.set_dry_handler([&] {
        ++waits;
        box = ui.console.screen_text();
    });
    // The trailing bar adds no command, so two run. Each appends to log, so the file's contents
    // prove that both ran and in what order. The single counted wait shows the "Press any key !"
    // box after the last command.
    const RunOutcome o = runCommands("echo 1 >> log|echo 2 >> log|", {"", "", ""}, {true, true, false, false});
    EXPECT_EQ(o.commands_run, 2);
    EXPECT_EQ(test::read_file(dir / "log"), "1\n2\n");
    EXPECT_EQ(waits, 1);
    EXPECT_NE(box.find("Press any key !"), std::string::npos) << box;
    // Without the preference nothing waits.
    setup().preferences[static_cast<std::size_t>(Pref::WaitAfterCommand)] = 0;
    waits = 0;
    runCommands("echo 3 >> log", {"", "", ""}, {true, true, false, false});
    EXPECT_EQ(waits, 0);
    EXPECT_EQ(test::read_file(dir / "log"), "1\n2\n3\n");
}

// A command that cannot be expanded stops the list with "ERROR"; nothing after it runs.
TEST(CommandList, FailedExpansionStopsTheList) {
    CwdGuard guard;
    test::TempDir dir;
    std::filesystem::current_path(dir.path());
    test::UiScreen ui(80, 25);
    std::vector<std::string> boxes;
    ui.console.set_dry_handler([&] { boxes.push_back(ui.console.screen_text()); });
    // A name of kCommandBufferSize characters cannot fit in the expanded second command, so its
    // expansion fails. By then the first command has run and the third never does. The first box
    // carries "% ERROR 3" and the second "ERROR".
    const std::string huge(kCommandBufferSize, 'n');
    const RunOutcome o = runCommands("echo 1 >> log|echo % >> log|echo 3 >> log", {huge, "", ""}, {});
    EXPECT_EQ(o.code, 1);
    EXPECT_EQ(o.commands_run, 1);
    EXPECT_EQ(test::read_file(dir / "log"), "1\n");
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NE(boxes[0].find("% ERROR 3"), std::string::npos) << boxes[0];
    EXPECT_NE(boxes[1].find("ERROR"), std::string::npos) << boxes[1];
}

TEST(CommandList, RememberedListGoesIntoTheHistory) {
    test::TempDir dir;
    test::UiScreen ui(80, 25);
    setHistoryFiles({{dir / "h0", dir / "h1"}, dir / "hx"});
    // The two calls differ in the last option field and in the list. Only "true|true" lands in
    // history 0, as one entry with its bars kept.
    runCommands("true|true", {"", "", ""}, {true, false, false, true});
    runCommands("false", {"", "", ""}, {true, false, false, false});
    const HistoryList list = loadHistory(0);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list.back().text, "true|true");
}

// Only the first word is checked: a name on PATH, an absolute path, or a quoted path containing a
// space. An empty command, an unknown name or a directory all fail.
TEST(CheckProgram, FirstWordMustNameAProgram) {
    test::TempDir dir;
    const std::string tool = dir.write("my tool", "#!/bin/sh\n");
    struct Case {
        std::string command;
        bool exists;
    };
    const std::vector<Case> cases{
        {"sh -c x", true},  {"/bin/sh", true},   {"'" + tool + "' -x", true},
        {"", false},        {"no-such-program-xyz --help", false},
        {dir.path(), false},  // a directory is no program
    };
    for (const Case& c : cases) EXPECT_EQ(program_exists(c.command), c.exists) << c.command;
    test::UiScreen ui(80, 25);
    std::string box;
    ui.console.set_dry_handler([&] { box = ui.console.screen_text(); });
    // On failure checkProgram returns 1 and shows a box naming only the first word. A program that
    // is there gives 0.
    EXPECT_EQ(checkProgram("no-such-program-xyz --help"), 1);
    EXPECT_NE(box.find("Command 'no-such-program-xyz' not executable,"), std::string::npos) << box;
    EXPECT_NE(box.find("Please check the syntax !"), std::string::npos) << box;
    EXPECT_EQ(checkProgram("sh -c true"), 0);
}

// restoreDirectory goes back to the remembered directory. A second call, made when the current
// directory is already that one, leaves it there.
TEST(RememberDirectory, ChangesBackOnlyWhenMoved) {
    CwdGuard guard;
    test::TempDir dir;
    dir.write("a/x", "");
    test::UiScreen ui(80, 25);
    std::filesystem::current_path(dir.path());
    rememberDirectory();
    std::filesystem::current_path(dir / "a");
    restoreDirectory();
    EXPECT_EQ(std::filesystem::current_path(), dir.path());
    restoreDirectory();
    EXPECT_EQ(std::filesystem::current_path(), dir.path());
}

TEST(ChildProcess, CapturedOutputWithStdinFromDevNull) {
    std::string out;
    // stderr reaches the same callback as stdout, in the order written. cat ends at once because
    // stdin is /dev/null, so exit 3 comes through. The callback returns true to keep reading.
    const ChildResult r = run_captured("echo out; echo err >&2; cat; exit 3", [&](std::string_view b) {
        out += b;
        return true;
    });
    ASSERT_TRUE(r.started);
    EXPECT_EQ(r.exit_code(), 3);
    EXPECT_EQ(out, "out\nerr\n");
}

TEST(ChildProcess, CancelEndsTheChildGroup) {
    int polls = 0;
    const auto start = std::chrono::steady_clock::now();
    // The third callback is polled and asks to cancel on the second poll. Both sleeps, one of them
    // in the background, must end for the call to return within 5 seconds, so the whole group is
    // signalled. The code is reported as 128 + SIGTERM.
    const ChildResult r = run_captured("sleep 30 & sleep 30; echo never", [](std::string_view) { return true; },
                                       [&] { return ++polls >= 2; });
    const auto took = std::chrono::steady_clock::now() - start;
    ASSERT_TRUE(r.started);
    EXPECT_EQ(r.exit_code(), 128 + SIGTERM);
    EXPECT_LT(took, std::chrono::seconds(5));
}

TEST(ChildProcess, CommandShellIsPosix) {
    const char* old = std::getenv("SHELL");
    const std::string saved = old ? old : "";
    struct Case {
        const char* shell;
        const char* command;
    };
    // $SHELL is kept for bash and zsh; fish, tcsh and an empty value fall back to /bin/sh.
    const std::vector<Case> cases{
        {"/bin/bash", "/bin/bash"}, {"/usr/bin/zsh", "/usr/bin/zsh"}, {"/usr/bin/fish", "/bin/sh"},
        {"/bin/tcsh", "/bin/sh"},   {"", "/bin/sh"},
    };
    for (const Case& c : cases) {
        setenv("SHELL", c.shell, 1);
        EXPECT_EQ(command_shell(), c.command) << c.shell;
    }
    setenv("SHELL", saved.c_str(), 1);
}

}  // namespace
}  // namespace vx::exec
