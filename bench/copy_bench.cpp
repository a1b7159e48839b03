// Speed of the copy engine against cp on the same files: one 1 GiB file (throughput at
// least 0.9 times `cp --reflink=auto --preserve=timestamps`) and a tree of 20,000
// directories and 100,000 small files (at most 1.3 times the time of
// `cp -r --preserve=mode,timestamps`), on the machine's disk and on tmpfs. The two run
// in alternating pairs and are judged on their fastest rounds: a round can be slow for
// either program when the machine reclaims or compacts memory or the host takes the
// CPU, and the rounds slower than 1.5 times the fastest are listed with those counters.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "fileops/copy_dialogs.h"
#include "fileops/copy_engine.h"

#include "bench_timing.h"

namespace {

using bench::median;
using bench::seconds_of;

// Alternating pairs per case; each program is judged on its fastest round.
constexpr int kFileRounds = 9;
constexpr int kTreeRounds = 5;
constexpr long long kBigFile = 1LL << 30;
constexpr int kTopDirs = 100;
constexpr int kSubDirs = 200;    // per top directory: 20,000 in all
constexpr int kFilesPerDir = 5;  // 100,000 files
constexpr std::size_t kSmallFile = 700;

using Clock = std::chrono::steady_clock;

// The machine's memory counters (/proc/vmstat) and the time the hypervisor kept the
// CPUs (steal, /proc/stat) around one round: what reclaim, compaction, writeback and a
// busy host did meanwhile, to tell a slow round caused by the machine from one caused
// by the program.
struct MachineCounters {
    long long pgscan = 0, pgsteal = 0, allocstall = 0, compact = 0;
    long long dirtied = 0, written = 0, steal_ticks = 0;
};

MachineCounters read_machine_counters() {
    MachineCounters c;
    if (FILE* f = std::fopen("/proc/vmstat", "r")) {
        char key[128];
        long long v = 0;
        while (std::fscanf(f, "%127s %lld", key, &v) == 2) {
            const std::string k = key;
            if (k.rfind("pgscan_", 0) == 0 && k != "pgscan_anon" && k != "pgscan_file") c.pgscan += v;
            else if (k.rfind("pgsteal_", 0) == 0 && k != "pgsteal_anon" && k != "pgsteal_file")
                c.pgsteal += v;
            else if (k.rfind("allocstall_", 0) == 0) c.allocstall += v;
            else if (k == "compact_stall") c.compact += v;
            else if (k == "nr_dirtied") c.dirtied = v;
            else if (k == "nr_written") c.written = v;
        }
        std::fclose(f);
    }
    if (FILE* f = std::fopen("/proc/stat", "r")) {
        long long user, nice, sys, idle, iowait, irq, softirq, steal;
        if (std::fscanf(f, "cpu %lld %lld %lld %lld %lld %lld %lld %lld", &user, &nice, &sys, &idle,
                        &iowait, &irq, &softirq, &steal) == 8)
            c.steal_ticks = steal;
        std::fclose(f);
    }
    return c;
}

MachineCounters operator-(const MachineCounters& a, const MachineCounters& b) {
    return {a.pgscan - b.pgscan,   a.pgsteal - b.pgsteal, a.allocstall - b.allocstall,
            a.compact - b.compact, a.dirtied - b.dirtied, a.written - b.written,
            a.steal_ticks - b.steal_ticks};
}

bool machine_busy(const MachineCounters& d) {
    return d.pgscan > 0 || d.pgsteal > 0 || d.allocstall > 0 || d.compact > 0 || d.steal_ticks > 0;
}

struct Round {
    double seconds = 0;
    MachineCounters machine;  // what happened on the machine during the round
};

// The reference tool and Vormix timed in turns, so that neither meets the other's
// writeback or a neighbour's load alone: one discarded warm-up run each, then `rounds`
// pairs in alternating order; `clean` runs before each run, untimed, followed by sync.
struct Timed {
    std::function<void()> clean;
    std::function<void()> run;
};
struct PairedRounds {
    std::vector<Round> reference, ours;
};
PairedRounds paired_rounds(const Timed& reference, const Timed& ours, int rounds) {
    const auto once = [](const Timed& t) {
        t.clean();
        sync();
        Round r;
        const MachineCounters before = read_machine_counters();
        r.seconds = seconds_of(t.run);
        r.machine = read_machine_counters() - before;
        return r;
    };
    once(reference);
    once(ours);
    PairedRounds out;
    for (int i = 0; i < rounds; ++i) {
        // Alternating which goes first cancels whatever the first run leaves the second.
        if (i % 2 == 0) {
            out.reference.push_back(once(reference));
            out.ours.push_back(once(ours));
        } else {
            out.ours.push_back(once(ours));
            out.reference.push_back(once(reference));
        }
    }
    return out;
}

double min_seconds(const std::vector<Round>& rounds) {
    double m = rounds.empty() ? 0 : rounds[0].seconds;
    for (const Round& r : rounds) m = std::min(m, r.seconds);
    return m;
}

double median_seconds(const std::vector<Round>& rounds) {
    std::vector<double> t;
    for (const Round& r : rounds) t.push_back(r.seconds);
    return median(std::move(t));
}

// Every round slower than 1.5 times its program's fastest, with what the machine did
// meanwhile.
void report_slow_rounds(const char* who, const std::vector<Round>& rounds) {
    const double fastest = min_seconds(rounds);
    for (std::size_t i = 0; i < rounds.size(); ++i) {
        const Round& r = rounds[i];
        if (r.seconds <= 1.5 * fastest) continue;
        const MachineCounters& m = r.machine;
        std::printf("    slow round %zu %-6s %.3fs (%.1fx its fastest): pgscan=%lld pgsteal=%lld "
                    "allocstall=%lld compact_stall=%lld steal=%lld ticks dirtied=%lld "
                    "written=%lld pages -> %s\n",
                    i + 1, who, r.seconds, r.seconds / fastest, m.pgscan, m.pgsteal, m.allocstall,
                    m.compact, m.steal_ticks, m.dirtied, m.written,
                    machine_busy(m) ? "the machine (reclaim, compaction or host)"
                                    : "no reclaim, compaction or steal seen");
    }
}

void shell(const std::string& cmd) {
    if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "failed: %s\n", cmd.c_str());
}

