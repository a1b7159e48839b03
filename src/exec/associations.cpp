// Quick start's associations and the desktop's answer through xdg-mime.
#include "exec/associations.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <utility>

#include "config/app_dirs.h"
#include "config/sibling_files.h"
#include "panels/mask.h"

// Handed to posix_spawn, so the spawned program gets this process's environment.
extern char** environ;

namespace vx::exec {

namespace {

// Only the lines that can be read matter; more than this is not looked at.
constexpr std::size_t kMaxFileBytes = 1 << 20;

// Parsed by find_association whenever the association file does not exist; its one association has
// mask "*", so the desktop's answer decides wherever it has one.
constexpr std::string_view kBuiltin =
    "# Vormix quick start: which program opens a file, by its extension.\n"
    "#\n"
    "# One association a line: a mask for the extension (the text after the last dot\n"
    "# of the name), blanks, then the command. The first line whose mask matches is\n"
    "# taken. Masks are wildcards (* ? [set]), \"|\" between alternatives, and match\n"
    "# without regard to case; \"*\" also matches names without an extension.\n"
    "# The command may use the placeholders of Vormix's commands (%% the file);\n"
    "# without one the file's name is appended. [VXEDIT] and [VXVIEW] open the file\n"
    "# in Vormix's own editor and viewer.\n"
    "#\n"
    "# A line with the mask * gives way to the desktop's own association, so the\n"
    "# desktop decides wherever it knows a program; lines with other masks win over it.\n"
    "#\n"
    "# Examples:\n"
    "#   log        [VXVIEW]\n"
    "#   c|h|cpp    [VXEDIT]\n"
    "#   pdf        zathura\n"
    "\n"
    "*    xdg-open\n";

// file overrides the association file's path; desktop answers whether the desktop knows a program
// for a path. The setters replace both and reset_associations restores the defaults.
struct State {
    std::string file;  // "" : the default beside the setup file
    DesktopQuery desktop = [](const std::string& path) { return desktop_association(path); };
};

// Made on first use and kept for the program's life.
State& state() {
    static State s;
    return s;
}

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

// Trimming also removes line-end bytes; only blanks and tabs split a mask from its command.
bool is_space(char c) {
    return is_blank(c) || c == '\r' || c == '\n';
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
    return s;
}

// Masks are stored lower-cased for ASCII letters only; other bytes stay as written.
std::string lower_ascii(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

enum class ReadOutcome { Text, Missing, Failed };

// Missing only for ENOENT, which sends find_association to the built-in text; other failures
// report errno through error. O_NONBLOCK keeps opening a FIFO from waiting for a writer; the
// file-type check below then rejects it.
ReadOutcome read_file(const std::string& path, std::string& text, int& error) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        error = errno;
        return errno == ENOENT ? ReadOutcome::Missing : ReadOutcome::Failed;
    }
    struct stat st {};
    // When fstat itself fails, st stays zeroed, so error becomes EINVAL.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        // A directory or a device in the file's place is not an association file.
        error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
        return ReadOutcome::Failed;
    }
    char buf[8192];
    // The limit is checked before each read, so text can pass it by up to one buffer, 8191 bytes
    // at most.
    while (text.size() < kMaxFileBytes) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            // A read cut short by a signal is tried again.
            if (errno == EINTR) continue;
            error = errno;
            ::close(fd);
            return ReadOutcome::Failed;
        }
        if (n == 0) break;
        text.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return ReadOutcome::Text;
}

// The program named by `name`: itself when it holds a slash, else the first executable
// file of that name on PATH.
std::optional<std::string> find_program(const std::string& name) {
    if (name.empty()) return std::nullopt;
    if (name.find('/') != std::string::npos) {
        // A name with a slash is checked only for execute permission, relative to the working
        // directory when it does not start with a slash.
        if (::access(name.c_str(), X_OK) == 0) return name;
        return std::nullopt;
    }
    const char* path = std::getenv("PATH");
    // With PATH unset a fixed list of directories is searched.
    std::string_view dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
    while (true) {
        const std::size_t colon = dirs.find(':');
        std::string dir(dirs.substr(0, colon));
        // An empty PATH element, as in "::" or a leading ":", means the current directory.
        if (dir.empty()) dir = ".";
        std::string candidate = dir + "/" + name;
        struct stat st {};
        // Only a regular file with execute permission counts, so a directory of that name is
        // passed over.
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        if (colon == std::string_view::npos) break;
        dirs.remove_prefix(colon + 1);
    }
    return std::nullopt;
}

