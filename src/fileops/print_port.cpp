/*
 * Opens the printer port chosen in the setup as a byte sink. port_target maps a port number to the
 * path or "|command" in VORMIX_LPTn, or without it to "|lp" or a printer device. PrintSink::open
 * spawns a '|' target through the user's shell with a pipe on its standard input, and opens any
 * other target for appending. write repeats until every byte is taken. close runs once, waits for
 * a spawned command and turns a bad exit into EIO, and the destructor calls it.
 */
#include "fileops/print_port.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "config/setup_file.h"
#include "text/format.h"

// posix_spawn hands this process's environment to the shell it starts.
extern char** environ;

namespace vx {

namespace {

constexpr int kPorts = 8;

// Whether an executable `name` lies on $PATH.
bool on_path(std::string_view name, const PortEnv& env) {
    const char* path = env("PATH");
    std::string_view dirs = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
    while (true) {
        const std::size_t colon = dirs.find(':');
        std::string dir(dirs.substr(0, colon));
        // An empty element, as in a leading colon or "::", stands for the current directory.
        if (dir.empty()) dir = ".";
        const std::string full = dir + "/" + std::string(name);
        struct stat st {};
        // Only a regular file this process may execute counts, so a directory called lp on the
        // path is passed over.
        if (::stat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(full.c_str(), X_OK) == 0) return true;
        if (colon == std::string_view::npos) return false;
        dirs.remove_prefix(colon + 1);
    }
}

std::string user_shell() {
    const char* sh = std::getenv("SHELL");
    return sh && *sh ? sh : "/bin/sh";
}

}  // namespace

int checked_printer_port() {
    std::int16_t& port = setup().printerPort;
    // The correction goes through the reference into the setup itself: 0, 9 or -3 all become 1
    // there.
    if (port <= 0 || port > kPorts) port = 1;
    return port;
}

PortTarget port_target(int port, const PortEnv& env) {
    PortTarget t;
    const std::string var = sformat("VORMIX_LPT%d", port);
    // A variable set to an empty string counts as unset, so the defaults below apply.
    if (const char* v = env(var.c_str()); v && *v) {
        t.target = v;
        t.from_variable = true;
        return t;
    }
    if (port == 1) {
        t.target = on_path("lp", env) ? "|lp" : "/dev/usb/lp0";
    } else {
        // Port 2 gives /dev/lp1 and port 8 /dev/lp7; from_variable stays false, so open never
        // creates them.
        t.target = sformat("/dev/lp%d", port - 1);
    }
    return t;
}

PortTarget port_target(int port) {
    // Reads the process environment; the two-argument form takes any other lookup.
    return port_target(port, [](const char* name) { return static_cast<const char*>(std::getenv(name)); });
}

std::unique_ptr<PrintSink> PrintSink::open(const PortTarget& target) {
    std::unique_ptr<PrintSink> sink(new PrintSink);
    if (!target.target.empty() && target.target[0] == '|') {
        const std::string command = target.target.substr(1);
        sink->name_ = target.target;
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return nullptr;
        posix_spawn_file_actions_t actions;
        posix_spawnattr_t attr;
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attr);
        // The command reads the pipe's read end as its standard input; dup2 leaves the copy
        // without close-on-exec, while both original ends are closed in the child.
        posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        // The command gets the signals Vormix ignores back in their default state.
        sigset_t defaults, none;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE);
        sigaddset(&defaults, SIGINT);
        sigaddset(&defaults, SIGQUIT);
        sigaddset(&defaults, SIGXFSZ);
        sigemptyset(&none);
        posix_spawnattr_setsigdefault(&attr, &defaults);
        // An empty mask, so the command starts with no signal blocked.
        posix_spawnattr_setsigmask(&attr, &none);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
        const std::string shell = user_shell();
        char* argv[] = {const_cast<char*>(shell.c_str()), const_cast<char*>("-c"),
                        const_cast<char*>(command.c_str()), nullptr};
        pid_t pid = -1;
        const int rc = posix_spawn(&pid, shell.c_str(), &actions, &attr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attr);
        ::close(fds[0]);
        if (rc != 0) {
            ::close(fds[1]);
            // posix_spawn returns its error instead of setting errno, so it is copied there to
            // keep open's nullptr-with-errno rule.
            errno = rc;
            return nullptr;
        }
        // Writing into a pipe whose reader is gone must give EPIPE, not end Vormix.
        ::signal(SIGPIPE, SIG_IGN);
        sink->fd_ = fds[1];
        sink->child_ = pid;
        return sink;
    }
    sink->name_ = target.target;
    // O_APPEND adds to an existing file instead of overwriting it; O_NOCTTY keeps a terminal
    // device from becoming the controlling terminal.
    int flags = O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY;
    // Only a path the user named is created, with 0666 less the umask.
    if (target.from_variable) flags |= O_CREAT;
    const int fd = ::open(target.target.c_str(), flags, 0666);
    if (fd < 0) return nullptr;
    sink->fd_ = fd;
    return sink;
}

bool PrintSink::write(std::string_view bytes) {
    // A sink whose descriptor is gone, as after close, reports EBADF.
    if (fd_ < 0) {
        error_ = EBADF;
        return false;
    }
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write that returns 0 leaves errno unset, so EIO is recorded instead.
            error_ = n < 0 ? errno : EIO;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool PrintSink::close() {
    // A second call, such as the destructor's after an explicit close, only repeats the first
    // result.
    if (closed_) return error_ == 0;
    closed_ = true;
    bool ok = true;
    if (fd_ >= 0 && ::close(fd_) != 0 && errno != EINTR) {
        // Only the first error is kept: a write error outranks a later close error.
        if (error_ == 0) error_ = errno;
        ok = false;
    }
    fd_ = -1;
    // The write end is already closed, so the command sees end of input before it is waited for.
    if (child_ > 0) {
        int status = 0;
        pid_t r;
        do {
            r = ::waitpid(child_, &status, 0);
        } while (r < 0 && errno == EINTR);
        child_ = -1;
        // A failed wait, a death by signal or a nonzero exit all count as EIO unless an earlier
        // error was recorded.
        if (r < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            if (error_ == 0) error_ = EIO;
            ok = false;
        }
    }
    return ok;
}

PrintSink::~PrintSink() {
    close();
}

}  // namespace vx
