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
#include "tmux_terminal.h"

extern char** environ;

namespace {

constexpr int kFiles = 100000;
constexpr int kRuns = 5;
constexpr double kGoal = 0.60;
constexpr double kTimeoutSeconds = 60;
// Every other name starts with a letter, so this file is the first of the list; it is
// short enough for the narrowest display form.
constexpr const char* kFirstName = "000-first";

using bench::Clock;
using bench::run_quietly;
using bench::shell_quote;
using bench::Terminal;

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
    const double seconds = term.seconds_until(kFirstName, t0, kTimeoutSeconds, 500);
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