// A MIME type as xdg-mime prints it: "type/subtype", possibly followed by parameters.
std::optional<std::string> mime_type_of(std::string_view out) {
    // Parameters and any further lines are cut off: "text/plain; charset=utf-8\n" becomes
    // "text/plain".
    out = trim(out.substr(0, out.find_first_of(";\n")));
    const std::size_t slash = out.find('/');
    // Both the type and the subtype must be non-empty.
    if (slash == std::string_view::npos || slash == 0 || slash + 1 == out.size()) return std::nullopt;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const char c = out[i];
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        std::string_view("!#$&^_.+-").find(c) != std::string_view::npos || i == slash;
        if (!ok) return std::nullopt;
    }
    return std::string(out);
}

std::string absolute(const std::string& path) {
    if (!path.empty() && path.front() == '/') return path;
    char cwd[4096];
    // If the working directory cannot be read, the path is returned as given.
    if (!::getcwd(cwd, sizeof cwd)) return path;
    return std::string(cwd) + "/" + path;
}

}  // namespace

std::string_view builtin_associations() {
    return kBuiltin;
}

std::string_view file_extension(std::string_view name) {
    // The extension is the text after the last dot of the part after the last slash:
    // "dir.d/Makefile" gives "", ".bashrc" gives "bashrc", "a." gives "".
    const std::size_t slash = name.rfind('/');
    if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return {};
    return name.substr(dot + 1);
}

std::optional<AssociationLine> parse_association_line(std::string_view line) {
    line = trim(line);
    if (line.empty() || line.front() == '#') return std::nullopt;
    std::size_t end = 0;
    while (end < line.size() && !is_blank(line[end])) ++end;
    AssociationLine a;
    // The mask is the first word up to a blank or tab; the trimmed rest is the command.
    a.mask = lower_ascii(line.substr(0, end));
    a.command = std::string(trim(line.substr(end)));
    // A line holding only a mask gets a single blank as its command, so a parsed command is never
    // empty.
    if (a.command.empty()) a.command = " ";
    return a;
}

