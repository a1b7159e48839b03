// The viewer as the user waits for it: the Release `vormix` in a real terminal (tmux,
// 80 x 24) on a 4 GiB file (sparse), from the key that opens the viewer until its first
// screen shows, and from End until the last screen shows; the memory the open viewer
// adds to the panels'. `less -n` on the same file in the same terminal is the reference.
// Goals: first screen and last screen each under 0.05 s, memory under 8 MiB more.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_timing.h"
#include "tmux_terminal.h"

namespace {

using bench::Clock;
using bench::shell_quote;
using bench::Terminal;

// kRuns timed rounds follow one warm-up round. kTimeoutSeconds bounds every wait for a screen.
constexpr int kRuns = 5;
constexpr double kTimeGoal = 0.05;
constexpr double kMemoryGoalMiB = 8;
constexpr double kTimeoutSeconds = 30;
constexpr unsigned long long kSize = 4ull << 30;
// Each mark appears only at one end of the file, so seeing it tells which screen is shown.
constexpr const char* kFirstMark = "ALPHA-MARK";
constexpr const char* kLastMark = "OMEGA-MARK";

// Text at the start and at the end, holes between.
void make_file(const std::string& path) {
    // O_TRUNC empties any earlier file. The tail written at the end then sets the size to kSize
    // and leaves a hole between head and tail.
    const int fd = open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0644);
    if (fd < 0) {
        std::perror(path.c_str());
        std::exit(2);
    }
    std::string head;
    for (int i = 0; i < 100; ++i) head += std::string(kFirstMark) + " line " + std::to_string(i) + "\n";
    // The leading line feed ends the line the hole's zero bytes form, so each OMEGA-MARK line
    // begins a line of its own.
    std::string tail = "\n";
    for (int i = 0; i < 100; ++i) tail += std::string(kLastMark) + " line " + std::to_string(i) + "\n";
    bool ok = pwrite(fd, head.data(), head.size(), 0) == static_cast<ssize_t>(head.size());
    // The tail ends exactly at kSize. This write runs only if the head went in whole.
    ok = ok && pwrite(fd, tail.data(), tail.size(), static_cast<off_t>(kSize - tail.size())) ==
                   static_cast<ssize_t>(tail.size());
    close(fd);
    if (!ok) {
        std::fprintf(stderr, "could not write %s\n", path.c_str());
        std::exit(2);
    }
}

// A negative result from seconds_until means the text did not show within kTimeoutSeconds. The
// throw ends the whole measurement with status 2 in main.
double wait_for(Terminal& term, const std::string& text, Clock::time_point t0) {
    const double seconds = term.seconds_until(text, t0, kTimeoutSeconds);
    if (seconds >= 0) return seconds;
    throw std::runtime_error("'" + text + "' did not show in time");
}

// Resident memory of a process in KiB.
long resident_kib(long pid) {
    // VmRSS in /proc/<pid>/status is given in kB. atol skips the spaces after the colon and stops
    // at " kB". The result is -1 when the file or the line is absent.
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line)) {
        // rfind at position 0 is a prefix test.
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    }
    return -1;
}

struct Times {
    // extra_mib is only set in vormix_round; less rounds leave it 0.
    double open = 0, end = 0, extra_mib = 0;
};

Times vormix_round(Terminal& term, const std::string& vormix, const std::string& dir) {
    // mkdtemp replaces the X's with a fresh name. Pointing VORMIX at a new empty directory makes
    // every round start without setup, histories or last directories from an earlier one.
    char scratch[] = "/var/tmp/vormix-viewer-state-XXXXXX";
    if (!mkdtemp(scratch)) std::exit(2);
    // exec makes the shell become vormix, so the pane's pid is the program's pid. The same
    // directory opens in both panels.
    term.start("exec env VORMIX=" + shell_quote(scratch) + " " + shell_quote(vormix) + " " +
               shell_quote(dir) + " " + shell_quote(dir));
    // Seeing big.bin means the panels are drawn before any memory reading or timing starts.
    wait_for(term, "big.bin", Clock::now());
    const std::vector<std::string> pid = term.command("display-message -p -t bench '#{pane_pid}'");
    // -1 when tmux printed no line.
    const long vx_pid = pid.empty() ? -1 : std::atol(pid[0].c_str());
    // The cursor starts on "..": Down, then "z" views the file.
    Times t;
    // Taken with the panels already shown, so the later difference is what the open viewer adds.
    const long before = resident_kib(vx_pid);
    // The clock starts just before the keys are sent, so the time runs from key to screen as the
    // user sees it.
    Clock::time_point t0 = Clock::now();
    term.command("send-keys -t bench Down z");
    t.open = wait_for(term, kFirstMark, t0);
    t0 = Clock::now();
    term.command("send-keys -t bench End");
    t.end = wait_for(term, kLastMark, t0);
    // Read while the viewer is still open at its last screen.
    t.extra_mib = static_cast<double>(resident_kib(vx_pid) - before) / 1024.0;
    // The pane is given an idle command between rounds.
    term.start("sleep 1000000");
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing.
    std::filesystem::remove_all(scratch, ec);
    return t;
}

