/*
 * Starts the command interpreter as a child in a process group of its own, either with the
 * terminal or with its output on a pipe. The argument vectors are built before fork, so before
 * execvp the child calls only async-signal-safe functions; a failed exec ends the child with 127.
 * With the terminal, the parent ignores SIGINT and SIGQUIT for the whole run, hands the foreground
 * to the child's group, continues the child whenever it stops, and takes the foreground back after
 * the wait. A captured run polls the pipe every 100 ms, passes the output on, and sends SIGTERM to
 * the group when stopped.
 */
#include "exec/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace vx::exec {

namespace {

// The shells that read '...', '\'' and "..." as POSIX says.
bool posix_shell(std::string_view path) {
    // Only the last path component is compared, so /usr/bin/bash and bash both count, while bash5
    // does not.
    const std::size_t slash = path.rfind('/');
    const std::string_view base = slash == std::string_view::npos ? path : path.substr(slash + 1);
    for (const std::string_view s : {"sh", "bash", "dash", "zsh", "ksh", "mksh", "ksh93", "ash", "yash", "posh"})
        if (base == s) return true;
    return false;
}

// argv as the exec call wants it, built before fork: the child only calls
// async-signal-safe functions.
struct Argv {
    // `args` must outlive the Argv: the pointers are into its strings.
    explicit Argv(const std::vector<std::string>& args) {
        for (const std::string& a : args) ptrs.push_back(const_cast<char*>(a.c_str()));
        // execvp needs the list to end with a null pointer.
        ptrs.push_back(nullptr);
    }
    std::vector<char*> ptrs;
};

// In the child: the signals Vormix ignores or catches go back to their defaults, and
// nothing stays blocked.
void child_signals() {
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    // Ignored dispositions survive exec, so each signal is set back to its default here.
    for (const int sig : {SIGINT, SIGQUIT, SIGPIPE, SIGXFSZ, SIGTSTP, SIGTTIN, SIGTTOU, SIGCHLD, SIGTERM,
                          SIGHUP, SIGWINCH, SIGCONT})
        sigaction(sig, &dfl, nullptr);
    sigset_t none;
    sigemptyset(&none);
    // The signal mask also survives exec, so it is emptied.
    sigprocmask(SIG_SETMASK, &none, nullptr);
}

// Gives the terminal's foreground to `pgrp` without being stopped for it (SIGTTOU).
void foreground(int tty, pid_t pgrp) {
    sigset_t ttou, old;
    sigemptyset(&ttou);
    sigaddset(&ttou, SIGTTOU);
    // A process outside the foreground group that calls tcsetpgrp gets SIGTTOU; blocking the
    // signal for this call lets the switch happen either way.
    sigprocmask(SIG_BLOCK, &ttou, &old);
    tcsetpgrp(tty, pgrp);
    sigprocmask(SIG_SETMASK, &old, nullptr);
}

[[noreturn]] void exec_child(const Argv& argv) {
    // execvp searches PATH only when argv[0] has no slash.
    execvp(argv.ptrs[0], argv.ptrs.data());
    const char msg[] = "vormix: cannot run the command interpreter\n";
    [[maybe_unused]] ssize_t w = ::write(STDERR_FILENO, msg, sizeof msg - 1);
    // _exit rather than exit, so the forked copy runs no atexit handlers and flushes no stdio
    // buffers it inherited.
    _exit(127);
}

// SIGINT and SIGQUIT ignored for a scope, as system(3) does while its child runs.
class IgnoreInterrupts {
public:
    IgnoreInterrupts() {
        struct sigaction ign {};
        ign.sa_handler = SIG_IGN;
        sigemptyset(&ign.sa_mask);
        sigaction(SIGINT, &ign, &int_);
        sigaction(SIGQUIT, &ign, &quit_);
    }
    ~IgnoreInterrupts() {
        sigaction(SIGINT, &int_, nullptr);
        sigaction(SIGQUIT, &quit_, nullptr);
    }
    IgnoreInterrupts(const IgnoreInterrupts&) = delete;
    IgnoreInterrupts& operator=(const IgnoreInterrupts&) = delete;

private:
    struct sigaction int_ {}, quit_ {};
};

int wait_child(pid_t pid, bool continue_stopped) {
    int status = 0;
    for (;;) {
        // WUNTRACED also reports stopped children, so a Ctrl-Z stop is seen and undone by sending
        // SIGCONT to the whole group.
        const pid_t r = waitpid(pid, &status, continue_stopped ? WUNTRACED : 0);
        if (r < 0) {
            if (errno == EINTR) continue;
            // Any other waitpid error gives status 0, which exit_code reads as exit code 0.
            return 0;
        }
        if (WIFSTOPPED(status)) {
            kill(-pid, SIGCONT);
            continue;
        }
        return status;
    }
}

}  // namespace

