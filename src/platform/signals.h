// Signals: the handlers that always give the terminal back (crash, SIGTERM, SIGHUP,
// SIGTSTP) and the flags that the key reader and long operations read.
#pragma once

#include <termios.h>

#include <cstddef>

namespace vx::signals {

// What the handlers need to put the terminal back without calling anything unsafe in a
// signal handler: the terminal fd, the termios to restore and to re-enter, and the
// byte sequences that leave and re-enter the full-screen modes.
struct TerminalState {
    int fd = -1;
    termios saved{};
    termios raw{};
    char leave[512] = {};
    std::size_t leave_len = 0;
    char enter[512] = {};
    std::size_t enter_len = 0;
};

// Installs every handler: SIGPIPE and SIGXFSZ ignored, SIGTERM/SIGHUP/SIGINT flags,
// SIGTSTP/SIGCONT, SIGWINCH, and the crash signals.
void install();

// The terminal that is in full-screen mode now (copied), or none. Handlers use it.
void set_terminal(const TerminalState* state);
// Puts the terminal back (async-signal-safe; also used on normal exit paths).
void restore_terminal();

// The write end of the self-pipe that wakes the key reader: each signal writes one byte
// ('S' for a flag, 'R' for a resize).
void set_wake_fd(int fd);

// SIGTERM or SIGHUP arrived: the program must shut down. The exit code is 0 for SIGTERM
// and 1 for SIGHUP.
bool terminate_requested();
int termination_exit_code();

// SIGINT from outside: the interrupted mark that long operations check. take_* clears it.
bool interrupted();
bool take_interrupted();

// The program was stopped and continued: the screen must be repainted.
bool take_continued();

// The crash text for a signal ("Shit, I'm crashing \nSignal SIGSEGV detected by your
// CPU", "Signal SIGILL", "Signal %d"), written into buf; returns its length.
std::size_t crash_text(int sig, char* buf, std::size_t size);

// For tests: clears the flags.
void reset_flags_for_tests();

}  // namespace vx::signals
