// Speed of the tree delete: a tree of 20,000 directories and 100,000 small files deleted
// by Vormix's delete (with its information box on a headless screen and the Esc poll)
// against `rm -r`, on the machine's disk and on tmpfs.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fileops/delete_dialogs.h"
#include "fileops/delete_tree.h"
#include "platform/headless_console.h"
#include "platform/key_reader.h"
#include "platform/screen.h"
#include "ui/colors.h"
#include "ui/window.h"

#include "bench_timing.h"

namespace {

using bench::median;
using bench::median_time;
using bench::seconds_of;

constexpr int kTop = 100;      // directories at the top of the tree
constexpr int kSub = 199;      // directories in each of them: 100 + 19,900 = 20,000
constexpr int kFilesTop = 5;   // files in each top directory: 500
constexpr int kFilesLeaf = 5;  // files in each leaf: 99,500
constexpr int kRuns = 5;
constexpr double kGoal = 1.3;

using Clock = std::chrono::steady_clock;

void die(const std::string& what) {
    std::perror(what.c_str());
    std::exit(2);
}

void make_dir(const std::string& path) {
    if (mkdir(path.c_str(), 0755) != 0) die(path);
}

void make_files(const std::string& dir, int n) {
    static const std::string contents(100, 'x');
    for (int i = 0; i < n; ++i) {
        const std::string p = dir + "/file" + std::to_string(i) + ".txt";
        const int fd = open(p.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        if (fd < 0) die(p);
        if (write(fd, contents.data(), contents.size()) != static_cast<ssize_t>(contents.size()))
            die(p);
        close(fd);
    }
}

// The tree in the page cache and written back, so that neither contestant competes with
// the writeback of the other's tree.
void build_tree(const std::string& root) {
    make_dir(root);
    for (int t = 0; t < kTop; ++t) {
        const std::string top = root + "/top" + std::to_string(t);
        make_dir(top);
        make_files(top, kFilesTop);
        for (int s = 0; s < kSub; ++s) {
            const std::string leaf = top + "/sub" + std::to_string(s);
            make_dir(leaf);
            make_files(leaf, kFilesLeaf);
        }
    }
    sync();
}

bool gone(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) != 0;
}

void bench_in(const std::string& base, const char* label, vx::HeadlessConsole& console) {
    const std::string root = base + "/vormix-delete-bench-" + std::to_string(getpid());
    std::vector<double> reference, measured;
    double rate = 0;  // box redraws a second, the most of any run
    // The two take turns on fresh trees, the first pair only to warm up.
    for (int run = 0; run <= kRuns; ++run) {
        build_tree(root);
        const std::string cmd = "rm -r '" + root + "'";
        const double r = seconds_of([&] {
            if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "rm failed\n");
        });
        if (!gone(root)) die("rm left " + root);

        build_tree(root);
        console.clear_flushes();
        const double m = seconds_of([&] {
            if (!vx::delete_tree(root, false)) std::fprintf(stderr, "delete_tree failed\n");
        });
        if (!gone(root)) die("delete_tree left " + root);
        if (run == 0) continue;
        reference.push_back(r);
        measured.push_back(m);
        int drawn = 0;  // rows of the box written (other flushes open, close or place the cursor)
        for (const vx::Rect& f : console.flushes()) drawn += f.w > 0 && f.h == 1 ? 1 : 0;
        rate = std::max(rate, drawn / 2 / m);  // two rows a redraw
    }
    const double ref = median(reference), got = median(measured);
    const double ratio = got / ref;
    std::printf("  %-6s rm -r %.3fs  delete_tree %.3fs  (box redraws: at most %.0f a second)\n",
                label, ref, got, rate);
    std::printf("  %-6s delete 20,000 dirs + 100,000 files  goal=<=%.2fx rm -r measured=%.2fx %s\n",
                label, kGoal, ratio, ratio <= kGoal ? "PASS" : "FAIL");
}

}  // namespace

int main(int argc, char** argv) {
    const std::string disk = argc > 1 ? argv[1] : "/var/tmp";
    const std::string tmpfs = argc > 2 ? argv[2] : "/dev/shm";

    vx::HeadlessConsole console(80, 25);
    vx::reset_screen_for_tests(&console);
    vx::install_key_reader(std::make_unique<vx::KeyReader>(console));
    vx::resetWindowsForTests();
    vx::loadColourDefaults(0);
    // Nobody types during the benchmark: the Esc poll finds nothing.
    console.set_dry_handler([] {});

    bench_in(disk, "disk", console);
    bench_in(tmpfs, "tmpfs", console);

    vx::install_key_reader(nullptr);
    vx::reset_screen_for_tests(nullptr);
    return 0;
}
