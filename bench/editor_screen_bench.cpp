// The editor's screen: the Release `vormix` started in a real terminal (tmux, 80 x 24)
// on a 100 MB file of 2,000,000 lines, until its first line is on the screen, against the
// terminal editors installed (vim, nano, mcedit, dte), each the median of five runs on a
// warm cache; then a 1 GB file of 20,000,000 lines against the fastest of them (median of
// three); for Vormix also the time until the reading box is gone (the editor takes keys).
// Then, on the headless console, what a typed character and a PageDown cost in the
// 100 MB file: the time of the redraw and the bytes sent to the terminal.
// Goals: the first screen at most 0.5 times the fastest editor (100 MB) and 0.25 times
// (1 GB); a keystroke under 5 ms; a typed character at most 55 bytes (the fewest measured
// for the peers); a PageDown at most 1.1 times the text of the new rows.
// Usage: editor_screen_bench [DIR] [--no-1gb]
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
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "editor/open_editor.h"
#include "platform/headless_console.h"
#include "platform/key_reader.h"
#include "platform/screen.h"
#include "shell/state_reset.h"
#include "ui/modal_loop.h"

#include "bench_timing.h"
#include "tmux_terminal.h"

namespace {

constexpr long kLines = 2000000, kBigLines = 20000000;
constexpr int kRuns = 5, kBigRuns = 3;
constexpr double kPeerTimeoutSeconds = 30, kBigTimeoutSeconds = 180;
constexpr const char* kFirstLine = "L0000001 the first line of the editor benchmark";

using bench::Clock;
using bench::run_quietly;
using bench::shell_quote;
using bench::Terminal;

// `lines` lines of 50 bytes: "L0000001 ..." padded with words.
void ensure_file(const std::string& path, long lines) {
    struct stat st {};
    if (stat(path.c_str(), &st) == 0 && st.st_size == lines * 50) return;
    std::printf("making %s\n", path.c_str());
    std::fflush(stdout);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::perror(path.c_str());
        std::exit(2);
    }
    std::string line;
    for (long i = 1; i <= lines; ++i) {
        char head[32];
        std::snprintf(head, sizeof head, "L%07ld ", i);
        line = head;
        line += i == 1 ? "the first line of the editor benchmark" : "int value = other + 42; // words";
        line.resize(49, ' ');
        line[48] = i == 1 ? ' ' : ';';
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), f);
    }
    std::fclose(f);
}

// Seconds from the start of `cmd` until the file's first line shows; with `ready`, also
// until the text `busy` has gone again (Vormix's reading box).
double time_to_first_line(Terminal& term, const std::string& cmd, double limit, double* ready = nullptr,
                          const char* busy = nullptr) {
    const Clock::time_point t0 = term.start(cmd);
    const double seconds = term.seconds_until(kFirstLine, t0, limit, 500);
    if (seconds >= 0 && ready) {
        *ready = seconds;
        while (term.shows(busy) && bench::since(t0) < limit) usleep(500);
        *ready = bench::since(t0);
    }
    term.start("sleep 1000000");
    if (seconds < 0) throw std::runtime_error("no first line in time: " + cmd);
    return seconds;
}

struct Shown {
    double first = 0;  // median seconds to the first line
    double ready = 0;  // median seconds until the busy text went (when asked for)
};

Shown median_first_line(Terminal& term, const std::string& cmd, int runs = kRuns,
                        double limit = kPeerTimeoutSeconds, const char* busy = nullptr) {
    time_to_first_line(term, cmd, limit);  // warms the cache
    std::vector<double> t, r;
    for (int i = 0; i < runs; ++i) {
        double ready = 0;
        t.push_back(time_to_first_line(term, cmd, limit, busy ? &ready : nullptr, busy));
        r.push_back(ready);
    }
    return {bench::median(t), bench::median(r)};
}

// The same for a peer, which may refuse the file (mcedit has a size limit): nothing then.
std::optional<double> peer_first_line(Terminal& term, const std::string& cmd, int runs = kRuns,
                                      double limit = kPeerTimeoutSeconds) {
    try {
        return median_first_line(term, cmd, runs, limit).first;
    } catch (const std::runtime_error&) {
        return std::nullopt;
    }
}

