/*
 * Runs command lists: `runCommands` splits a list at bars outside quotes, expands each command
 * with `expandCommand`, and passes it to `runOnUserScreen` or `runInPlace`. Each of those first
 * tries `parse_internal`/`run_internal` for cd, a drive letter and the editor and viewer hooks,
 * and otherwise hands the console over, runs the shell, optionally waits for a key and repaints.
 * The file-level globals are shared state: the running flag, the directory-changed flag that
 * `runCommands` clears before each command and reads after it, the hooks from `set_file_hooks`,
 * and the directory kept between `rememberDirectory` and `restoreDirectory`. `reset_exec_state`
 * clears all of them.
 */
#include "exec/run_commands.h"

#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "config/setup_file.h"
#include "exec/child_process.h"
#include "exec/shell_quote.h"
#include "panels/drives_ui.h"
#include "platform/file_services.h"
#include "platform/key_reader.h"
#include "platform/screen.h"
#include "text/format.h"
#include "ui/history.h"
#include "ui/message_box.h"

namespace vx::exec {

namespace {

// True only while a `Running` object lives, that is, during `run_external` and `runShell`;
// `command_running` reports it.
bool g_running = false;
// Empty means nothing is remembered, and `restoreDirectory` then does nothing.
std::string g_remembered;
// Empty functions until `set_file_hooks` runs; `run_internal` then shows " Not available yet "
// instead.
FileHook g_edit, g_view;
// Only `run_internal` sets it, and only when `change_directory` returns 0.
bool g_directory_changed = false;  // set by an internal cd or drive change

constexpr std::string_view kPressAnyKey = "Press any key !";
// The history list that `addHistory` files a whole remembered command list under.
constexpr int kCommandHistoryTag = 1;

// Only spaces and tabs are cut; other trailing control bytes stay.
std::string_view trim_right(std::string_view s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Only the bytes of `s` are folded to lower case, so `prefix` must already be lower case: "CD" and
// "[VxEdit]" match "cd" and "[vxedit]".
bool starts_folded(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = s[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

ConsoleBackend* backend() {
    return screen().backend();
}

bool on_terminal() {
    ConsoleBackend* b = backend();
    return b && b->is_terminal();
}

// `write` may take fewer bytes than asked, so the loop goes on with the rest. EINTR retries, and
// any other error drops the remaining bytes without a report.
void write_terminal(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t w = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
        if (w < 0) {
            if (errno == EINTR) continue;
            return;
        }
        bytes.remove_prefix(static_cast<std::size_t>(w));
    }
}

// The key reader is preferred when one exists, because it may hold keys of its own that the
// backend's flush would not reach.
void discard_input() {
    if (has_key_reader()) key_reader().flush_input();
    else if (ConsoleBackend* b = backend()) b->flush_input();
}

// The child may have stopped in the middle of a row: a row's width of blanks wraps to a
// fresh row only then, and the carriage return and erase leave the cursor at the start
// of an empty row either way (a shell prompt does the same).
void finish_output_row() {
    // With no backend 80 columns are assumed; `max` keeps the row of blanks from being empty when
    // the backend reports 0 or less.
    const int cols = backend() ? std::max(backend()->columns(), 1) : 80;
    write_terminal(std::string(static_cast<std::size_t>(cols), ' ') + "\r\x1b[K");
}

// "Press any key !" on the normal screen with the terminal in raw mode for one key; the
// text goes again afterwards, so the screen keeps only what the commands wrote.
void wait_key_on_terminal() {
    termios cooked{};
    // When stdin is not a terminal, the prompt is written and erased again without waiting.
    const bool tty = tcgetattr(STDIN_FILENO, &cooked) == 0;
    write_terminal(kPressAnyKey);
    if (tty) {
        termios raw = cooked;
        // Canonical mode, echo and signal keys are switched off, so one byte returns at once, is
        // not echoed, and Ctrl-C reaches this read instead of killing the program.
        raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        // Keys typed while the command ran are dropped, so only a key pressed after the prompt
        // answers it.
        tcflush(STDIN_FILENO, TCIFLUSH);
        tcsetattr(STDIN_FILENO, TCSADRAIN, &raw);
        char c;
        // A read interrupted by a signal is retried; any other failure ends the wait.
        while (::read(STDIN_FILENO, &c, 1) < 0 && errno == EINTR) {
        }
        // The rest of a key's sequence (an arrow key) goes too.
        tcflush(STDIN_FILENO, TCIFLUSH);
        tcsetattr(STDIN_FILENO, TCSADRAIN, &cooked);
    }
    // The carriage return and erase take the prompt off the row again.
    write_terminal("\r\x1b[K");
}

// A command line as it is shown above its output: control bytes (a name may hold an
// escape sequence or a newline) show as '?', so that nothing in it acts on the terminal.
std::string printable(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        const unsigned char u = static_cast<unsigned char>(c);
        // Only bytes below 0x20 and 0x7f are replaced; bytes of 0x80 and above pass, so UTF-8
        // names show as they are.
        if (u < 0x20 || u == 0x7f) c = '?';
    }
    return out;
}

bool wait_wanted(bool wait) {
    // Both the caller's wish and the user's preference are needed before a key is waited for.
    return wait && preference(Pref::WaitAfterCommand) != 0;
}

// The running flag for a scope.
struct Running {
    // Construction sets the flag and destruction clears it, so the flag also falls on an early
    // return or an exception.
    Running() { g_running = true; }
    ~Running() { g_running = false; }
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;
};

// Returns true for every recognised internal command, whether or not it succeeded, so the caller
// never also passes it to the shell.
bool run_internal(const InternalCommand& ic) {
    switch (ic.kind) {
        case InternalKind::None: return false;
        case InternalKind::ChangeDirectory: {
            std::string path = ic.argument;
            // A bare "cd" or "cd ~" goes to $HOME, or to "/" when HOME is unset or empty.
            if (path.empty() || path == "~") {
                const char* home = std::getenv("HOME");
                path = home && *home ? home : "/";
            } else if (path.starts_with("~/")) {
                const char* home = std::getenv("HOME");
                path = std::string(home && *home ? home : "") + path.substr(1);
            }
            // ".." and a "c:" drive form reach `change_directory` as written; every other path is
            // made absolute first.
            if (path != ".." && !(path.size() >= 2 && path[1] == ':' && drive_number(path[0]) != 0))
                path = fs::full_path(path);
            const int r = vx::change_directory(path);
            if (r == 0) g_directory_changed = true;
            else if (r < 0) showMessage(sformat("cd %s: %s", path.c_str(), std::strerror(errno)));
            return true;
        }
        case InternalKind::Drive: {
            std::string path = ic.argument;
            // A failed drive change is silent and leaves the flag unset.
            if (vx::change_directory(path) == 0) g_directory_changed = true;
            return true;
        }
        case InternalKind::Edit:
            if (g_edit) g_edit(ic.argument);
            else showMessage(" Not available yet ");
            return true;
        case InternalKind::View:
            if (g_view) g_view(ic.argument);
            else showMessage(" Not available yet ");
            return true;
    }
    return false;
}

// Vormix's screen again after a child: every cell repainted (or only the command line
// over the user screen).
void screen_back() {
    // The console is taken back and input typed during the child is dropped. `invalidate` forces
    // every cell to be redrawn, since the child may have written anywhere.
    if (ConsoleBackend* b = backend()) b->take_back();
    discard_input();
    Screen& s = screen();
    s.invalidate();
    s.flush_screen();
}

int run_external(const std::string& command, bool user_screen, bool wait, bool clear_first) {
    Running running;
    discard_input();
    Screen& s = screen();
    // The cursor shape is read before `hand_over` and set again after `screen_back`, which does
    // not restore it.
    const CursorShape shape = s.cursor().shape;
    if (ConsoleBackend* b = backend()) b->hand_over();
    const bool terminal = on_terminal();
    if (terminal && user_screen) {
        // Cursor home, then clear the whole screen.
        if (clear_first) write_terminal("\x1b[H\x1b[2J");
        // The command stands above its output, as the shell would have shown it.
        const auto cwd = fs::current_directory();
        // The line looks like a shell prompt: "/home/u>ls -l". An unreadable current directory
        // leaves only ">ls -l".
        write_terminal(printable((cwd ? cwd.value : std::string()) + ">" + command) + "\r\n");
    }
    const ChildResult r = run_shell_command(command);
    if (terminal) {
        finish_output_row();
        // `run_shell_command` could not start the interpreter: its name and the error are printed
        // where the output would have been.
        if (!r.started) write_terminal(sformat("vormix: cannot start %s: %s\r\n", command_shell().c_str(),
                                              std::strerror(r.error)));
        if (wait_wanted(wait)) wait_key_on_terminal();
    }
    screen_back();
    s.cursor_shape(shape);
    // Without a terminal (tests) the key is waited for over Vormix's screen.
    if (!terminal && wait_wanted(wait)) hintBox(user_screen ? 1 : 0, kPressAnyKey);
    // -1 stands for "not started"; otherwise it is the child's exit code.
    return r.started ? r.exit_code() : -1;
}

}  // namespace

// Example: `echo 'a|b' | ls` gives "echo 'a|b' " and " ls"; `a\|b` stays one command; "a||b" gives
// "a", "" and "b"; "a|" gives only "a". Blanks around each command are kept.
std::vector<std::string> split_command_list(std::string_view list) {
    std::vector<std::string> out;
    std::string current;
    QuoteContext ctx = QuoteContext::Plain;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const char c = list[i];
        if (c == '|' && ctx == QuoteContext::Plain) {
            out.push_back(std::move(current));
            current.clear();
            continue;
        }
        current += c;
        // A backslash outside single quotes takes the next byte along unchanged, so that byte is
        // neither a separator nor a quote.
        if (c == '\\' && ctx != QuoteContext::Single && i + 1 < list.size()) {
            current += list[++i];
            continue;
        }
        // The context is advanced one byte at a time, because the backslash case is handled above.
        ctx = quote_context_after(std::string_view(&c, 1), ctx);
    }
    if (!current.empty()) out.push_back(std::move(current));
    return out;
}

std::string shell_unquote(std::string_view text) {
    std::string out;
    QuoteContext ctx = QuoteContext::Plain;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        switch (ctx) {
            case QuoteContext::Plain:
                if (c == '\'') ctx = QuoteContext::Single;
                else if (c == '"') ctx = QuoteContext::Double;
                else if (c == '\\' && i + 1 < text.size()) out += text[++i];
                else out += c;
                break;
            case QuoteContext::Single:
                if (c == '\'') ctx = QuoteContext::Plain;
                else out += c;
                break;
            case QuoteContext::Double:
                if (c == '"') ctx = QuoteContext::Plain;
                else if (c == '\\' && i + 1 < text.size() &&
                         std::strchr("$`\"\\\n", text[i + 1]) != nullptr)
                    out += text[++i];
                else out += c;
                break;
        }
    }
    return out;
}

