// Speed of the file list: reading and sorting a directory of 100,000 files, refreshing
// it unchanged, re-sorting it and its memory per entry, against `ls -l` on the same
// directory, on the machine's disk and on tmpfs.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

#include "panels/directory_reader.h"
#include "panels/panel_view.h"
#include "panels/sort.h"
#include "platform/headless_console.h"
#include "platform/screen.h"
#include "ui/colors.h"
#include "ui/window.h"

#include "bench_timing.h"

namespace {

using bench::median;
using bench::median_time;
using bench::seconds_of;

// Number of files made in each directory, and the divisor that turns the peak memory difference
// into bytes per entry.
constexpr int kFiles = 100000;
// Timed rounds per re-sort figure; one more round runs first and is discarded.
constexpr int kRuns = 5;

using Clock = std::chrono::steady_clock;

// Names of 8 to 40 bytes, some with an extension, all different.
void fill_directory(const std::string& dir) {
    // A fixed seed makes every run create the same names and sizes.
    std::mt19937 rng(42);
    const std::string chars = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-";
    const std::vector<std::string> exts = {"", "", ".c", ".txt", ".tar.gz", ".h", ".md"};
    std::unordered_set<std::string> used;
    // Duplicate names are drawn again, so the loop ends only when kFiles distinct files exist.
    while (static_cast<int>(used.size()) < kFiles) {
        const std::string ext = exts[rng() % exts.size()];
        // Total length runs from 8 to 40 bytes; the loop below pads with random characters until
        // name plus extension reach exactly len, e.g. len 8 with ".tar.gz" gives one character
        // then the extension.
        const std::size_t len = 8 + rng() % 33;
        std::string name;
        while (name.size() + ext.size() < len) name += chars[rng() % chars.size()];
        name += ext;
        if (!used.insert(name).second) continue;
        const int fd = open((dir + "/" + name).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        if (fd < 0) {
            std::perror(name.c_str());
            std::exit(2);
        }
        // Sizes of 0 to 99,999 bytes are set by truncation, so no file data is written.
        if (ftruncate(fd, static_cast<off_t>(rng() % 100000)) != 0) std::perror("ftruncate");
        close(fd);
    }
}

double reference_ls(const std::string& dir) {
    // A fixed locale keeps the reference steady, and output goes to /dev/null so terminal writing
    // is not timed.
    const std::string cmd = "LC_ALL=C.UTF-8 ls -l '" + dir + "' >/dev/null";
    return median_time([&] {
        if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "ls failed\n");
    });
}

long peak_rss_kib() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        // VmHWM is the peak resident set in kB; strtol skips the spaces after the six-byte label.
        if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return -1;
}

// Peak RSS of a fresh process that reads `dir` into one panel.
long measured_peak_kib(const std::string& self, const std::string& dir) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    // The child runs this same binary in --peak mode with its stdout on the pipe, so the parent
    // reads the number it prints.
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], STDOUT_FILENO);
        execl(self.c_str(), self.c_str(), "--peak", dir.c_str(), static_cast<char*>(nullptr));
        // If exec fails the child writes nothing, read returns 0 and the result is -1.
        _exit(127);
    }
    close(fds[1]);
    // Zeroed and read one byte short, so the text always ends in a terminator for strtol.
    char buf[64] = {};
    const ssize_t n = read(fds[0], buf, sizeof buf - 1);
    close(fds[0]);
    waitpid(pid, nullptr, 0);
    return n > 0 ? std::strtol(buf, nullptr, 10) : -1;
}

void verdict(const char* what, const char* goal, double measured, double limit, const char* unit,
             const char* note = "") {
    std::printf("  %-34s goal=%s measured=%.3f%s %s%s\n", what, goal, measured, unit,
                measured <= limit ? "PASS" : "FAIL", note);
}

