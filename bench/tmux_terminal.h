// A private tmux server with one pane, driven through one control-mode client, for the
// benchmarks that time what the user waits for in a real terminal; and the small process
// helpers they share.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace bench {

using Clock = std::chrono::steady_clock;

inline double since(Clock::time_point t) {
    return std::chrono::duration<double>(Clock::now() - t).count();
}

inline pid_t spawn(const std::vector<std::string>& args, int in_fd, int out_fd) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (in_fd >= 0) posix_spawn_file_actions_adddup2(&actions, in_fd, STDIN_FILENO);
    if (out_fd >= 0) posix_spawn_file_actions_adddup2(&actions, out_fd, STDOUT_FILENO);
    // The tmux server lives on after its starter: it must not hold the bench's output open.
    if (in_fd < 0) posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

inline int run_quietly(const std::vector<std::string>& args) {
    const int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
    const pid_t pid = spawn(args, -1, null_fd);
    close(null_fd);
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) < 0) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline std::string shell_quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// A private tmux server with one pane (80 x 24 unless told), driven through one
// control-mode client so that looking at the screen costs no process start per look.
class Terminal {
public:
    explicit Terminal(std::string socket, int columns = 80, int rows = 24) : socket_(std::move(socket)) {
        run_quietly({"tmux", "-L", socket_, "-f", "/dev/null", "new-session", "-d", "-x",
                     std::to_string(columns), "-y", std::to_string(rows), "-s", "bench",
                     "sleep 1000000"});
        int to_tmux[2], from_tmux[2];
        if (pipe2(to_tmux, O_CLOEXEC) != 0 || pipe2(from_tmux, O_CLOEXEC) != 0) std::exit(2);
        client_ = spawn({"tmux", "-L", socket_, "-C", "attach", "-f", "no-output", "-t", "bench"},
                        to_tmux[0], from_tmux[1]);
        close(to_tmux[0]);
        close(from_tmux[1]);
        to_ = to_tmux[1];
        from_ = fdopen(from_tmux[0], "r");
        if (client_ < 0 || !from_) {
            std::fprintf(stderr, "tmux control client did not start\n");
            std::exit(2);
        }
        read_reply();  // the attach itself answers first
        command("set-option -g status off");
        const std::vector<std::string> pid = command("display-message -p '#{pid}'");
        server_ = pid.empty() ? -1 : static_cast<pid_t>(std::atol(pid[0].c_str()));
    }
    ~Terminal() {
        const std::string kill_server = "kill-server\n";  // no reply comes: the server is gone
        if (write(to_, kill_server.data(), kill_server.size()) < 0) std::perror("tmux");
        close(to_);
        std::fclose(from_);
        kill(client_, SIGTERM);
        waitpid(client_, nullptr, 0);
        if (server_ > 0) kill(server_, SIGKILL);  // whatever kill-server left behind
    }
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    // Sends one command and returns the lines of its reply.
    std::vector<std::string> command(const std::string& cmd) {
        const std::string line = cmd + "\n";
        if (write(to_, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
            throw std::runtime_error("tmux control client gone");
        return read_reply();
    }

    // Starts `cmd` in the pane (ending what ran there) and returns the moment it was asked.
    Clock::time_point start(const std::string& cmd) {
        const Clock::time_point t = Clock::now();
        command("respawn-pane -k -t bench " + shell_quote(cmd));
        return t;
    }

    // Seconds from `t0` until `text` is on the screen, looked for every `poll_us`; -1 when
    // it is not there after `limit` seconds.
    double seconds_until(const std::string& text, Clock::time_point t0, double limit, int poll_us = 200) {
        while (since(t0) < limit) {
            if (shows(text)) return since(t0);
            usleep(static_cast<useconds_t>(poll_us));
        }
        return -1;
    }

    bool shows(const std::string& text) {
        for (const std::string& l : command("capture-pane -p -t bench")) {
            if (l.find(text) != std::string::npos) return true;
        }
        return false;
    }

private:
    // The lines between the next %begin and its %end; notifications outside are skipped.
    std::vector<std::string> read_reply() {
        std::vector<std::string> reply;
        bool in_block = false;
        char buf[4096];
        while (std::fgets(buf, sizeof buf, from_)) {
            std::string l(buf);
            if (!l.empty() && l.back() == '\n') l.pop_back();
            if (!in_block) {
                in_block = l.rfind("%begin ", 0) == 0;
                continue;
            }
            if (l.rfind("%end ", 0) == 0 || l.rfind("%error ", 0) == 0) return reply;
            reply.push_back(std::move(l));
        }
        throw std::runtime_error("tmux control client ended");
    }

    std::string socket_;
    pid_t client_ = -1;
    pid_t server_ = -1;
    int to_ = -1;
    FILE* from_ = nullptr;
};

}  // namespace bench