// Example: "CD  /tmp  " is trimmed, matches "cd" followed by a blank, and gives ChangeDirectory
// "/tmp". "cdx" and "cd -x" are left to the shell.
InternalCommand parse_internal(std::string_view command) {
    command = trim_right(command);
    InternalCommand ic;
    if (starts_folded(command, "cd") && (command.size() == 2 || command[2] == ' ')) {
        std::string_view arg = command.substr(2);
        while (!arg.empty() && arg.front() == ' ') arg.remove_prefix(1);
        // "cd -" and the like are the shell's business.
        if (arg.starts_with("-")) return ic;
        ic.kind = InternalKind::ChangeDirectory;
        ic.argument = shell_unquote(arg);
        return ic;
    }
    // Exactly two bytes such as "c:", and only when that drive exists.
    if (command.size() == 2 && command[1] == ':' && drive_number(command[0]) != 0 &&
        drive_exists(drive_number(command[0]))) {
        ic.kind = InternalKind::Drive;
        ic.argument = std::string(command);
        return ic;
    }
    for (const auto& [word, kind] : {std::pair{std::string_view("[vxedit]"), InternalKind::Edit},
                                     std::pair{std::string_view("[vxview]"), InternalKind::View}}) {
        // At least two bytes must follow the word; the argument starts one byte after the word,
        // whatever that byte is.
        if (command.size() > word.size() + 1 && starts_folded(command, word)) {
            ic.kind = kind;
            ic.argument = shell_unquote(command.substr(word.size() + 1));
            return ic;
        }
    }
    return ic;
}

