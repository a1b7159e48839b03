// Speed of the copy engine against cp on the same files: one 1 GiB file (throughput at
// least 0.9 times `cp --reflink=auto --preserve=timestamps`) and a tree of 20,000
// directories and 100,000 small files (at most 1.3 times the time of
// `cp -r --preserve=mode,timestamps`), on the machine's disk and on tmpfs.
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

#include "fileops/copy_engine.h"

#include "bench_timing.h"

namespace {

using bench::median;
using bench::median_time;
using bench::seconds_of;

constexpr int kRuns = 5;
constexpr long long kBigFile = 1LL << 30;
constexpr int kTopDirs = 100;
constexpr int kSubDirs = 200;    // per top directory: 20,000 in all
constexpr int kFilesPerDir = 5;  // 100,000 files
constexpr std::size_t kSmallFile = 700;

using Clock = std::chrono::steady_clock;

// The reference tool and Vormix timed in turns, so that neither meets the other's
// writeback or a neighbour's load alone: one discarded warm-up run each, then five
// rounds in alternating order; `clean` runs before each run, untimed, followed by sync. The two
// medians.
struct Timed {
    std::function<void()> clean;
    std::function<void()> run;
};
std::pair<double, double> paired_medians(const Timed& reference, const Timed& ours) {
    const auto once = [](const Timed& t) {
        t.clean();
        sync();
        return seconds_of(t.run);
    };
    once(reference);
    once(ours);
    std::vector<double> a, b;
    for (int i = 0; i < kRuns; ++i) {
        // Alternating which goes first cancels whatever the first run leaves the second.
        if (i % 2 == 0) {
            a.push_back(once(reference));
            b.push_back(once(ours));
        } else {
            b.push_back(once(ours));
            a.push_back(once(reference));
        }
    }
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    return {a[kRuns / 2], b[kRuns / 2]};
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
    hooks.report = [](const std::string& m) { std::fprintf(stderr, "engine: %s\n", m.c_str()); };
    vx::CopyOptions options;
    options.confirm_overwrite = false;
    return vx::CopySession(hooks, options);
}

void verdict(const char* what, const char* goal, double measured, bool pass, const char* note) {
    std::printf("  %-30s goal=%s measured=%.3fx %s (%s)\n", what, goal, measured,
                pass ? "PASS" : "FAIL", note);
    std::fflush(stdout);
}

void bench_in(const std::string& base, const char* label) {
    const std::string dir = base + "/vormix-copy-bench-" + std::to_string(getpid());
    mkdir(dir.c_str(), 0755);
    std::printf("%s (%s)\n", label, base.c_str());

    // One large file.
    std::string pattern(1 << 20, '\0');
    for (std::size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<char>(i * 131 + 7);
    const std::string big = dir + "/big";
    write_file(big, pattern, kBigFile);
    const std::string cp_big = dir + "/big.cp", vx_big = dir + "/big.vx";
    const auto [cp_file, vx_file] = paired_medians(
        {[&] { unlink(cp_big.c_str()); },
         [&] { shell("cp --reflink=auto --preserve=timestamps '" + big + "' '" + cp_big + "'"); }},
        {[&] { unlink(vx_big.c_str()); },
         [&] {
             auto session = quiet_session();
             if (session.copy_file(big, vx_big, vx::kCopyQuiet) != vx::kCopyDone) std::exit(1);
         }});
    char note[160];
    std::snprintf(note, sizeof note, "cp %.3fs = %.0f MB/s, vormix %.3fs = %.0f MB/s", cp_file,
                  kBigFile / cp_file / 1e6, vx_file, kBigFile / vx_file / 1e6);
    verdict("1 GiB file throughput", ">=0.90x", cp_file / vx_file, cp_file / vx_file >= 0.9, note);
    unlink(big.c_str());
    unlink(cp_big.c_str());
    unlink(vx_big.c_str());

    // A tree of small files.
    const std::string tree = dir + "/tree";
    make_tree(tree);
    const std::string cp_out = dir + "/cp-out", vx_out = dir + "/vx-out";
    const auto [cp_tree, vx_tree] = paired_medians(
        {[&] { shell("rm -rf '" + cp_out + "'"); },
         [&] { shell("cp -r --preserve=mode,timestamps '" + tree + "' '" + cp_out + "'"); }},
        {[&] {
             shell("rm -rf '" + vx_out + "'");
             mkdir(vx_out.c_str(), 0755);
         },
         [&] {
             auto session = quiet_session();
             if (session.copy_tree(tree, "*", vx_out, false) != vx::kCopyDone) std::exit(1);
         }});
    std::snprintf(note, sizeof note, "cp -r %.3fs, vormix %.3fs", cp_tree, vx_tree);
    verdict("20,000 dirs / 100,000 files", "<=1.30x", vx_tree / cp_tree, vx_tree / cp_tree <= 1.3,
            note);
    shell("rm -rf '" + dir + "'");
}

}  // namespace

int main(int argc, char** argv) {
    bench_in(argc > 1 ? argv[1] : "/var/tmp", "disk");
    bench_in(argc > 2 ? argv[2] : "/dev/shm", "tmpfs");
    return 0;
}
