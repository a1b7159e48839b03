// Speed of the viewer's document: opening a 4 GiB sparse file and formatting the first
// screen and the last one, with the memory that takes; and the search through a 1 GiB
// text file with the word on its last line, exact and ignoring case, against
// `grep -c -F` on the same file in the same run.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "viewer/view_document.h"

#include "bench_timing.h"

namespace {

using bench::median_time;
using bench::seconds_of;
using vx::viewer::SearchOutcome;
using vx::viewer::ViewDocument;

constexpr std::uint64_t kSparseSize = std::uint64_t{4} << 30;
constexpr std::uint64_t kTextSize = std::uint64_t{1} << 30;
constexpr const char* kWord = "needle";

long peak_rss_kib() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

void verdict(const char* what, const char* goal, double measured, bool pass, const char* unit) {
    std::printf("  %-38s goal=%s measured=%.4f%s %s\n", what, goal, measured, unit,
                pass ? "PASS" : "FAIL");
}

void die(const std::string& what) {
    std::perror(what.c_str());
    std::exit(2);
}

void make_sparse(const std::string& path) {
    const int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ftruncate(fd, static_cast<off_t>(kSparseSize)) != 0) die(path);
    const char tail[] = "\nthe last line\n";
    if (pwrite(fd, tail, sizeof tail - 1, static_cast<off_t>(kSparseSize - (sizeof tail - 1))) < 0)
        die(path);
    close(fd);
}

// Prose lines (the word's first letter is common in them), the word on the last line.
void make_text(const std::string& path) {
    const std::string line =
        "It was the best of times, it was the worst of times, in an age of wisdom and nonsense.\n";
    std::string block;
    while (block.size() < (std::size_t{1} << 20)) block += line;
    const int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) die(path);
    std::uint64_t written = 0;
    while (written + block.size() < kTextSize) {
        if (write(fd, block.data(), block.size()) != static_cast<ssize_t>(block.size())) die(path);
        written += block.size();
    }
    const std::string last = std::string("the last line holds the ") + kWord + "\n";
    if (write(fd, last.data(), last.size()) != static_cast<ssize_t>(last.size())) die(path);
    close(fd);
}

std::size_t drawn_bytes(const ViewDocument& doc) {
    std::size_t n = 0;
    for (const auto& row : doc.rows()) n += row.text.size();
    return n;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string base = argc > 1 ? argv[1] : "/var/tmp";
    const std::string sparse = base + "/vormix-viewer-bench-sparse-" + std::to_string(getpid());
    const std::string text = base + "/vormix-viewer-bench-text-" + std::to_string(getpid());

    // (a) the 4 GiB sparse file.
    make_sparse(sparse);
    const long rss_before = peak_rss_kib();
    std::unique_ptr<ViewDocument> doc;
    std::size_t drawn = 0;
    const double first = seconds_of([&] {
        int error = 0;
        doc = ViewDocument::open(sparse, error);
        if (!doc) die(sparse);
        doc->set_area(23, 80);
        drawn += drawn_bytes(*doc);
    });
    const double last = seconds_of([&] {
        doc->end();
        drawn += drawn_bytes(*doc);
    });
    doc->set_hex(true);
    const double hex_last = seconds_of([&] {
        doc->end();
        drawn += drawn_bytes(*doc);
    });
    const double rss_mib = static_cast<double>(peak_rss_kib() - rss_before) / 1024.0;
    std::printf("%s (4 GiB sparse, 80x23; %zu bytes drawn, Delta at the end %llu)\n", sparse.c_str(),
                drawn, static_cast<unsigned long long>(doc->delta()));
    verdict("open + first screen", "<0.050s", first, first < 0.05, "s");
    verdict("End + screen (text)", "<0.050s", last, last < 0.05, "s");
    verdict("End + screen (hex)", "<0.050s", hex_last, hex_last < 0.05, "s");
    verdict("peak memory above baseline", "<8MiB", rss_mib, rss_mib < 8.0, "MiB");
    doc.reset();
    std::filesystem::remove(sparse);

    // (b) the 1 GiB text file, read once so that both sides find it cached.
    make_text(text);
    int error = 0;
    doc = ViewDocument::open(text, error);
    if (!doc) die(text);
    for (const bool ignore_case : {false, true}) {
        const std::string cmd = std::string("grep -c -F ") + (ignore_case ? "-i " : "") + kWord +
                                " '" + text + "' >/dev/null";
        const double ref = median_time([&] {
            if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "grep failed\n");
        }, 3);
        const std::string word = ignore_case ? "NeEdLe" : kWord;
        bool found = true;
        const double ours = median_time([&] {
            found = found && doc->search(word, ignore_case, 0).outcome == SearchOutcome::Found;
        }, 3);
        const double ratio = ref / ours;  // our throughput as a share of grep's
        std::printf("%s (1 GiB; `%s` median %.3f s, search median %.3f s%s)\n", text.c_str(),
                    cmd.c_str(), ref, ours, found ? "" : ", NOT FOUND");
        verdict(ignore_case ? "search ignoring case vs grep -F -i" : "search vs grep -F",
                ">=0.50x", ratio, found && ratio >= 0.5, "x");
    }
    doc.reset();
    std::filesystem::remove(text);
    return 0;
}