int ChildResult::exit_code() const {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // For example, a child ended by SIGTERM (15) gives 143.
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return 0;
}

std::string interactive_shell() {
    const char* sh = std::getenv("SHELL");
    return sh && *sh ? std::string(sh) : std::string("/bin/sh");
}

std::string command_shell() {
    const char* sh = std::getenv("SHELL");
    return sh && *sh && posix_shell(sh) ? std::string(sh) : std::string("/bin/sh");
}

ChildResult run_with_terminal(const std::vector<std::string>& args) {
    ChildResult result;
    if (args.empty()) return result;
    const Argv argv(args);
    const int tty = STDIN_FILENO;
    // The terminal is handed on only when Vormix holds its foreground.
    const bool own_tty = isatty(tty) && tcgetpgrp(tty) == getpgrp();
    // Declared before fork, so the parent ignores both signals until the result is returned; the
    // child restores the defaults in child_signals.
    IgnoreInterrupts ignore;
    const pid_t pid = fork();
    if (pid < 0) {
        result.error = errno;
        return result;
    }
    if (pid == 0) {
        setpgid(0, 0);
        if (own_tty) foreground(tty, getpid());
        child_signals();
        exec_child(argv);
    }
    // Both sides set the group and the foreground, so neither waits for the other.
    setpgid(pid, pid);
    if (own_tty) foreground(tty, pid);
    result.started = true;
    // true: a stopped child is continued, not left behind as a job.
    result.status = wait_child(pid, true);
    // Vormix's own group takes the terminal back before the function returns.
    if (own_tty) foreground(tty, getpgrp());
    return result;
}

ChildResult run_shell_command(const std::string& command) {
    return run_with_terminal({command_shell(), "-c", command});
}

ChildResult run_captured(const std::string& command, const std::function<bool(std::string_view)>& sink,
                         const std::function<bool()>& cancel) {
    ChildResult result;
    const std::vector<std::string> args{command_shell(), "-c", command};
    const Argv argv(args);
    int fds[2];
    // O_CLOEXEC keeps the pipe out of the exec'd program except through the dup2 copies, which do
    // not carry the flag.
    if (pipe2(fds, O_CLOEXEC) != 0) {
        result.error = errno;
        return result;
    }
    // If /dev/null cannot be opened, the child runs with standard input closed.
    const int null_fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    const pid_t pid = fork();
    if (pid < 0) {
        result.error = errno;
        ::close(fds[0]);
        ::close(fds[1]);
        if (null_fd >= 0) ::close(null_fd);
        return result;
    }
    if (pid == 0) {
        setpgid(0, 0);
        child_signals();
        if (null_fd >= 0) dup2(null_fd, STDIN_FILENO);
        else ::close(STDIN_FILENO);
        dup2(fds[1], STDOUT_FILENO);
        dup2(fds[1], STDERR_FILENO);
        exec_child(argv);
    }
    setpgid(pid, pid);
    ::close(fds[1]);
    if (null_fd >= 0) ::close(null_fd);
    result.started = true;
    bool stopped = false;
    char buf[4096];
    for (;;) {
        pollfd p{fds[0], POLLIN, 0};
        // The 100 ms timeout lets cancel be asked even while the child writes nothing.
        const int n = poll(&p, 1, 100);
        if (n < 0 && errno != EINTR) break;
        if (n > 0) {
            const ssize_t r = ::read(fds[0], buf, sizeof buf);
            // A read of 0 bytes means every writer, including the child's descendants, has closed
            // the pipe.
            if (r == 0) break;
            if (r < 0) {
                if (errno == EINTR || errno == EAGAIN) continue;
                break;
            }
            // After a stop the pipe is still drained until it closes, without going to sink, so
            // the child is not blocked on a full pipe.
            if (!stopped && sink && !sink(std::string_view(buf, static_cast<std::size_t>(r)))) {
                stopped = true;
                kill(-pid, SIGTERM);
            }
        }
        if (!stopped && cancel && cancel()) {
            stopped = true;
            kill(-pid, SIGTERM);
        }
    }
    ::close(fds[0]);
    // false: a stopped captured child is not continued, and waitpid returns only when it ends.
    result.status = wait_child(pid, false);
    return result;
}

}  // namespace vx::exec