void write_file(const std::string& path, const std::string& data, long long size) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) {
        std::perror(path.c_str());
        std::exit(1);
    }
    for (long long done = 0; done < size;) {
        const auto n = static_cast<std::size_t>(std::min<long long>(size - done, data.size()));
        if (write(fd, data.data(), n) != static_cast<ssize_t>(n)) {
            std::perror(path.c_str());
            std::exit(1);
        }
        done += static_cast<long long>(n);
    }
    close(fd);
}

void make_tree(const std::string& root) {
    mkdir(root.c_str(), 0755);
    const std::string data(kSmallFile, 'x');
    for (int t = 0; t < kTopDirs; ++t) {
        const std::string top = root + "/d" + std::to_string(t);
        mkdir(top.c_str(), 0755);
        for (int s = 0; s < kSubDirs; ++s) {
            const std::string sub = top + "/s" + std::to_string(s);
            mkdir(sub.c_str(), 0755);
            for (int f = 0; f < kFilesPerDir; ++f) {
                write_file(sub + "/file" + std::to_string(f) + ".txt", data, kSmallFile);
            }
        }
    }
}

vx::CopySession quiet_session() {
    vx::CopyHooks hooks;
    hooks.report = [](const vx::CopyReport& r) { std::fprintf(stderr, "engine: %s\n", vx::copy_message(r).c_str()); };
    vx::CopyOptions options;
    options.confirm_overwrite = false;
    return vx::CopySession(hooks, options);
}

void verdict(const char* what, const char* goal, double measured, bool pass, const char* note) {
    std::printf("  %-30s goal=%s measured=%.3fx %s (%s)\n", what, goal, measured,
                pass ? "PASS" : "FAIL", note);
    std::fflush(stdout);
}

