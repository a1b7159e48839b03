// The terminal console backend: raw mode, full-screen modes, diff flushes and input.
#include "platform/terminal_console.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/screen.h"
#include "platform/signals.h"
#include "platform/terminal_modes.h"

namespace vx {

namespace {

bool utf8_locale() {
    const char* cs = nl_langinfo(CODESET);
    return cs && (std::strcmp(cs, "UTF-8") == 0 || std::strcmp(cs, "utf8") == 0);
}

bool truecolor_wanted() {
    const char* c = std::getenv("COLORTERM");
    return c && (std::strcmp(c, "truecolor") == 0 || std::strcmp(c, "24bit") == 0);
}

void set_nonblock_cloexec(int fd) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    fcntl(fd, F_SETFD, FD_CLOEXEC);
}

template <std::size_t N>
std::size_t copy_into(char (&dst)[N], const std::string& src) {
    const std::size_t n = std::min(src.size(), N);
    std::memcpy(dst, src.data(), n);
    return n;
}

}  // namespace

void console_error(const char* call, int line, int err) {
    signals::restore_terminal();
    std::fprintf(stderr, "%s\n", console_error_text("ntmain", line, call, err).c_str());
    std::exit(1);
}

std::unique_ptr<TerminalConsole> TerminalConsole::open(std::string& error) {
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        error = "vormix: standard input and output must be a terminal";
        return nullptr;
    }
    std::unique_ptr<TerminalConsole> c(new TerminalConsole());
    c->kind_ = term_kind_from_env(std::getenv("TERM"));
    if (tcgetattr(c->in_, &c->saved_) != 0) console_error("tcgetattr", __LINE__, errno);
    c->erase_ = c->saved_.c_cc[VERASE] == 0x08 ? 0x08 : 0x7F;
    if (pipe(c->pipe_) != 0) {
        error = std::string("vormix: cannot create a pipe: ") + std::strerror(errno);
        return nullptr;
    }
    set_nonblock_cloexec(c->pipe_[0]);
    set_nonblock_cloexec(c->pipe_[1]);
    signals::set_wake_fd(c->pipe_[1]);

    c->raw_ = c->saved_;
    c->raw_.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    c->raw_.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | BRKINT | ISTRIP);
    c->raw_.c_cc[VMIN] = 1;
    c->raw_.c_cc[VTIME] = 0;

    c->update_size();
    c->start_cols_ = c->cols_;
    c->start_rows_ = c->rows_;
    c->renderer_ = std::make_unique<TerminalRenderer>(
        c->cols_, c->rows_, RendererOptions{c->kind_, truecolor_wanted(), !utf8_locale()});
    if (!c->enter()) {
        error = "vormix: cannot set up the terminal";
        return nullptr;
    }
    return c;
}

TerminalConsole::~TerminalConsole() {
    close();
    signals::set_wake_fd(-1);
    for (int fd : pipe_) {
        if (fd >= 0) ::close(fd);
    }
}

void TerminalConsole::publish_signal_state() {
    signals::TerminalState st;
    st.fd = out_;
    st.saved = saved_;
    st.raw = raw_;
    st.leave_len = copy_into(st.leave, leave_sequence(kind_));
    st.enter_len = copy_into(st.enter, enter_sequence(kind_));
    signals::set_terminal(&st);
}

bool TerminalConsole::enter() {
    if (tcsetattr(in_, TCSADRAIN, &raw_) != 0) console_error("tcsetattr", __LINE__, errno);
    active_ = true;
    publish_signal_state();
    write_out(enter_sequence(kind_));
    if (!title_.empty()) set_title(title_);
    renderer_->invalidate();
    if (user_screen_) show_normal_screen();
    return true;
}

// The alternate screen is cleared with the default pen (as at exit: after a resize tmux
// would pull rows that are not blank onto the normal screen) and left for the terminal's
// own one, whose cursor is kept (DECSC)
// for the way back. The command line takes the last row, which is empty: the shell's
// cursor stands at the start of an empty line or above it. Nothing else is written.
void TerminalConsole::show_normal_screen() {
    write_out("\x1b[0m\x1b[2J\x1b[?1049l\x1b" "7");
    renderer_->own_last_rows(1);
    renderer_->invalidate();
}

void TerminalConsole::set_user_screen(bool shown) {
    if (shown == user_screen_) return;
    user_screen_ = shown;
    if (!active_) return;
    if (shown) return show_normal_screen();
    // The command line row is cleared and the shell's cursor put back before the switch,
    // so the normal screen is again exactly what the shell left.
    write_out("\x1b[" + std::to_string(rows_) + ";1H\x1b[0m\x1b[2K\x1b" "8\x1b[?1049h");
    renderer_->own_last_rows(0);
    renderer_->invalidate();
}

