// The terminal is always given back: the real binary on a pseudo-terminal is ended by
// SIGTERM, SIGHUP and a crash signal, and each time the tty modes and the screen are
// restored.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>

namespace {

// Holds a forked process id, the master side of its pseudo-terminal and every byte read from it so
// far. read_some only appends to output, so searches cover everything since start or since the
// caller last cleared it.
struct Child {
    pid_t pid = -1;
    int master = -1;
    std::string output;

    // Reads output until `text` appears or the time runs out.
    bool wait_for(const std::string& text, int seconds = 10) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        // Text read before this call also counts, since the whole buffer is searched. Each pass
        // polls for at most 100 ms, so the deadline is checked about that often even when nothing
        // arrives.
        while (output.find(text) == std::string::npos) {
            if (std::chrono::steady_clock::now() > end) return false;
            if (!read_some(100)) continue;
        }
        return true;
    }
    // Returns false alike on timeout, poll error, end of file or read error, so callers cannot
    // tell silence from a closed pty. One call takes at most 4096 bytes.
    bool read_some(int ms) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, ms) <= 0) return false;
        char buf[4096];
        const ssize_t n = read(master, buf, sizeof buf);
        if (n <= 0) return false;
        output.append(buf, static_cast<size_t>(n));
        return true;
    }
    int wait_exit() {
        int status = 0;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < end) {
            // WNOHANG keeps the loop from blocking, so output is drained between checks while the
            // child exits.
            if (waitpid(pid, &status, WNOHANG) == pid) {
                // Once the child is reaped, zero-timeout reads collect whatever it wrote before
                // exiting, so the restore sequences are in output before the caller checks them.
                while (read_some(0)) {
                }
                return status;
            }
            // The sleep happens only when no data arrived, so a busy child is read without delay.
            if (!read_some(20)) usleep(10000);
        }
        // After ten seconds the child is killed and reaped so no process is left behind, and -1
        // marks the timeout.
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return -1;
    }
};

// forkpty makes the pty the child's terminal at 80 by 24. The parent returns at once; pid is -1
// when forkpty fails, which the callers' ASSERT_GT catches.
Child start_keys_screen() {
    Child c;
    winsize ws{};
    ws.ws_row = 24;
    ws.ws_col = 80;
    c.pid = forkpty(&c.master, nullptr, nullptr, &ws);
    if (c.pid == 0) {
        setenv("TERM", "xterm-256color", 1);
        setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
        // _exit(127) runs only if execl fails; _exit skips exit handlers inherited from the
        // parent.
        execl(VORMIX_BINARY, "vormix", "--keys", static_cast<char*>(nullptr));
        _exit(127);
    }
    return c;
}

bool tty_restored(int master) {
    termios t{};
    if (tcgetattr(master, &t) != 0) return false;
    return (t.c_lflag & ICANON) && (t.c_lflag & ECHO) && (t.c_lflag & ISIG);
}

// The last alternate-screen switch in the output is the one that leaves it.
bool screen_restored(const std::string& out) {
    // Example: output holding enter, leave, enter gives leave before enter, so false; both
    // sequences must be present.
    const auto enter = out.rfind("\x1b[?1049h");
    const auto leave = out.rfind("\x1b[?1049l");
    return enter != std::string::npos && leave != std::string::npos && leave > enter;
}

TEST(TerminalRestore, SignalsGiveTheTerminalBack) {
    struct Case {
        int sig;
        bool exits;        // ends with an exit code (else killed by the signal)
        int code_or_sig;
        const char* text;  // on standard error
    };
    // With exits true, code_or_sig is the expected exit status, e.g. 1 for SIGHUP. An empty text
    // skips the standard error check.
    const Case cases[] = {
        {SIGTERM, true, 0, ""},
        {SIGHUP, true, 1, ""},
        {SIGSEGV, false, SIGSEGV, "Shit, I'm crashing \nSignal SIGSEGV detected by your CPU"},
        {SIGBUS, false, SIGBUS, "Signal 7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(strsignal(c.sig));
        Child child = start_keys_screen();
        ASSERT_GT(child.pid, 0);
        // Waiting for the banner means the screen is up before the signal is sent.
        ASSERT_TRUE(child.wait_for("Esc twice ends")) << child.output;
        termios raw{};
        ASSERT_EQ(tcgetattr(child.master, &raw), 0);
        // Confirms the modes really changed, so the later restore check means something.
        EXPECT_FALSE(raw.c_lflag & ICANON) << "raw mode while running";
        kill(child.pid, c.sig);
        const int status = child.wait_exit();
        if (c.exits) {
            ASSERT_TRUE(WIFEXITED(status)) << status;
            EXPECT_EQ(WEXITSTATUS(status), c.code_or_sig);
        } else {
            ASSERT_TRUE(WIFSIGNALED(status)) << status;
            EXPECT_EQ(WTERMSIG(status), c.code_or_sig);
        }
        EXPECT_TRUE(tty_restored(child.master));
        EXPECT_TRUE(screen_restored(child.output));
        // The pty turns "\n" into "\r\n" on output.
        std::string expected = c.text;
        // Example: "a\nb" becomes "a\r\nb"; the next search starts at p + 2, just past the
        // inserted "\n", so it is not replaced again.
        for (size_t p = expected.find('\n'); p != std::string::npos; p = expected.find('\n', p + 2)) {
            expected.replace(p, 1, "\r\n");
        }
        if (!expected.empty()) {
            EXPECT_NE(child.output.find(expected), std::string::npos);
        }
        // Closing the master on each pass keeps descriptors from piling up over the cases.
        close(child.master);
    }
}

// Stopped from outside, Vormix gives the terminal back; continued, it takes it again
// and repaints.
TEST(TerminalRestore, StopAndContinue) {
    Child child = start_keys_screen();
    ASSERT_GT(child.pid, 0);
    ASSERT_TRUE(child.wait_for("Esc twice ends")) << child.output;
    kill(child.pid, SIGTSTP);
    int status = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // WUNTRACED makes waitpid report a stopped child, not only one that exited.
    while (waitpid(child.pid, &status, WNOHANG | WUNTRACED) != child.pid) {
        if (std::chrono::steady_clock::now() > end) {
            kill(child.pid, SIGKILL);
            waitpid(child.pid, &status, 0);
            FAIL() << "the program did not stop";
        }
        child.read_some(20);
    }
    ASSERT_TRUE(WIFSTOPPED(status));
    // One more read picks up output written just before the stop, such as the leave sequence.
    child.read_some(200);
    EXPECT_TRUE(tty_restored(child.master));
    EXPECT_TRUE(screen_restored(child.output));

    // After clearing, wait_for matches only text painted after SIGCONT, not the earlier banner.
    child.output.clear();
    kill(child.pid, SIGCONT);
    ASSERT_TRUE(child.wait_for("Esc twice ends")) << "repainted after SIGCONT";
    termios t{};
    ASSERT_EQ(tcgetattr(child.master, &t), 0);
    EXPECT_FALSE(t.c_lflag & ICANON);
    EXPECT_NE(child.output.find("\x1b[?1049h"), std::string::npos);

    kill(child.pid, SIGTERM);
    status = child.wait_exit();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(tty_restored(child.master));
    close(child.master);
}

}  // namespace
