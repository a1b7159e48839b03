// File names never change what a command does: names made to look like shell syntax go
// through every placeholder, the appended name, the internal viewer marker, and from the
// panels through the external editor, viewer and word processor, the function keys,
// the batch forms and Ctrl-J on the command line. A small program records the bytes of
// each argument it gets; each must be exactly the name, and no file PWNED may appear.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "config/setup_file.h"
#include "exec/run_commands.h"
#include "panels/panel.h"
#include "shell/file_loop.h"
#include "shell/start_options.h"
#include "ui/history.h"
#include "test_support.h"
#include "../ui/ui_test_support.h"

namespace vx {
namespace {

const std::vector<std::string> kNames{
    "$(touch PWNED)", "`touch PWNED`", "a;b", "it's", "x\"y", "-rf", "a b", "new\nline", "bad\xff\xfe-utf8",
};

std::string hex(std::string_view bytes) {
    std::string out;
    char buf[4];
    for (const unsigned char c : bytes) {
        std::snprintf(buf, sizeof buf, "%02x", c);
        out += buf;
    }
    return out;
}

std::string shown(std::string_view name) {
    std::string out;
    for (const unsigned char c : name) out += c >= 0x20 && c < 0x7f ? std::string(1, static_cast<char>(c)) : "\\x" + hex(std::string(1, static_cast<char>(c)));
    return out;
}

// The recording program "argv" on the PATH, its record file in ARGV_OUT: one line of hex
// per argument.
class ArgvRecorder {
public:
    ArgvRecorder() {
        const std::string script = bin_.write("argv",
                                              "#!/bin/sh\n"
                                              "for a in \"$@\"; do printf '%s' \"$a\" | od -An -v -tx1 | tr -d ' \\n'; echo; done >> \"$ARGV_OUT\"\n");
        chmod(script.c_str(), 0755);
        const char* path = std::getenv("PATH");
        old_path_ = path ? path : "/usr/bin:/bin";
        setenv("PATH", (bin_.path() + ":" + old_path_).c_str(), 1);
        setenv("ARGV_OUT", out().c_str(), 1);
        old_shell_ = std::getenv("SHELL") ? std::getenv("SHELL") : "";
        setenv("SHELL", "/bin/sh", 1);
    }
    ~ArgvRecorder() {
        setenv("PATH", old_path_.c_str(), 1);
        unsetenv("ARGV_OUT");
        setenv("SHELL", old_shell_.c_str(), 1);
    }
    std::string out() const { return bin_ / "record"; }
    // What was recorded since the last call.
    std::string take() {
        std::string s = test::read_file(out());
        std::remove(out().c_str());
        return s;
    }

private:
    test::TempDir bin_;
    std::string old_path_, old_shell_;
};

// The placeholders and the appended name, run by the executor itself.
TEST(NameSafety, EveryPlaceholderPassesTheNameUnchanged) {
    ArgvRecorder argv;
    test::UiScreen ui(80, 25);
    setup().preferences.fill(0);
    struct Route {
        std::string command;
        bool append;
        int field;  // 0 the name, 1 the first directory, 2 the second
    };
    const std::vector<Route> routes{
        {"argv %", false, 0},     {"argv %%", false, 0},   {"argv %1", false, 1},
        {"argv %2", false, 2},    {"argv \"%\"", false, 0}, {"argv '%'", false, 0},
        {"argv", true, 0},        {"argv % | argv \"%1\"", false, -1},
    };
    for (const std::string& name : kNames) {
        test::TempDir dir;
        const std::string saved = std::filesystem::current_path();
        std::filesystem::current_path(dir.path());
        const exec::ExpandNames names{name, dir / ("l " + name), dir / ("r " + name)};
        for (const Route& r : routes) {
            const exec::RunOutcome o = exec::runCommands(r.command, names, {true, false, r.append, false});
            std::string expected;
            if (r.field < 0) expected = hex(name) + "\n" + hex(names.first_dir) + "\n";
            else expected = hex(r.field == 0 ? name : r.field == 1 ? names.first_dir : names.second_dir) + "\n";
            EXPECT_EQ(o.code, 0) << shown(name) << " via " << r.command;
            EXPECT_EQ(argv.take(), expected) << shown(name) << " via " << r.command;
            EXPECT_FALSE(std::filesystem::exists(dir / "PWNED")) << shown(name) << " via " << r.command;
        }
        // The internal viewer and editor get the name back without the quoting.
        std::string viewed, edited;
        exec::set_file_hooks([&](const std::string& p) { edited = p; }, [&](const std::string& p) { viewed = p; });
        exec::runCommands("[VXVIEW] %|[VXEDIT] \"%\"", names, {true, false, false, false});
        EXPECT_EQ(viewed, name) << shown(name);
        EXPECT_EQ(edited, name) << shown(name);
        std::filesystem::current_path(saved);
    }
}

// From the panels: the cursor on the one file of a directory named like the case, then
// the keys of a route; each route records the name once.
struct PanelRoute {
    const char* what;
    KeyLayout layout;
    std::string keys;
    bool full_path = false;  // the batch forms name each file with its directory
};

void run_panel_route(const PanelRoute& r, const std::string& name, ArgvRecorder& argv) {
    test::TempDir dir;
    dir.write(name, "text\n");
    const std::string saved = std::filesystem::current_path();
    test::UiScreen ui(80, 25);
    resetSetup();
    SetupRecord& s = setup();
    s.keyLayout = static_cast<std::int16_t>(r.layout);
    s.startLayout = static_cast<std::int16_t>(kLayoutSingle);
    s.preferences.fill(0);
    s.preferences[static_cast<std::size_t>(Pref::ShowHidden)] = 1;
    setFieldText(s.editorCommand, "argv");
    setFieldText(s.viewerCommand, "argv");
    setFieldText(s.wordProcessorCommand, "argv");
    setFieldText(s.functionKeys1[0].command, "argv %");
    setFieldText(s.functionKeys1[1].command, "argv \"%\"");
    setHistoryFiles({{dir / "history0", dir / "history1"}, dir / "history.cal"});
    int waits = 0;
    ui.console.set_dry_handler([] {});  // boxes that wait get Esc
    set_key_wait_hook([&] {
        if (ui.console.pending() > 0) return;
        ui.keys(waits++ == 0 ? r.keys : "ESC");
    });
    const int outcome = open_file_loop(kLayoutSingle, dir.path(), dir.path());
    set_key_wait_hook({});
    resetHistoryForTests();
    std::filesystem::current_path(saved);
    EXPECT_EQ(outcome, kOutcomeLeave) << r.what;
    EXPECT_EQ(argv.take(), hex(r.full_path ? dir / name : name) + "\n") << shown(name) << " via " << r.what;
    EXPECT_FALSE(std::filesystem::exists(dir / "PWNED")) << shown(name) << " via " << r.what;
}

TEST(NameSafety, PanelCommandsPassTheNameUnchanged) {
    ArgvRecorder argv;
    const std::vector<PanelRoute> routes{
        {"external editor e", KeyLayout::Vormix, "End e"},
        {"external viewer v", KeyLayout::Vormix, "End v"},
        {"word processor w", KeyLayout::Vormix, "End w"},
        {"function key F5 with %", KeyLayout::Vormix, "End Ins F5"},
        {"function key F6 with \"%\"", KeyLayout::Vormix, "End Ins F6"},
        {"ALT_E on the selection", KeyLayout::Vormix, "End ! ALT_E n", true},
        {"ALT_V on the selection", KeyLayout::Vormix, "End ! ALT_V n", true},
        {"ALT_X on the selection", KeyLayout::Vormix, "End ! ALT_X a r g v Enter n", true},
        {"COMMANDER Ctrl-J then Enter", KeyLayout::Commander, "End a r g v CTRL_J Enter"},
    };
    for (const PanelRoute& r : routes) {
        for (const std::string& name : kNames) run_panel_route(r, name, argv);
    }
}

}  // namespace
}  // namespace vx
