// Speed and memory of the editor's buffers: loading (reading and indexing) a 100 MB file
// of 2,000,000 lines and a 1 GB file whole, up to the text of the first screen (the
// editor takes keys then; its first screen shows earlier, while the file is read: see
// editor_screen_bench), against the time `wc -l` and a plain read of the same file take
// in the same run; the peak memory of a
// process holding the file; the atomic save of the 100 MB file after one change against
// writing the same bytes to a temporary file, flushing it and renaming it over the old
// one; and a line inserted and deleted at the top of the 2,000,000-line buffer.
//
// Usage: editor_bench [DIR]   (the data goes to DIR, else $TMPDIR or /tmp; removed after)
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/edit_buffer.h"
#include "editor/edit_file.h"

#include "bench_timing.h"

namespace {

using bench::median;
using bench::median_time;
using bench::seconds_of;
using namespace vx::editor;

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

void verdict(const char* what, const std::string& goal, double measured, bool pass, const char* unit) {
    std::printf("  %-44s goal=%s measured=%.4f%s %s\n", what, goal.c_str(), measured, unit, pass ? "PASS" : "FAIL");
    std::fflush(stdout);
}

void die(const std::string& what) {
    std::perror(what.c_str());
    std::exit(2);
}

// Source lines of varied length (some with tabs), `lines` of them, about `size` bytes.
void make_text(const std::string& path, std::uint64_t lines) {
    const char* samples[] = {
        "    for (std::size_t i = 0; i < count; ++i) total += values[i];\n",
        "\treturn result;\n",
        "// A comment line of ordinary length that says what the next block does.\n",
        "}  // the end of the loop over the table of values\n",
        "int compute(int a, int b) { return a * b + 42; }\n",
    };
    std::string block;
    const int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) die(path);
    for (std::uint64_t i = 0; i < lines; ++i) {
        block += samples[i % 5];
        if (block.size() >= 4 * kMiB) {
            if (write(fd, block.data(), block.size()) != static_cast<ssize_t>(block.size())) die(path);
            block.clear();
        }
    }
    if (!block.empty() && write(fd, block.data(), block.size()) != static_cast<ssize_t>(block.size())) die(path);
    close(fd);
}

// `lines` short lines of `width` bytes each (LF included): "s0000001 ..." padded.
void make_short_lines(const std::string& path, std::uint64_t lines, std::size_t width) {
    std::string block;
    const int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) die(path);
    char line[64];
    for (std::uint64_t i = 0; i < lines; ++i) {
        std::snprintf(line, sizeof line, "s%062llu", static_cast<unsigned long long>(i));
        block.append(line, width - 1);
        block += '\n';
        if (block.size() >= 4 * kMiB) {
            if (write(fd, block.data(), block.size()) != static_cast<ssize_t>(block.size())) die(path);
            block.clear();
        }
    }
    if (!block.empty() && write(fd, block.data(), block.size()) != static_cast<ssize_t>(block.size())) die(path);
    close(fd);
}

std::uint64_t file_size(const std::string& path) { return std::filesystem::file_size(path); }

// Load and the text of a 50-row screen: what the editor needs before it can draw.
double load_first_screen(const std::string& path) {
    return seconds_of([&] {
        EditBuffer b;
        if (load_file(b, path).outcome != LoadOutcome::Loaded) die("load " + path);
        std::size_t n = 0;
        for (std::size_t i = 1; i < 51 && i < b.line_count(); ++i) n += b.text(i).size();
        if (n == 0) die("empty first screen");
    });
}

// The read floor: the file read into one block of its size.
double read_floor(const std::string& path) {
    return seconds_of([&] {
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) die(path);
        const std::size_t size = file_size(path);
        char* p = static_cast<char*>(std::malloc(size + 1));
        std::size_t done = 0;
        while (done < size) {
            ssize_t r = read(fd, p + done, size - done);
            if (r <= 0) break;
            done += static_cast<std::size_t>(r);
        }
        close(fd);
        std::free(p);
    });
}

double wc_l(const std::string& path) {
    return seconds_of([&] {
        if (std::system(("wc -l '" + path + "' > /dev/null").c_str()) != 0) die("wc -l");
    });
}

// The peak resident memory of a child that loads the file and shows its first screen.
long peak_kib_of_load(const std::string& path) {
    pid_t pid = fork();
    if (pid < 0) die("fork");
    if (pid == 0) {
        EditBuffer b;
        if (load_file(b, path).outcome != LoadOutcome::Loaded) _exit(3);
        std::size_t n = 0;
        for (std::size_t i = 1; i < 51 && i < b.line_count(); ++i) n += b.text(i).size();
        rusage u{};
        getrusage(RUSAGE_SELF, &u);
        _exit(n ? 0 : 4);
    }
    int status = 0;
    rusage u{};
    if (wait4(pid, &status, 0, &u) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) die("load child");
    return u.ru_maxrss;
}

