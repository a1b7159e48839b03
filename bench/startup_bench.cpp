// Time to the first screen: the Release `vormix` started in a real terminal (tmux, 80 x 24)
// in a directory of 100,000 files, until the name that sorts first is on the screen,
// against `ls -l` on the same directory; both panels on that directory, and one panel.
// Goal: at most 0.6 times `ls -l`, median of five alternating rounds on a warm cache.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <vector>

#include "config/setup_file.h"

#include "bench_timing.h"

extern char** environ;

namespace {

constexpr int kFiles = 100000;
constexpr int kRuns = 5;
constexpr double kGoal = 0.60;
constexpr double kTimeoutSeconds = 60;
// Every other name starts with a letter, so this file is the first of the list; it is
// short enough for the narrowest display form.
constexpr const char* kFirstName = "000-first";

using Clock = std::chrono::steady_clock;

double since(Clock::time_point t) {
    return std::chrono::duration<double>(Clock::now() - t).count();
}

// The directory is made once and kept for later runs: 100,000 files with names of 8 to
// 40 bytes and sizes up to 100 kB.
void ensure_directory_of_files(const std::string& dir) {
    std::error_code ec;
    std::size_t count = 0;
    if (std::filesystem::is_directory(dir, ec)) {
        for (auto it = std::filesystem::directory_iterator(dir, ec);
             !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
            ++count;
        if (count == static_cast<std::size_t>(kFiles) &&
            std::filesystem::exists(dir + "/" + kFirstName))
            return;
        std::filesystem::remove_all(dir, ec);
    }
    std::printf("making %s (%d files)\n", dir.c_str(), kFiles);
    std::fflush(stdout);
    std::filesystem::create_directories(dir);
    std::mt19937 rng(7);
    const std::string letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    const std::string chars = letters + "0123456789_-";
    const std::vector<std::string> exts = {"", "", ".c", ".txt", ".tar.gz", ".h", ".md"};
    std::unordered_set<std::string> used{kFirstName};
    const auto make = [&](const std::string& name, off_t size) {
        const int fd = open((dir + "/" + name).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        if (fd < 0) {
            std::perror(name.c_str());
            std::exit(2);
        }
        if (ftruncate(fd, size) != 0) std::perror("ftruncate");
        close(fd);
    };
    make(kFirstName, 1);
    while (static_cast<int>(used.size()) < kFiles) {
        const std::string ext = exts[rng() % exts.size()];
        const std::size_t len = 8 + rng() % 33;
        std::string name(1, letters[rng() % letters.size()]);
        while (name.size() + ext.size() < len) name += chars[rng() % chars.size()];
        name += ext;
        if (!used.insert(name).second) continue;
        make(name, static_cast<off_t>(rng() % 100000));
    }
}

pid_t spawn(const std::vector<std::string>& args, int in_fd, int out_fd) {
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

int run_quietly(const std::vector<std::string>& args) {
    const int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
    const pid_t pid = spawn(args, -1, null_fd);
    close(null_fd);
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) < 0) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string shell_quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// A private tmux server with one 80 x 24 pane, driven through one control-mode client so
// that looking at the screen costs no process start per look.
class Terminal {
public:
    explicit Terminal(std::string socket) : socket_(std::move(socket)) {
        run_quietly({"tmux", "-L", socket_, "-f", "/dev/null", "new-session", "-d", "-x", "80",
                     "-y", "24", "-s", "bench", "sleep 1000000"});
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

// One start of Vormix with fresh settings and state: seconds until the first name shows.
double time_to_first_screen(Terminal& term, const std::string& vormix, const std::string& dir,
                            bool one_panel) {
    char scratch[] = "/var/tmp/vormix-startup-state-XXXXXX";
    if (!mkdtemp(scratch)) std::exit(2);
    if (one_panel) {
        // The setup's start layout 0: a single list.
        const std::string setup_file = std::string(scratch) + "/vormix.set";
        vx::resetSetup();
        vx::loadSetup(setup_file);
        vx::setup().startLayout = 0;
        vx::saveSetup(setup_file);
    }
    const std::string cmd = "exec env VORMIX=" + shell_quote(scratch) + " " + shell_quote(vormix) +
                            " " + shell_quote(dir) + (one_panel ? "" : " " + shell_quote(dir));
    const Clock::time_point t0 = term.start(cmd);
    double seconds = -1;
    while (since(t0) < kTimeoutSeconds) {
        if (term.shows(kFirstName)) {
            seconds = since(t0);
            break;
        }
        usleep(500);
    }
    term.start("sleep 1000000");
    std::error_code ec;
    std::filesystem::remove_all(scratch, ec);
    if (seconds < 0) throw std::runtime_error("no list on the screen in time");
    return seconds;
}

double time_ls(const std::string& dir) {
    return bench::seconds_of([&] {
        if (run_quietly({"ls", "-l", dir}) != 0) std::fprintf(stderr, "ls failed\n");
    });
}

bool bench_case(Terminal& term, const std::string& vormix, const std::string& dir,
                bool one_panel) {
    // One discarded round each warms the cache, then the two alternate.
    time_ls(dir);
    time_to_first_screen(term, vormix, dir, one_panel);
    std::vector<double> ls, vx;
    for (int i = 0; i < kRuns; ++i) {
        if (i % 2 == 0) {
            ls.push_back(time_ls(dir));
            vx.push_back(time_to_first_screen(term, vormix, dir, one_panel));
        } else {
            vx.push_back(time_to_first_screen(term, vormix, dir, one_panel));
            ls.push_back(time_ls(dir));
        }
    }
    const double ls_med = bench::median(ls), vx_med = bench::median(vx);
    const double ratio = vx_med / ls_med;
    const bool pass = ratio <= kGoal;
    std::printf("  %-28s goal<=%.2fx measured=%.3fx %s (vormix median %.3f s min %.3f s, "
                "ls -l median %.3f s min %.3f s)\n",
                one_panel ? "one panel" : "both panels, one directory", kGoal, ratio,
                pass ? "PASS" : "FAIL", vx_med, *std::min_element(vx.begin(), vx.end()), ls_med,
                *std::min_element(ls.begin(), ls.end()));
    std::fflush(stdout);
    return pass;
}

}  // namespace

int main(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN);
    const std::string base = argc > 1 ? argv[1] : "/var/tmp";
    // VORMIX_BENCH_BINARY times another build of the program instead.
    const char* other = std::getenv("VORMIX_BENCH_BINARY");
    const std::string vormix = other && *other ? other : VORMIX_BINARY;
    const std::string dir = base + "/vormix-startup-100k";
    ensure_directory_of_files(dir);
    std::printf("start to first screen (%s, %d files, %s)\n", dir.c_str(), kFiles, vormix.c_str());
    try {
        Terminal term("vormix-startup-bench-" + std::to_string(getpid()));
        bool pass = bench_case(term, vormix, dir, false);
        pass = bench_case(term, vormix, dir, true) && pass;
        return pass ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "startup_bench: %s\n", e.what());
        return 2;
    }
}