RunOutcome runCommands(std::string_view list, const ExpandNames& names, const RunOptions& options) {
    RunOutcome outcome;
    // The whole list goes into history once, before splitting or expanding, and only when it is
    // not blank.
    if (options.remember && !trim_right(list).empty()) addHistory(list, kCommandHistoryTag, 0);
    const std::vector<std::string> commands = split_command_list(list);
    for (std::size_t i = 0; i < commands.size(); ++i) {
        std::string command = commands[i];
        // An empty command between two bars runs nothing.
        if (trim_right(command).empty()) continue;
        // Each command is expanded against the same names. The first failure stops the list, and
        // commands already run stay done.
        if (expandCommand(names, command, kCommandBufferSize, options.append_name) != 0) {
            showMessage("ERROR");
            outcome.code = 1;
            break;
        }
        // Only the list's last command waits, so "make | ./a.out" pauses once at the end.
        const bool wait = options.wait && i + 1 == commands.size();
        g_directory_changed = false;
        if (options.user_screen) runOnUserScreen(command, wait);
        else runInPlace(command, wait);
        // The flag is cleared per command and OR-ed in, so a cd anywhere in the list is reported.
        outcome.directory_changed = outcome.directory_changed || g_directory_changed;
        ++outcome.commands_run;
    }
    return outcome;
}