void load_goals(const std::string& path, const char* label, double peer_seconds, double factor) {
    std::uint64_t size = file_size(path);
    load_first_screen(path);  // the page cache holds the file for every contender
    std::vector<double> mine, floor, wc;
    for (int i = 0; i < 3; ++i) {
        mine.push_back(load_first_screen(path));
        floor.push_back(read_floor(path));
        wc.push_back(wc_l(path));
    }
    const double m = median(mine), f = median(floor), w = median(wc);
    std::printf("%s: %.1f MB, read floor %.3f s, wc -l %.3f s\n", label, size / 1e6, f, w);
    char goal[64];
    // The peer figure was measured elsewhere: shown for comparison, no verdict.
    std::printf("  whole load %.3f s; %.2f x the issue's %.2f s for the fastest peer (goal for the first "
                "screen there: %.2f x, measured in editor_screen_bench)\n", m, m / peer_seconds, peer_seconds,
                factor);
    std::snprintf(goal, sizeof goal, "<=%.3fs", 1.5 * f);
    verdict("whole load vs 1.5 x the read floor", goal, m, m <= 1.5 * f, "s");
    const long kib = peak_kib_of_load(path);
    const double limit_mib = 1.2 * size / double(kMiB) + 16;
    std::snprintf(goal, sizeof goal, "<=%.1fMiB", limit_mib);
    verdict("peak memory holding the file", goal, kib / 1024.0, kib / 1024.0 <= limit_mib, "MiB");
}

// Short lines weigh on the index (four bytes a line): the peak memory for 100 MB of
// lines of `width` bytes.
void short_line_memory(const std::string& path, std::size_t width) {
    make_short_lines(path, 100'000'000 / width, width);
    const double size_mib = file_size(path) / double(kMiB);
    const double kib = static_cast<double>(peak_kib_of_load(path));
    const double limit_mib = 1.2 * size_mib + 16;
    char goal[64], what[80];
    std::snprintf(goal, sizeof goal, "<=%.1fMiB", limit_mib);
    std::snprintf(what, sizeof what, "peak memory, 100 MB of %zu-byte lines", width);
    verdict(what, goal, kib / 1024.0, kib / 1024.0 <= limit_mib, "MiB");
    std::filesystem::remove(path);
}

void save_goal(const std::string& path) {
    EditBuffer b;
    if (load_file(b, path).outcome != LoadOutcome::Loaded) die("load");
    b.replace(b.line_count() / 2, "// one changed line");
    const std::string bytes = b.saved_bytes();
    const std::string floor_temp = path + ".floor";
    std::vector<double> mine, floor;
    for (int i = 0; i < 5; ++i) {
        floor.push_back(seconds_of([&] {
            const int fd = open(floor_temp.c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0644);
            if (fd < 0) die(floor_temp);
            std::size_t done = 0;
            while (done < bytes.size()) {
                ssize_t w = write(fd, bytes.data() + done, std::min<std::size_t>(bytes.size() - done, 64 * kMiB));
                if (w <= 0) die("write");
                done += static_cast<std::size_t>(w);
            }
            if (fsync(fd) != 0) die("fsync");
            close(fd);
            if (rename(floor_temp.c_str(), (path + ".floor-target").c_str()) != 0) die("rename");
        }));
        mine.push_back(seconds_of([&] {
            if (save_buffer(b, path).step != SaveStep::Done) die("save");
        }));
    }
    std::remove((path + ".floor-target").c_str());
    const double m = median(mine), f = median(floor);
    std::printf("atomic save of %.1f MB after one change: temp+fsync+rename floor %.3f s\n", bytes.size() / 1e6, f);
    char goal[64];
    std::snprintf(goal, sizeof goal, "<=%.3fs", 1.3 * f);
    verdict("atomic save vs 1.3 x the floor", goal, m, m <= 1.3 * f, "s");
}

void edit_goal(const std::string& path) {
    EditBuffer b;
    if (load_file(b, path).outcome != LoadOutcome::Loaded) die("load");
    std::vector<double> t;
    for (int i = 0; i < 200; ++i) {
        t.push_back(seconds_of([&] {
            b.insert_after(1, "a new line");
            b.erase(2, 2);
        }));
    }
    std::printf("%zu lines in the buffer\n", b.line_count() - 1);
    double worst = *std::max_element(t.begin(), t.end());
    verdict("insert + delete at the top (median)", "<5ms", median(t) * 1000, median(t) < 0.005, "ms");
    verdict("insert + delete at the top (worst)", "<5ms", worst * 1000, worst < 0.005, "ms");
}

}  // namespace

int main(int argc, char** argv) {
    const char* tmp = std::getenv("TMPDIR");
    std::string base = argc > 1 ? argv[1] : (tmp && *tmp ? tmp : "/tmp");
    std::string dir = base + "/vx-editor-bench-XXXXXX";
    if (!mkdtemp(dir.data())) die("mkdtemp");
    const std::string small = dir + "/100mb.txt", big = dir + "/1gb.txt";
    std::printf("editor_bench: data in %s\n", dir.c_str());
    make_text(small, 2'000'000);
    // The peers: the fastest shows a 100 MB file in 0.70 s, a 1 GB file in 6.0 s.
    load_goals(small, "100 MB, 2,000,000 lines", 0.70, 0.5);
    save_goal(small);
    short_line_memory(dir + "/short.txt", 20);
    short_line_memory(dir + "/short.txt", 10);
    edit_goal(small);
    make_text(big, 20'000'000);
    load_goals(big, "1 GB, 20,000,000 lines", 6.0, 0.25);
    std::printf("replacing 1,000,000 occurrences: measured with the search and replace engine\n");
    std::filesystem::remove_all(dir);
    return 0;
}