void bench_in(const std::string& base, const char* label, bool file_only) {
    const std::string dir = base + "/vormix-copy-bench-" + std::to_string(getpid());
    mkdir(dir.c_str(), 0755);
    std::printf("%s (%s)\n", label, base.c_str());

    // One large file.
    std::string pattern(1 << 20, '\0');
    for (std::size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<char>(i * 131 + 7);
    const std::string big = dir + "/big";
    write_file(big, pattern, kBigFile);
    const std::string cp_big = dir + "/big.cp", vx_big = dir + "/big.vx";
    const PairedRounds file_rounds = paired_rounds(
        {[&] { unlink(cp_big.c_str()); },
         [&] { shell("cp --reflink=auto --preserve=timestamps '" + big + "' '" + cp_big + "'"); }},
        {[&] { unlink(vx_big.c_str()); },
         [&] {
             auto session = quiet_session();
             if (!session.copy_file(big, vx_big, vx::kCopyQuiet)) std::exit(1);
         }},
        kFileRounds);
    // Judged on the fastest round of each: a slow round is the machine's, not the copy's.
    const double cp_file = min_seconds(file_rounds.reference);
    const double vx_file = min_seconds(file_rounds.ours);
    char note[240];
    std::snprintf(note, sizeof note,
                  "min of %d alternating pairs: cp %.3fs = %.0f MB/s, vormix %.3fs = %.0f MB/s; "
                  "median cp %.3fs, vormix %.3fs",
                  kFileRounds, cp_file, kBigFile / cp_file / 1e6, vx_file, kBigFile / vx_file / 1e6,
                  median_seconds(file_rounds.reference), median_seconds(file_rounds.ours));
    verdict("1 GiB file throughput", ">=0.90x", cp_file / vx_file, cp_file / vx_file >= 0.9, note);
    report_slow_rounds("cp", file_rounds.reference);
    report_slow_rounds("vormix", file_rounds.ours);
    std::fflush(stdout);
    unlink(big.c_str());
    unlink(cp_big.c_str());
    unlink(vx_big.c_str());
    if (file_only) {
        rmdir(dir.c_str());
        return;
    }

    // A tree of small files.
    const std::string tree = dir + "/tree";
    make_tree(tree);
    const std::string cp_out = dir + "/cp-out", vx_out = dir + "/vx-out";
    const PairedRounds tree_rounds = paired_rounds(
        {[&] { shell("rm -rf '" + cp_out + "'"); },
         [&] { shell("cp -r --preserve=mode,timestamps '" + tree + "' '" + cp_out + "'"); }},
        {[&] {
             shell("rm -rf '" + vx_out + "'");
             mkdir(vx_out.c_str(), 0755);
         },
         [&] {
             auto session = quiet_session();
             if (!session.copy_tree(tree, "*", vx_out, false)) std::exit(1);
         }},
        kTreeRounds);
    const double cp_tree = min_seconds(tree_rounds.reference);
    const double vx_tree = min_seconds(tree_rounds.ours);
    std::snprintf(note, sizeof note,
                  "min of %d alternating pairs: cp -r %.3fs, vormix %.3fs; median cp -r %.3fs, "
                  "vormix %.3fs",
                  kTreeRounds, cp_tree, vx_tree, median_seconds(tree_rounds.reference),
                  median_seconds(tree_rounds.ours));
    verdict("20,000 dirs / 100,000 files", "<=1.30x", vx_tree / cp_tree, vx_tree / cp_tree <= 1.3,
            note);
    report_slow_rounds("cp", tree_rounds.reference);
    report_slow_rounds("vormix", tree_rounds.ours);
    shell("rm -rf '" + dir + "'");
}

}  // namespace

// copy_bench [--file] [disk-dir [tmpfs-dir]]: --file times the big file alone.
int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    const bool file_only = !args.empty() && args[0] == "--file";
    if (file_only) args.erase(args.begin());
    bench_in(args.size() > 0 ? args[0] : "/var/tmp", "disk", file_only);
    bench_in(args.size() > 1 ? args[1] : "/dev/shm", "tmpfs", file_only);
    return 0;
}
