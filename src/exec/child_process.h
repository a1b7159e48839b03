// Child programs: the command interpreter started on a command line, either with the
// terminal (in the terminal's foreground, Vormix ignoring Ctrl-C and Ctrl-\ meanwhile)
// or with its output on a pipe that a window reads.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vx::exec {

// The interpreter of command lines: $SHELL when it is a POSIX shell (the names Vormix
// puts into commands are quoted for one), else /bin/sh.
std::string command_shell();
// The interactive shell: $SHELL, else /bin/sh.
std::string interactive_shell();

struct ChildResult {
    bool started = false;  // false: fork or the pipe failed (error holds errno)
    int status = 0;        // the wait status
    int error = 0;
    // The exit code, or 128 + the signal that ended it.
    int exit_code() const;
};

// Runs `argv` (argv[0] a path or a name looked up in PATH) with the terminal: in its
// own process group, which becomes the terminal's foreground while it runs, so that
// Ctrl-C and Ctrl-Z reach it and not Vormix. The caller has handed the terminal over
// (ConsoleBackend::hand_over). A child stopped with Ctrl-Z is continued: Vormix keeps
// no jobs.
ChildResult run_with_terminal(const std::vector<std::string>& argv);

// `command_shell() -c command` with the terminal.
ChildResult run_shell_command(const std::string& command);

// Runs `command` with standard input from /dev/null and standard output and error on
// a pipe; each piece of output goes to `sink`. `cancel` is asked between pieces (about
// every 100 ms while the child is silent); when it says true, or `sink` returns false,
// the child's process group is ended with SIGTERM.
ChildResult run_captured(const std::string& command, const std::function<bool(std::string_view)>& sink,
                         const std::function<bool()>& cancel = {});

}  // namespace vx::exec