void TerminalConsole::close() {
    if (!active_) return;
    if (size_requested_) request_size(start_cols_, start_rows_);
    signals::set_terminal(nullptr);
    write_out(leave_sequence(kind_));
    tcsetattr(in_, TCSADRAIN, &saved_);
    active_ = false;
}

void TerminalConsole::suspend() { close(); }

// From under the user screen the command line's row is cleared and the shell's cursor
// put back first (as when the panels come back); leaving the alternate screen then
// gives the child the normal screen with that cursor.
void TerminalConsole::hand_over() {
    if (!active_) return;
    if (user_screen_) write_out("\x1b[" + std::to_string(rows_) + ";1H\x1b[0m\x1b[2K\x1b" "8\x1b[?1049h");
    close();
}

// The size is left to the resize notice a change during the child left in the pipe, so
// that the screen's image follows it too.
void TerminalConsole::take_back() {
    if (active_) return;
    enter();
}

void TerminalConsole::resume() {
    if (active_) return;
    enter();
    update_size();
}

void TerminalConsole::write_out(std::string_view bytes) {
    const char* p = bytes.data();
    std::size_t n = bytes.size();
    while (n > 0) {
        const ssize_t w = ::write(out_, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN) {
                pollfd pfd{out_, POLLOUT, 0};
                poll(&pfd, 1, 100);
                continue;
            }
            console_error("write", __LINE__, errno);
        }
        p += w;
        n -= static_cast<std::size_t>(w);
    }
}

bool TerminalConsole::update_size() {
    winsize ws{};
    if (ioctl(out_, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0) return false;
    if (ws.ws_col == cols_ && ws.ws_row == rows_) return false;
    cols_ = ws.ws_col;
    rows_ = ws.ws_row;
    if (renderer_) renderer_->resize(cols_, rows_);
    return true;
}

void TerminalConsole::flush(const ScreenImage& image, Rect r, const CursorState& cursor) {
    if (!active_) return;
    if (user_screen_) {
        // Only the command line in the last row is Vormix's while the user screen shows.
        const int last = image.rows() - 1;
        if (r.y + r.h <= last) return;
        r.h = r.y + r.h - last;
        r.y = last;
    }
    const std::string bytes = renderer_->render(image, r, cursor);
    if (!bytes.empty()) write_out(bytes);
}

void TerminalConsole::invalidate() {
    if (renderer_) renderer_->invalidate();
}

void TerminalConsole::beep() { write_out("\a"); }

void TerminalConsole::set_title(std::string_view title) {
    title_ = std::string(title);
    if (active_) write_out(title_sequence(kind_, title_));
}

void TerminalConsole::request_size(int columns, int rows) {
    const std::string seq = resize_request_sequence(kind_, columns, rows);
    if (seq.empty()) return;
    size_requested_ = true;
    write_out(seq);
}

void TerminalConsole::send_query(std::string_view q) { write_out(q); }

RawInput TerminalConsole::read_input(int timeout_ms) {
    pollfd fds[2] = {{in_, POLLIN, 0}, {pipe_[0], POLLIN, 0}};
    for (;;) {
        const int n = poll(fds, 2, timeout_ms);
        if (n < 0) {
            if (errno == EINTR) continue;
            return {RawInput::Kind::Closed, {}, {}};
        }
        if (n == 0) return {RawInput::Kind::Timeout, {}, {}};
        break;
    }
    if (fds[1].revents & POLLIN) {
        char c = 0;
        if (::read(pipe_[0], &c, 1) == 1) {
            if (c == 'R') return {RawInput::Kind::Resize, {}, {}};
            if (c == 'S') return {RawInput::Kind::Signal, {}, {}};
            return {RawInput::Kind::WakeUp, {}, {}};
        }
    }
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
        char buf[4096];
        const ssize_t r = ::read(in_, buf, sizeof buf);
        if (r > 0) return {RawInput::Kind::Bytes, std::string(buf, static_cast<std::size_t>(r)), {}};
        if (r == 0 || (errno != EINTR && errno != EAGAIN)) return {RawInput::Kind::Closed, {}, {}};
    }
    return {RawInput::Kind::Timeout, {}, {}};
}

bool TerminalConsole::input_pending() {
    pollfd fds[2] = {{in_, POLLIN, 0}, {pipe_[0], POLLIN, 0}};
    return poll(fds, 2, 0) > 0;
}

void TerminalConsole::flush_input() { tcflush(in_, TCIFLUSH); }

void TerminalConsole::post_wakeup() {
    const char c = 'W';
    [[maybe_unused]] ssize_t r = ::write(pipe_[1], &c, 1);
}

}  // namespace vx