std::vector<AssociationLine> parse_associations(std::string_view text) {
    std::vector<AssociationLine> out;
    std::size_t lines = 0;
    // Every line counts toward kMaxAssociationLines, comments and skipped lines included.
    while (!text.empty() && lines < kMaxAssociationLines) {
        // Lines end in LF, CR LF or a lone CR.
        const std::size_t end = text.find_first_of("\r\n");
        const std::string_view line = text.substr(0, end);
        std::size_t skip = end == std::string_view::npos ? text.size() : end + 1;
        // CR LF is one line end: in "a\r\nb" the line "a" ends at byte 1 and three bytes are
        // skipped.
        if (end != std::string_view::npos && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n')
            ++skip;
        text.remove_prefix(skip);
        ++lines;
        // A line that does not fit is left out whole: a command cut short could do
        // something else than the one written.
        if (line.size() > kMaxAssociationLineLength) continue;
        // A line holding a NUL byte is left out.
        if (line.find('\0') != std::string_view::npos) continue;
        if (auto a = parse_association_line(line)) out.push_back(std::move(*a));
    }
    return out;
}

// result 1 when a mask matched, 2 when none did but the desktop knows the file, 0 otherwise; the
// command starts as kQuickStartPrefix and keeps it unless a line's command is taken.
AssociationLookup match_associations(const std::vector<AssociationLine>& lines, std::string_view name,
                                     const DesktopQuery& desktop) {
    const std::string path(name);
    const std::string_view ext = file_extension(name);
    std::optional<bool> known;
    // The desktop is asked at most once, and only when a "*" line matched or nothing did; without
    // a query function it counts as not knowing.
    auto desktop_knows = [&] {
        if (!known) known = desktop ? desktop(path) : false;
        return *known;
    };
    AssociationLookup r;
    r.command = std::string(kQuickStartPrefix);
    for (const AssociationLine& a : lines) {
        if (!mask_match(a.mask, ext)) continue;
        r.result = 1;
        // With "*    xdg-open" a file the desktop knows keeps the prefix command while result is
        // 1; an unknown one gets "xdg-open".
        if (!(a.mask == "*" && desktop_knows())) r.command = a.command;
        return r;
    }
    r.result = desktop_knows() ? 2 : 0;
    return r;
}

AssociationLookup find_association(const std::string& path) {
    const std::string file = association_file();
    std::string text;
    int error = 0;
    AssociationLookup r;
    // A missing file falls back to the built-in text and leaves r.file empty; an unreadable one
    // gives result -1 with its errno and path.
    switch (read_file(file, text, error)) {
        case ReadOutcome::Missing:
            r = match_associations(parse_associations(builtin_associations()), path, state().desktop);
            return r;
        case ReadOutcome::Failed:
            r.result = -1;
            r.command = std::string(kQuickStartPrefix);
            r.error = error;
            r.file = file;
            return r;
        case ReadOutcome::Text:
            break;
    }
    r = match_associations(parse_associations(text), path, state().desktop);
    r.file = file;
    return r;
}

int findAssociation(const std::string& path, std::string& command_out) {
    AssociationLookup r = find_association(path);
    command_out = std::move(r.command);
    return r.result;
}

std::string association_file() {
    // A path set through set_association_file wins over the sibling file of the setup file.
    if (!state().file.empty()) return state().file;
    return siblingFileName(find_app_dirs(), SiblingFile::Associations);
}

void set_association_file(std::string path) {
    state().file = std::move(path);
}

void set_desktop_query(DesktopQuery query) {
    state().desktop = std::move(query);
}

void reset_associations() {
    state().file.clear();
    state().desktop = [](const std::string& path) { return desktop_association(path); };
}

// Runs argv without a shell and returns at most max_bytes of its standard output, only when it
// exits with status 0 within limit; any failure gives nullopt.
std::optional<std::string> run_for_output(const std::vector<std::string>& argv, std::chrono::milliseconds limit,
                                          std::size_t max_bytes) {
    if (argv.empty()) return std::nullopt;
    const std::optional<std::string> program = find_program(argv[0]);
    if (!program) return std::nullopt;

    int fds[2];
    // Both pipe ends close on exec; the child keeps only the copy dup2'd to its standard output.
    if (::pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    // Standard input reads /dev/null and standard error goes there, so the child neither waits on
    // the terminal nor writes to it.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // Its own process group, so that a time-out stops what it started too; the signals
    // Vormix ignores or blocks are the child's defaults again.
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int sig : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGXFSZ, SIGTSTP, SIGTTOU, SIGTTIN, SIGCHLD})
        sigaddset(&defaults, sig);
    posix_spawnattr_setpgroup(&attr, 0);
    // An empty mask, so the child does not inherit the signals this process blocks.
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program->c_str(), &actions, &attr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    ::close(fds[1]);
    if (spawned != 0) {
        ::close(fds[0]);
        return std::nullopt;
    }

    std::string out;
    bool timed_out = false;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timed_out = true;
            break;
        }
        pollfd p{fds[0], POLLIN, 0};
        // Each poll waits at most one second and never past the deadline.
        const int ready = ::poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 1000)));
        // A poll error other than EINTR ends reading; a quiet round only re-checks the deadline.
        if (ready < 0 && errno != EINTR) break;
        if (ready <= 0) continue;
        char buf[4096];
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        // Output past max_bytes is still read and dropped, so the child is not stalled on a full
        // pipe.
        if (out.size() < max_bytes) out.append(buf, std::min(static_cast<std::size_t>(n), max_bytes - out.size()));
    }
    ::close(fds[0]);
    // The negative pid signals the whole process group, whose id is the child's pid after
    // setpgroup 0.
    if (timed_out) ::kill(-pid, SIGKILL);
    int status = 0;
    // The end of its output is not the end of the program: it may still run, so the
    // limit holds for the wait too.
    for (;;) {
        // After a time-out the wait blocks until the killed child is reaped; otherwise it polls
        // every two milliseconds up to the deadline.
        const pid_t w = ::waitpid(pid, &status, timed_out ? 0 : WNOHANG);
        if (w == pid) break;
        // A waitpid failure other than EINTR gives nullopt without waiting longer.
        if (w < 0 && errno != EINTR) return std::nullopt;
        if (w == 0) {
            if (std::chrono::steady_clock::now() >= deadline) {
                timed_out = true;
                ::kill(-pid, SIGKILL);
            } else {
                ::usleep(2000);
            }
        }
    }
    // Output counts only after a normal exit with status 0; what a program printed before exiting
    // with 1 is dropped.
    if (timed_out || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return out;
}

// Two xdg-mime queries, each with its own limit, so the answer may take up to twice limit; the
// desktop knows the file when the second prints anything but blanks.
bool desktop_association(const std::string& path, std::chrono::milliseconds limit) {
    // An absolute path, so that a name starting with "-" is never taken for an option.
    const std::string file = absolute(path);
    const auto type = run_for_output({"xdg-mime", "query", "filetype", file}, limit);
    if (!type) return false;
    // The first answer must look like a MIME type before it is passed on as an argument.
    const auto mime = mime_type_of(*type);
    if (!mime) return false;
    const auto app = run_for_output({"xdg-mime", "query", "default", *mime}, limit);
    return app && !trim(*app).empty();
}

}  // namespace vx::exec