bool installed(const char* program) {
    return run_quietly({"sh", "-c", std::string("command -v ") + program}) == 0;
}

bool first_screen(const std::string& vormix, const std::string& file, const std::string& big_file) {
    Terminal term("vormix-editor-bench-" + std::to_string(getpid()));
    char scratch[] = "/var/tmp/vormix-editor-state-XXXXXX";
    if (!mkdtemp(scratch)) std::exit(2);
    struct Peer {
        const char* name;
        std::string cmd;
    };
    const std::string q = shell_quote(file);
    std::vector<Peer> peers;
    if (installed("vim")) peers.push_back({"vim", "exec vim -u NONE -i NONE -n " + q});
    if (installed("nano")) peers.push_back({"nano", "exec nano -I " + q});
    if (installed("mcedit")) peers.push_back({"mcedit", "exec env HOME=" + shell_quote(scratch) + " mcedit " + q});
    if (installed("dte")) peers.push_back({"dte", "exec env HOME=" + shell_quote(scratch) + " dte " + q});
    double fastest = 0;
    std::string fastest_name;
    for (const Peer& p : peers) {
        const std::optional<double> shown = peer_first_line(term, p.cmd);
        if (!shown) {
            std::printf("  %-8s did not show the first line within %.0f s\n", p.name, kPeerTimeoutSeconds);
            continue;
        }
        const double t = *shown;
        std::printf("  %-8s first line after %.3f s\n", p.name, t);
        std::fflush(stdout);
        if (fastest_name.empty() || t < fastest) {
            fastest = t;
            fastest_name = p.name;
        }
    }
    const std::string vormix_cmd = "exec env VORMIX=" + shell_quote(scratch) + " " + shell_quote(vormix) + " ";
    const Shown vx = median_first_line(term, vormix_cmd + q, kRuns, kPeerTimeoutSeconds, "Reading File");
    std::printf("  vormix   first line after %.3f s, reading box gone after %.3f s\n", vx.first, vx.ready);
    bool pass = true;
    if (fastest_name.empty()) {
        std::printf("  first screen: vormix %.3f s; no peer installed, no goal\n", vx.first);
    } else {
        const double goal = 0.5 * fastest;
        pass = vx.first <= goal;
        std::printf("  first screen of 100 MB: goal<=%.3f s (0.5 x %s) measured=%.3f s %s\n", goal,
                    fastest_name.c_str(), vx.first, pass ? "PASS" : "FAIL");
    }
    if (!big_file.empty()) {
        // The 1 GB file against the fastest peer of the 100 MB round.
        const std::string bq = shell_quote(big_file);
        std::optional<double> peer;
        for (const Peer& p : peers) {
            if (p.name != fastest_name) continue;
            peer = peer_first_line(term, p.cmd.substr(0, p.cmd.size() - q.size()) + bq, kBigRuns, kBigTimeoutSeconds);
            if (peer) std::printf("  %-8s first line of 1 GB after %.3f s\n", p.name, *peer);
            else std::printf("  %-8s did not show the first line of 1 GB within %.0f s\n", p.name, kBigTimeoutSeconds);
        }
        const Shown big = median_first_line(term, vormix_cmd + bq, kBigRuns, kBigTimeoutSeconds, "Reading File");
        std::printf("  vormix   first line of 1 GB after %.3f s, reading box gone after %.3f s\n", big.first,
                    big.ready);
        if (peer) {
            const double goal = 0.25 * *peer;
            const bool ok = big.first <= goal;
            std::printf("  first screen of 1 GB: goal<=%.3f s (0.25 x %s) measured=%.3f s %s\n", goal,
                        fastest_name.c_str(), big.first, ok ? "PASS" : "FAIL");
            pass = pass && ok;
        }
    }
    std::error_code ec;
    std::filesystem::remove_all(scratch, ec);
    return pass;
}