int runOnUserScreen(const std::string& command, bool wait, bool clear_first) {
    // Internal commands never touch the screen and return 0.
    if (run_internal(parse_internal(command))) return 0;
    return run_external(command, true, wait, clear_first);
}

int runInPlace(const std::string& command, bool wait) {
    if (run_internal(parse_internal(command))) return 0;
    return run_external(command, false, wait, false);
}

// Unlike `run_external`, this always clears the screen on a terminal and always asks for the wait,
// leaving it to the preference alone.
int runShell() {
    Running running;
    discard_input();
    if (ConsoleBackend* b = backend()) b->hand_over();
    const bool terminal = on_terminal();
    if (terminal) write_terminal("\x1b[H\x1b[2J");
    run_with_terminal({interactive_shell()});
    if (terminal) {
        finish_output_row();
        if (wait_wanted(true)) wait_key_on_terminal();
    }
    screen_back();
    return 0;
}

// The command's first word as the shell splits it: up to the first blank outside quotes.
static std::string_view first_word(std::string_view command) {
    while (!command.empty() && command.front() == ' ') command.remove_prefix(1);
    QuoteContext ctx = QuoteContext::Plain;
    for (std::size_t i = 0; i < command.size(); ++i) {
        const char c = command[i];
        if ((c == ' ' || c == '\t') && ctx == QuoteContext::Plain) return command.substr(0, i);
        if (c == '\\' && ctx != QuoteContext::Single) {
            ++i;
            continue;
        }
        ctx = quote_context_after(std::string_view(&c, 1), ctx);
    }
    return command;
}

// A word containing '/' must name an existing non-directory, with no execute check. A bare word
// first counts if such a file exists relative to the current directory; otherwise it must be an
// executable regular file in a PATH directory.
bool program_exists(std::string_view command) {
    const std::string word = shell_unquote(first_word(command));
    if (word.empty()) return false;
    struct stat st {};
    if (word.find('/') != std::string::npos) return ::stat(word.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
    if (::stat(word.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) return true;
    const char* path = std::getenv("PATH");
    // Without PATH, "/usr/bin:/bin" is searched.
    std::string_view dirs = path ? path : "/usr/bin:/bin";
    while (true) {
        const std::size_t colon = dirs.find(':');
        const std::string_view dir = dirs.substr(0, colon);
        // An empty PATH entry means the current directory: "/bin::/usr/bin" searches /bin, then
        // ".", then /usr/bin.
        const std::string full = fs::join(dir.empty() ? "." : dir, word);
        if (::stat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(full.c_str(), X_OK) == 0)
            return true;
        if (colon == std::string_view::npos) return false;
        dirs.remove_prefix(colon + 1);
    }
}

int checkProgram(const std::string& command) {
    if (program_exists(command)) return 0;
    const std::string word(first_word(command));
    // The message shows the first word as typed, quotes included.
    showMessage(sformat("Command '%s' not executable,\nPlease check the syntax !", word.c_str()));
    return 1;
}

void rememberDirectory() {
    const auto cwd = fs::current_directory();
    // When the current directory cannot be read, nothing is remembered.
    g_remembered = cwd ? cwd.value : std::string();
}

void restoreDirectory() {
    if (g_remembered.empty()) return;
    const auto cwd = fs::current_directory();
    // No change is made when the directory is already the remembered one; the result of the change
    // is ignored.
    if (cwd && cwd.value == g_remembered) return;
    std::string path = g_remembered;
    vx::change_directory(path);
}

bool command_running() {
    return g_running;
}

void set_file_hooks(FileHook edit, FileHook view) {
    g_edit = std::move(edit);
    g_view = std::move(view);
}

void reset_exec_state() {
    g_running = false;
    g_remembered.clear();
    g_edit = nullptr;
    g_view = nullptr;
    g_directory_changed = false;
}

}  // namespace vx::exec