Times less_round(Terminal& term, const std::string& file) {
    Times t;
    // Here t0 comes from starting less, so the open time includes less starting up. -n turns off
    // line numbers, so jumping to the end does not count lines through 4 GiB.
    Clock::time_point t0 = term.start("exec less -n " + shell_quote(file));
    t.open = wait_for(term, kFirstMark, t0);
    t0 = Clock::now();
    // G is less's go-to-end, the counterpart of vormix's End.
    term.command("send-keys -t bench G");
    t.end = wait_for(term, kLastMark, t0);
    term.start("sleep 1000000");
    return t;
}

}  // namespace

int main(int argc, char** argv) {
    // A write to a closed pipe then fails with an error instead of ending the process.
    std::signal(SIGPIPE, SIG_IGN);
    const std::string base = argc > 1 ? argv[1] : "/var/tmp";
    const char* other = std::getenv("VORMIX_BENCH_BINARY");
    // A non-empty VORMIX_BENCH_BINARY overrides the built-in binary path.
    const std::string vormix = other && *other ? other : VORMIX_BINARY;
    const std::string dir = base + "/vormix-viewer-bench";
    std::filesystem::create_directories(dir);
    const std::string file = dir + "/big.bin";
    make_file(file);
    std::printf("viewer in a terminal (%s, 4 GiB sparse, %s)\n", file.c_str(), vormix.c_str());
    int status = 0;
    try {
        Terminal term("vormix-viewer-bench-" + std::to_string(getpid()));
        // This round's times are discarded.
        vormix_round(term, vormix, dir);  // warms the caches
        std::vector<double> open, end, mem, less_open, less_end;
        // vormix and less rounds alternate, so both run under similar cache and system conditions.
        for (int i = 0; i < kRuns; ++i) {
            const Times v = vormix_round(term, vormix, dir);
            const Times l = less_round(term, file);
            open.push_back(v.open);
            end.push_back(v.end);
            mem.push_back(v.extra_mib);
            less_open.push_back(l.open);
            less_end.push_back(l.end);
        }
        const double o = bench::median(open), e = bench::median(end), m = bench::median(mem);
        const double lo = bench::median(less_open), le = bench::median(less_end);
        const auto line = [&](const char* what, double goal, double measured, const char* unit,
                              const std::string& extra) {
            // The goal is strict: measured must be below goal. Any FAIL makes the exit status 1.
            const bool pass = measured < goal;
            if (!pass) status = 1;
            std::printf("  %-34s goal=<%.3g%s measured=%.4f%s %s%s\n", what, goal, unit, measured, unit,
                        pass ? "PASS" : "FAIL", extra.c_str());
        };
        char ref[160];
        // The ratio is vormix over less. For example, 0.020 s against 0.040 s prints 0.50x, and
        // values under 1 mean vormix showed its screen sooner.
        std::snprintf(ref, sizeof ref, " (less -n %.4f s, ratio %.2fx; key to screen)", lo, o / lo);
        line("first screen after z", kTimeGoal, o, " s", ref);
        std::snprintf(ref, sizeof ref, " (less -n G %.4f s, ratio %.2fx)", le, e / le);
        line("last screen after End", kTimeGoal, e, " s", ref);
        line("memory the viewer adds", kMemoryGoalMiB, m, " MiB", "");
    } catch (const std::exception& ex) {
        std::fprintf(stderr, "viewer_terminal_bench: %s\n", ex.what());
        // An exception overrides any earlier status of 1.
        status = 2;
    }
    std::error_code ec;
    // Only the big file is removed; the directory stays for the next run.
    std::filesystem::remove(file, ec);
    return status;
}
