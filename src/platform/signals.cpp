// Signal handlers. Everything that runs inside a handler is async-signal-safe: flag
// stores, write(2), tcsetattr(3), sigaction(2) and raise(3).
#include "platform/signals.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace vx::signals {

namespace {

// Copied in by set_terminal while every signal is blocked on that thread; handlers read it only
// while g_term_active is true.
TerminalState g_term;
std::atomic<bool> g_term_active{false};
std::atomic<int> g_wake_fd{-1};
std::atomic<int> g_terminate{0};   // 0 none, else the signal
std::atomic<bool> g_interrupted{false};
std::atomic<bool> g_continued{false};

// Handlers touch these atomics, so they must not fall back to a lock.
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

// Retries short writes and EINTR; any other error abandons the remaining bytes.
void write_all(int fd, const char* p, std::size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return;
        }
        p += w;
        n -= static_cast<std::size_t>(w);
    }
}

void wake(char what) {
    const int fd = g_wake_fd.load();
    if (fd >= 0) {
        // errno is kept for the interrupted code; a failed write, such as to a full pipe, is
        // ignored.
        const int saved = errno;
        [[maybe_unused]] ssize_t r = ::write(fd, &what, 1);
        errno = saved;
    }
}

void leave_terminal() {
    if (!g_term_active.load()) return;
    write_all(g_term.fd, g_term.leave, g_term.leave_len);
    tcsetattr(g_term.fd, TCSADRAIN, &g_term.saved);
}

void enter_terminal() {
    if (!g_term_active.load()) return;
    tcsetattr(g_term.fd, TCSADRAIN, &g_term.raw);
    write_all(g_term.fd, g_term.enter, g_term.enter_len);
}

void set_handler(int sig, void (*fn)(int), int flags = SA_RESTART) {
    struct sigaction sa {};
    sa.sa_handler = fn;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = flags;
    sigaction(sig, &sa, nullptr);
}

void on_terminate(int sig) {
    const int saved = errno;
    // exchange yields the earlier value: a second SIGTERM or SIGHUP while one is pending exits at
    // once, with 1 for SIGHUP and 0 otherwise.
    if (g_terminate.exchange(sig) != 0) {
        // A second request: leave at once.
        leave_terminal();
        _exit(sig == SIGHUP ? 1 : 0);
    }
    wake('S');
    errno = saved;
}

void on_interrupt(int) {
    g_interrupted.store(true);
    wake('S');
}

void on_winch(int) { wake('R'); }

void on_tstp(int) {
    const int saved = errno;
    leave_terminal();
    // Stop; SIGCONT brings us back (on_cont). SIGSTOP rather than the default action
    // of SIGTSTP, which the kernel discards in an orphaned process group.
    kill(getpid(), SIGSTOP);
    errno = saved;
}

void on_cont(int) {
    const int saved = errno;
    // Puts raw mode and the full-screen modes back first, then marks the screen for repainting
    // through take_continued.
    enter_terminal();
    g_continued.store(true);
    wake('S');
    errno = saved;
}

// Copies while leaving room for the terminator and returns the new length; e.g. size 8 with
// "Signal " gives pos 7 and buf[7] = 0.
std::size_t append(char* buf, std::size_t pos, std::size_t size, const char* s) {
    while (*s && pos + 1 < size) buf[pos++] = *s++;
    if (size) buf[pos < size ? pos : size - 1] = '\0';
    return pos;
}

void on_crash(int sig) {
    leave_terminal();
    char text[128];
    const std::size_t n = crash_text(sig, text, sizeof text);
    write_all(STDERR_FILENO, text, n);
    write_all(STDERR_FILENO, "\n", 1);
    // Never continue: the default action ends the process (with a core where enabled).
    set_handler(sig, SIG_DFL, 0);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    // The signal is blocked while its own handler runs, so it is unblocked here or raise would
    // leave it pending.
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
    // Reached only if raise returns; 128 plus the signal number is the exit status.
    _exit(128 + sig);
}

}  // namespace

std::size_t crash_text(int sig, char* buf, std::size_t size) {
    if (size == 0) return 0;
    buf[0] = '\0';
    if (sig == SIGSEGV) return append(buf, 0, size, "Shit, I'm crashing \nSignal SIGSEGV detected by your CPU");
    if (sig == SIGILL) return append(buf, 0, size, "Signal SIGILL");
    std::size_t pos = append(buf, 0, size, "Signal ");
    char digits[12];
    int n = 0;
    // Digits are collected least significant first and copied out reversed; signal 7 gives "Signal
    // 7", a negative number prints as 0.
    unsigned v = sig < 0 ? 0u : static_cast<unsigned>(sig);
    do {
        digits[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v && n < 11);
    while (n > 0 && pos + 1 < size) buf[pos++] = digits[--n];
    buf[pos] = '\0';
    return pos;
}

void install() {
    // Ignored, so writes to a closed pipe or past the file size limit fail with an error instead
    // of ending the process.
    set_handler(SIGPIPE, SIG_IGN);
    set_handler(SIGXFSZ, SIG_IGN);
    set_handler(SIGTERM, on_terminate);
    set_handler(SIGHUP, on_terminate);
    set_handler(SIGINT, on_interrupt);
    set_handler(SIGWINCH, on_winch);
    set_handler(SIGTSTP, on_tstp);
    set_handler(SIGCONT, on_cont);
    // SA_RESETHAND restores the default action on entry, so a crash inside on_crash ends the
    // process.
    for (int sig : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT}) set_handler(sig, on_crash, SA_RESETHAND);
}

void set_terminal(const TerminalState* state) {
    // Block the signals that use the state while it changes.
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &old);
    // Cleared before the copy so a handler that still runs sees no terminal.
    g_term_active.store(false);
    if (state) {
        g_term = *state;
        g_term_active.store(true);
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

void restore_terminal() { leave_terminal(); }

void set_wake_fd(int fd) { g_wake_fd.store(fd); }

bool terminate_requested() { return g_terminate.load() != 0; }
int termination_exit_code() { return g_terminate.load() == SIGHUP ? 1 : 0; }
bool interrupted() { return g_interrupted.load(); }
// Reads and clears in one step, so a SIGINT arriving in between is not lost.
bool take_interrupted() { return g_interrupted.exchange(false); }
bool take_continued() { return g_continued.exchange(false); }

void reset_flags_for_tests() {
    g_terminate.store(0);
    g_interrupted.store(false);
    g_continued.store(false);
}

}  // namespace vx::signals