void bench_in(const std::string& self, const std::string& base, const char* label) {
    // The pid keeps parallel runs apart; the empty sibling gives the memory of a process that read
    // no files.
    const std::string dir = base + "/vormix-bench-" + std::to_string(getpid());
    const std::string empty = dir + "-empty";
    std::filesystem::create_directories(dir);
    std::filesystem::create_directories(empty);
    fill_directory(dir);

    const double ref = reference_ls(dir);
    // The first screen goes to an 80 x 25 in-memory terminal through the real renderer.
    vx::HeadlessConsole console(80, 25);
    // Drawing goes to the in-memory console, whose text is searched below.
    vx::screen().attach(&console);
    vx::loadColourDefaults(0);
    vx::WindowSlot slot;
    vx::openWindow(slot, 1, 1, 40, 22, vx::colour(vx::ColorRole::Main), vx::colour(vx::ColorRole::MainFrame),
                   vx::FrameDouble | vx::ClearOnOpen);
    vx::Panel panel;
    panel.path = dir;
    panel.window = slot.get();
    panel.width = 40;
    panel.rows = 20;
    panel.layout = vx::kLayoutTwoLists;
    panel.display_flags = vx::kDisplayShort;
    const vx::ViewOptions view{};
    panel.column_width = vx::column_width(panel, 40, view);
    const vx::ReadOptions options{};
    const double read = median_time([&] {
        vx::read_directory(panel, options);
        // Each timed round starts drawing from the top of the list.
        panel.cursor_index = 0;
        vx::draw_panel(panel, nullptr, view);
    });
    // The drawn screen must show the list, or the figure above means nothing.
    if (!console.find_text("..")) std::printf("  WARNING: the first screen shows no list\n");
    const double refresh = median_time([&] { vx::refresh_directory(panel, options); });
    double resort_s = 0;
    {
        std::vector<double> t;
        // Each round sorts by name first, so the timed size sort never starts from an already
        // size-sorted list; round 0 is dropped, leaving kRuns times whose middle one is taken.
        for (int i = 0; i <= kRuns; ++i) {
            vx::resort(panel.entries, vx::SortMode::name);
            const double s = seconds_of([&] { vx::resort(panel.entries, vx::SortMode::size); });
            if (i > 0) t.push_back(s);
        }
        std::sort(t.begin(), t.end());
        resort_s = t[kRuns / 2];
    }
    const long loaded = measured_peak_kib(self, dir);
    const long bare = measured_peak_kib(self, empty);
    // Example: 30,000 KiB more than the empty run gives 30,000 x 1024 / 100,000 = 307.2 bytes per
    // entry.
    const double per_entry = static_cast<double>(loaded - bare) * 1024.0 / kFiles;

    std::printf("%s (%s, %d files; reference `ls -l` median %.3f s)\n", label, dir.c_str(),
                static_cast<int>(panel.entries.size()) - 1, ref);
    verdict("read+sort+draw first screen", "<=0.600x", read / ref, 0.6, "x");
    std::printf("    read+sort+draw %.3f s\n", read);
    verdict("refresh, nothing changed", "<=0.800x", refresh / ref, 0.8, "x");
    std::printf("    refresh %.3f s\n", refresh);
    // The limit just under 0.1 makes the pass test strict, matching the "<0.100s" goal.
    verdict("re-sort name -> size", "<0.100s", resort_s, 0.1 - 1e-9, "s");
    verdict("memory per entry (peak RSS)", "<=200B", per_entry, 200, "B");

    vx::destroyWindow(slot);
    // The screen is detached before the local console it points to is destroyed.
    vx::screen().attach(nullptr);
    std::filesystem::remove_all(dir);
    std::filesystem::remove_all(empty);
}

}  // namespace

int main(int argc, char** argv) {
    // Child mode for measured_peak_kib: reads the directory into one panel without drawing and
    // prints its peak RSS.
    if (argc == 3 && std::string(argv[1]) == "--peak") {
        vx::Panel panel;
        panel.path = argv[2];
        vx::read_directory(panel, {});
        std::printf("%ld\n", peak_rss_kib());
        return 0;
    }
    // The bench re-executes its own binary for the memory figures.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe");
    bench_in(self, argc > 1 ? argv[1] : "/var/tmp", "disk");
    bench_in(self, argc > 2 ? argv[2] : "/dev/shm", "tmpfs");
    return 0;
}
