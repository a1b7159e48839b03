// Start options: one table of command lines and what they set.
#include <gtest/gtest.h>

#include <map>

#include "shell/start_options.h"
#include "test_support.h"

namespace vx {
namespace {

struct Row {
    std::vector<std::string> args;
    std::function<void(const StartOptions&)> check;
};

TEST(StartOptions, Table) {
    test::TempDir tmp;
    const std::string dir1 = tmp.path();
    const std::string dir2 = tmp / "Sub Dir";
    tmp.write("Sub Dir/x", "");

    const std::vector<Row> rows = {
        // Arguments keep their case; a plain name is the file argument.
        {{"readme.txt"}, [](auto& o) { EXPECT_EQ(o.file_argument, "readme.txt"); }},
        // A one-character argument is a file argument too.
        {{"x"}, [](auto& o) { EXPECT_EQ(o.file_argument, "x"); }},
        // /1 and /2 take the rest as a path, case kept.
        {{"/1/tmp/Foo", "/2/Bar"}, [](auto& o) {
             EXPECT_EQ(o.first_dir, "/tmp/Foo");
             EXPECT_EQ(o.second_dir, "/Bar");
         }},
        // Existing directories are start directories, in order.
        {{dir1, dir2}, [&](auto& o) {
             EXPECT_EQ(o.first_dir, dir1);
             EXPECT_EQ(o.second_dir, dir2);
             EXPECT_TRUE(o.file_argument.empty());
         }},
        // An absolute path is not an option: /srv/x does not set the columns.
        {{"/srv/x"}, [](auto& o) {
             EXPECT_EQ(o.file_argument, "/srv/x");
             EXPECT_FALSE(o.screen_from_command_line);
         }},
        {{"/etc/fstab"}, [](auto& o) { EXPECT_EQ(o.file_argument, "/etc/fstab"); }},
        // Words that are accepted and change nothing.
        {{"/FDEB", "/win", "/LFN", "/DEB"}, [](auto& o) {
             EXPECT_EQ(o.action, StartAction::Run);
             EXPECT_TRUE(o.file_argument.empty());
             EXPECT_FALSE(o.screen_from_command_line);
             EXPECT_EQ(o.trace, 0);
         }},
        // Flags, case-insensitive.
        {{"/asc", "/FS", "/Tst", "/MEN"}, [](auto& o) {
             EXPECT_TRUE(o.ascii_frames);
             EXPECT_TRUE(o.dir_diagnostics);
             EXPECT_TRUE(o.key_log);
             EXPECT_TRUE(o.user_menu_first);
             EXPECT_FALSE(o.screen_from_command_line);  // /FS is not /S
         }},
        // /VXT before /VX: a trace number, not a layout.
        {{"/VXT5"}, [](auto& o) {
             EXPECT_EQ(o.trace, 5);
             EXPECT_FALSE(o.layout.has_value());
         }},
        // The later layout word wins.
        {{"/NC", "/AR"}, [](auto& o) { EXPECT_EQ(o.layout, KeyLayout::Arbor); }},
        {{"/ar", "/vx"}, [](auto& o) { EXPECT_EQ(o.layout, KeyLayout::Vormix); }},
        // Screen size and editor position.
        {{"/S132", "/Z44"}, [](auto& o) {
             EXPECT_EQ(o.screen_columns, 132);
             EXPECT_EQ(o.screen_rows, 44);
             EXPECT_TRUE(o.screen_from_command_line);
         }},
        {{"/EL120", "/ER7", "notes"}, [](auto& o) {
             EXPECT_EQ(o.editor_line, 120);
             EXPECT_EQ(o.editor_column, 7);
             EXPECT_EQ(o.file_argument, "notes");
         }},
        // A slash word that matches no option is a file argument on Linux.
        {{"/Q"}, [](auto& o) { EXPECT_EQ(o.file_argument, "/Q"); }},
        // -- ends the options.
        {{"--", "/ASC"}, [](auto& o) {
             EXPECT_FALSE(o.ascii_frames);
             EXPECT_EQ(o.file_argument, "/ASC");
         }},
        // Long options.
        {{"--keys"}, [](auto& o) { EXPECT_EQ(o.action, StartAction::Keys); }},
        {{"--help"}, [](auto& o) { EXPECT_EQ(o.action, StartAction::Help); }},
        {{"--version"}, [](auto& o) { EXPECT_EQ(o.action, StartAction::Version); }},
        {{"--bogus"}, [](auto& o) {
             EXPECT_EQ(o.action, StartAction::Error);
             EXPECT_NE(o.error.find("--bogus"), std::string::npos);
         }},
        // The file for the last directory takes the next argument, or follows "=".
        {{"--print-last-dir", "/tmp/d", "readme.txt"}, [](auto& o) {
             EXPECT_EQ(o.action, StartAction::Run);
             EXPECT_EQ(o.print_last_dir, "/tmp/d");
             EXPECT_EQ(o.file_argument, "readme.txt");
         }},
        {{"--print-last-dir=/tmp/e f"}, [](auto& o) { EXPECT_EQ(o.print_last_dir, "/tmp/e f"); }},
        {{"--print-last-dir"}, [](auto& o) { EXPECT_EQ(o.action, StartAction::Error); }},
        {{"--print-last-dir="}, [](auto& o) { EXPECT_EQ(o.action, StartAction::Error); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(::testing::PrintToString(row.args));
        row.check(parse_command_line(row.args));
    }
}

TEST(StartOptions, ScreenSizeRule) {
    ScreenSizeRule rule;
    StartOptions none;
    EXPECT_FALSE(rule.decide(none, 3, false).has_value());  // the terminal's own size
    EXPECT_EQ(rule.decide(none, 5, true), (std::pair{132, 44}));
    EXPECT_EQ(rule.decide(none, 42, true), (std::pair{80, 25}));

    // /Z50 alone: 80 x 50, kept for the whole run whatever the setup says.
    auto z50 = parse_command_line(std::vector<std::string>{"/Z50"});
    ScreenSizeRule cmd;
    EXPECT_EQ(cmd.decide(z50, 0, false), (std::pair{80, 50}));
    EXPECT_EQ(cmd.decide(z50, 6, true), (std::pair{80, 50}));
}

TEST(StartOptions, AppDirsAndOsText) {
    test::TempDir tmp;
    std::map<std::string, std::string> env{{"HOME", "/home/u"}};
    auto lookup = [&](const char* n) -> const char* {
        auto it = env.find(n);
        return it == env.end() ? nullptr : it->second.c_str();
    };
    auto d = find_app_dirs(lookup);
    EXPECT_EQ(d.config, "/home/u/.config/vormix");
    EXPECT_EQ(d.state, "/home/u/.local/state/vormix");
    EXPECT_EQ(d.cache, "/home/u/.cache/vormix");
    EXPECT_EQ(setup_file_name(d), "/home/u/.config/vormix/vormix.set");

    env["XDG_CONFIG_HOME"] = "/x/conf/";
    env["XDG_CACHE_HOME"] = "relative";  // not absolute: ignored
    d = find_app_dirs(lookup);
    EXPECT_EQ(d.config, "/x/conf/vormix");
    EXPECT_EQ(d.cache, "/home/u/.cache/vormix");

    // VORMIX names an existing directory (cut at its first ";"): everything lives there.
    env["VORMIX"] = tmp.path() + ";/nonexistent";
    d = find_app_dirs(lookup);
    EXPECT_TRUE(d.single);
    EXPECT_EQ(setup_file_name(d), tmp.path() + "/vormix.set");
    // ... and a value naming nothing falls back to the XDG directories.
    env["VORMIX"] = "/nonexistent/dir";
    EXPECT_FALSE(find_app_dirs(lookup).single);

    // The cache directory is created with its parents.
    AppDirs nested{tmp / "c", tmp / "s", tmp / "a/b/cache", false};
    EXPECT_EQ(make_tree_cache_directory(nested), tmp / "a/b/cache");
    EXPECT_TRUE(ensure_directory(tmp / "a/b/cache"));

    EXPECT_EQ(os_text("6.1.0-18-amd64"), "LINUX 6.1");
    EXPECT_EQ(os_text("5.15.90.1-microsoft-standard-WSL2"), "LINUX 5.15");
    EXPECT_EQ(os_text("garbage"), "LINUX 0.0");
}

}  // namespace
}  // namespace vx
