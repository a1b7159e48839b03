// Speed of the directory tree: scanning a tree of 20,000 directories holding 100,000
// files against `find DIR -type d` on the same tree, and loading it from its cache file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "tree/tree_node.h"
#include "tree/tree_scan.h"

#include "bench_timing.h"

namespace {

using bench::median;
using bench::median_time;
using bench::seconds_of;

// The counts fill_tree makes. count_nodes does not count the root, so a full scan or load is
// expected to report exactly kDirectories.
constexpr int kDirectories = 20000;
constexpr int kFiles = 100000;
constexpr int kRuns = 5;

using Clock = std::chrono::steady_clock;

// A tree of a usual shape: each new directory goes below a random earlier one (so a few
// are wide and the depth varies), five empty files per directory.
void fill_tree(const std::string& root) {
    // A fixed seed gives the same tree shape on every run, so separate runs time the same work.
    std::mt19937 rng(7);
    std::vector<std::string> dirs{root};
    dirs.reserve(kDirectories + 1);
    for (int i = 0; i < kDirectories; ++i) {
        // The parent is any directory made so far, the root included. For example, i = 0 can only
        // pick the root, and i = 1 picks the root or dir0.
        const std::string& parent = dirs[rng() % dirs.size()];
        std::string d = parent + "/dir" + std::to_string(i);
        if (mkdir(d.c_str(), 0755) != 0) {
            std::perror(d.c_str());
            std::exit(2);
        }
        dirs.push_back(std::move(d));
    }
    for (int i = 0; i < kFiles; ++i) {
        // Index 0 is the root, so files go only into made directories. File i lands in dirs[1 + i
        // % 20000], so file 0 and file 20000 both go to dir0 and every directory gets five files.
        const std::string f = dirs[1 + i % kDirectories] + "/file" + std::to_string(i) + ".txt";
        const int fd = open(f.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        if (fd < 0) {
            std::perror(f.c_str());
            std::exit(2);
        }
        close(fd);
    }
}

// PASS when measured is at most limit.
void verdict(const char* what, const char* goal, double measured, double limit, const char* unit) {
    std::printf("  %-34s goal=%s measured=%.3f%s %s\n", what, goal, measured, unit,
                measured <= limit ? "PASS" : "FAIL");
}

// Walks the next chain from the root's successor, so the result counts the directories after the
// root.
int count_nodes(const vx::TreeNode& root) {
    int n = 0;
    for (const vx::TreeNode* p = root.next.get(); p; p = p->next.get()) ++n;
    return n;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string base = argc > 1 ? argv[1] : "/var/tmp";
    // The pid suffix keeps runs started at the same time from sharing a tree.
    const std::string dir = base + "/vormix-tree-bench-" + std::to_string(getpid());
    // The cache directory sits beside the tree rather than inside it, so the scan does not meet it
    // as an extra directory.
    const std::string cache = dir + "-cache";
    std::filesystem::create_directories(dir);
    std::filesystem::create_directories(cache);
    fill_tree(dir);

    // Output goes to /dev/null so only the walk is timed. The single quotes keep the path one
    // shell word.
    const std::string cmd = "find '" + dir + "' -type d >/dev/null";
    const double ref = median_time([&] {
        if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "find failed\n");
    });

    vx::TreeOptions opts;
    opts.cache_dir = cache;
    vx::TreeNode root;
    // The rescan runs first and is timed with writing the cache, so the cache file already exists
    // for the cached load below.
    const double scan = median_time([&] { vx::load_tree(root, dir, vx::TreeLoad::rescan, opts); });
    const int scanned = count_nodes(root);
    const double load = median_time([&] { vx::load_tree(root, dir, vx::TreeLoad::cached, opts); });
    const int loaded = count_nodes(root);
    if (scanned != kDirectories || loaded != kDirectories) {
        std::printf("  WARNING: %d directories scanned, %d loaded, %d made\n", scanned, loaded,
                    kDirectories);
    }

    std::printf("%s (%d directories, %d files; reference `find -type d` median %.3f s)\n",
                dir.c_str(), kDirectories, kFiles, ref);
    // The goal is a ratio. For example, find taking 0.500 s and the scan 0.550 s gives 1.100x, a
    // PASS.
    verdict("scan + write cache", "<=1.200x", scan / ref, 1.2, "x");
    std::printf("    scan %.3f s\n", scan);
    // verdict passes on <=, so the limit sits just under 0.05 to make exactly 0.050 s fail,
    // matching "<0.050s".
    verdict("load from the cache file", "<0.050s", load, 0.05 - 1e-9, "s");

    // The exit status stays 0 whatever the verdicts.
    std::filesystem::remove_all(dir);
    std::filesystem::remove_all(cache);
    return 0;
}