// The editor on the headless console in the big file, timed from the key wait hook
// (the end of the previous key's redraw) with the bytes the terminal would receive: a
// PageDown from the top, Down alone, and a character typed at the end and at the start
// of a line (each followed by Down, whose own cost is taken off).
bool keystrokes(const std::string& file) {
    vx::HeadlessConsole console(80, 25);
    vx::reset_screen_for_tests(&console);
    vx::install_key_reader(std::make_unique<vx::KeyReader>(console));
    vx::reset_program_state();
    struct Measure {
        std::vector<vx::KeyCode> keys;
        const char* what;  // nullptr: not measured
        double ms = 0;
        std::size_t bytes = 0;
    };
    std::vector<Measure> plan;
    plan.push_back({{vx::keys::PgDn}, "pgdn"});
    for (int i = 0; i < 9; ++i) plan.push_back({{vx::keys::Down}, "down"});
    for (int i = 0; i < 9; ++i) {
        plan.push_back({{vx::keys::End}, nullptr});
        plan.push_back({{vx::KeyCode('x'), vx::keys::Down}, "end"});
    }
    for (int i = 0; i < 9; ++i) {
        plan.push_back({{vx::keys::Home}, nullptr});
        plan.push_back({{vx::KeyCode('x'), vx::keys::Down}, "start"});
    }
    std::size_t step = 0;
    Clock::time_point t0;
    std::size_t b0 = 0;
    bool started = false;
    vx::set_key_wait_hook([&] {
        if (console.pending() > 0) return;
        if (started && step > 0 && step <= plan.size()) {
            plan[step - 1].ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
            plan[step - 1].bytes = console.bytes_written() - b0;
        }
        started = true;
        t0 = Clock::now();
        b0 = console.bytes_written();
        if (step < plan.size()) {
            for (vx::KeyCode k : plan[step].keys) console.push_key(k);
        } else {
            console.push_keys({vx::keys::F(3), vx::KeyCode('Y')});
        }
        ++step;
    });
    vx::editor::open_editor(file, vx::KeyCode(), false);
    vx::set_key_wait_hook({});
    vx::install_key_reader(nullptr);
    vx::reset_screen_for_tests(nullptr);
    auto median_of = [&](const char* what, bool bytes) {
        std::vector<double> v;
        for (const Measure& m : plan)
            if (m.what && std::strcmp(m.what, what) == 0) v.push_back(bytes ? static_cast<double>(m.bytes) : m.ms);
        return bench::median(v);
    };
    const double down_bytes = median_of("down", true), down_ms = median_of("down", false);
    const double end_bytes = median_of("end", true) - down_bytes, start_bytes = median_of("start", true) - down_bytes;
    const double key_ms = std::max({median_of("end", false), median_of("start", false), down_ms});
    const double page_bytes = median_of("pgdn", true), page_ms = median_of("pgdn", false);
    // The 23 rows of 49 characters that come into view.
    const double page_text = 23.0 * 49.0;
    const bool ms_ok = key_ms < 5.0, bytes_ok = end_bytes <= 55.0, page_ok = page_bytes <= 1.1 * page_text;
    std::printf("  keystroke redraw in 2,000,000 lines (slowest of a character + Down, Down): goal<5 ms "
                "measured=%.3f ms %s\n", key_ms, ms_ok ? "PASS" : "FAIL");
    std::printf("  bytes for a character typed at the end of a line: goal<=55 measured=%.0f %s "
                "(at the start of a line, the row shifting: %.0f; Down alone: %.0f)\n",
                end_bytes, bytes_ok ? "PASS" : "FAIL", start_bytes, down_bytes);
    std::printf("  bytes for a PageDown (%.2f ms): goal<=%.0f measured=%.0f %s\n", page_ms, 1.1 * page_text,
                page_bytes, page_ok ? "PASS" : "FAIL");
    return ms_ok && bytes_ok && page_ok;
}

}  // namespace

int main(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN);
    std::string base = "/var/tmp";
    bool big = true;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--no-1gb") == 0) big = false;
        else base = argv[i];
    }
    const char* other = std::getenv("VORMIX_BENCH_BINARY");
    const std::string vormix = other && *other ? other : VORMIX_BINARY;
    const std::string file = base + "/vormix-editor-2M.txt";
    ensure_file(file, kLines);
    const std::string big_file = big ? base + "/vormix-editor-20M.txt" : std::string();
    if (big) ensure_file(big_file, kBigLines);
    std::printf("editor screen (%s, %ld lines, %s)\n", file.c_str(), kLines, vormix.c_str());
    try {
        bool pass = keystrokes(file);
        pass = first_screen(vormix, file, big_file) && pass;
        return pass ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "editor_screen_bench: %s\n", e.what());
        return 2;
    }
}
