// The command executor: a command list split at "|", each command expanded, the few
// commands Vormix carries out itself (cd, a drive letter, the internal editor and
// viewer), and every other one run by the command interpreter with the terminal.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "exec/command_expand.h"

namespace vx::exec {

struct RunOptions {
    bool user_screen = true;   // on the user screen (else in place)
    bool wait = false;         // a key is waited for after the last command
    bool append_name = false;  // a command without placeholders gets the current name
    bool remember = false;     // the whole list goes into the command history first
};

// What a run did, for the caller's refresh.
struct RunOutcome {
    int code = 0;                    // 0, or non-zero when an expansion stopped the list
    int commands_run = 0;            // commands carried out (internal ones too)
    bool directory_changed = false;  // a "cd" or drive change moved the current directory
};

RunOutcome runCommands(std::string_view list, const ExpandNames& names, const RunOptions& options);

// The commands of a list in order. "|" inside quotes belongs to its command; an empty
// rest after a last "|" is no command.
std::vector<std::string> split_command_list(std::string_view list);

// Internal commands, recognised after trailing blanks are cut, in any case.
enum class InternalKind { None, ChangeDirectory, Drive, Edit, View };
struct InternalCommand {
    InternalKind kind = InternalKind::None;
    std::string argument;  // the path or file name with the shell's quoting taken off
};
InternalCommand parse_internal(std::string_view command);

// The shell's quoting taken off one word ('...', "...", backslashes); blanks outside
// quotes stay as they are, so that a path typed without quotes works too.
std::string shell_unquote(std::string_view text);

// One expanded command: an internal one is carried out, any other runs with the
// terminal. On the user screen the command is shown as typed before it runs (and the
// screen is cleared first with clear_first); in place it runs over the normal screen
// as it is. Afterwards, with wait and the preference " Wait after command execution on
// a key", "Press any key !" waits for a key; then the screen comes back.
// Returns the child's exit code (0 for internal commands).
int runOnUserScreen(const std::string& command, bool wait, bool clear_first = false);
int runInPlace(const std::string& command, bool wait);

// The interactive shell ($SHELL) on the user screen, with a key waited for after it.
int runShell();

// 0 when the command's first word names an existing file or a program on the PATH;
// otherwise shows "Command '%s' not executable,\nPlease check the syntax !" and returns 1.
int checkProgram(const std::string& command);
// The same test without the message.
bool program_exists(std::string_view command);

// The current directory saved and later changed back to when it differs.
void rememberDirectory();
void restoreDirectory();

// True while an external command runs.
bool command_running();

// The internal editor and viewer, above this layer: the shell installs them at start.
using FileHook = std::function<void(const std::string& path)>;
void set_file_hooks(FileHook edit, FileHook view);

// Back to the start: no hooks, no remembered directory.
void reset_exec_state();

}  // namespace vx::exec
