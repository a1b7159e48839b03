// Speed of the editor's replace with "All matches": 1,000,000 words (100,000 lines of ten)
// each holding one "a", loaded into a buffer and every "a" replaced by "b". Compared in
// the same run with `sed 's/a/b/g'` and with vim's ":%s/a/b/g" on the same file; the
// goal is half the fastest peer editor (vim here, or the 1.43 s the issue measured for
// the fastest of seven, whichever is lower).
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "editor/edit_buffer.h"
#include "editor/edit_search.h"
#include "editor/keywords.h"
#include "editor/line_painter.h"

#include "bench_timing.h"

namespace {

constexpr int kLines = 100000;
constexpr int kWordsPerLine = 10;
constexpr double kFastestPeerSeconds = 1.43;

void verdict(const char* what, const char* goal_text, double goal, double measured) {
    std::printf("  %-44s goal=%s%.3fs measured=%.3fs %s\n", what, goal_text, goal, measured,
                measured <= goal ? "PASS" : "FAIL");
}

std::string make_text() {
    // Each word holds one "a": "worda".
    std::string words;
    for (int w = 0; w < kWordsPerLine; ++w) words += (w ? " " : "") + std::string("worda");
    words += "\n";
    std::string text;
    text.reserve(words.size() * kLines);
    for (int i = 0; i < kLines; ++i) text += words;
    return text;
}

bool run_command(const std::string& cmd) {
    const int rc = std::system(cmd.c_str());
    return rc != -1 && WIFEXITED(rc) && WEXITSTATUS(rc) == 0;
}

bool have(const char* program) {
    return run_command(std::string("command -v ") + program + " >/dev/null 2>&1");
}

}  // namespace

int main() {
    namespace fs = std::filesystem;
    const char* tmp = std::getenv("TMPDIR");
    std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/vx-etext-bench-XXXXXX";
    if (!mkdtemp(dir.data())) {
        std::perror("mkdtemp");
        return 2;
    }
    const std::string text = make_text();
    const std::string source = dir + "/words.txt";
    std::ofstream(source, std::ios::binary) << text;

    using namespace vx::editor;
    std::size_t replaced = 0;
    double replace_only = 0;
    const double load_and_replace = bench::median_time([&] {
        EditBuffer b;
        b.load_bytes(text);
        const std::string with = "b";
        SearchRequest req;
        req.text = "a";
        req.replace = &with;
        req.all = true;
        replace_only = bench::seconds_of([&] { replaced = find_in_buffer(b, 1, 0, req).replaced; });
        // The first hit lies after the cursor's column 0 on line 1, so all are replaced.
    }, 3);
    if (replaced != static_cast<std::size_t>(kLines) * kWordsPerLine) {
        std::printf("  replaced %zu occurrences, expected %d\n", replaced, kLines * kWordsPerLine);
        return 1;
    }

    const std::string work = dir + "/work.txt";
    const double sed = bench::median_time([&] {
        fs::copy_file(source, work, fs::copy_options::overwrite_existing);
        run_command("sed -i 's/a/b/g' '" + work + "'");
    }, 3);
    double peer = kFastestPeerSeconds;
    double vim = 0;
    if (have("vim")) {
        vim = bench::median_time([&] {
            fs::copy_file(source, work, fs::copy_options::overwrite_existing);
            run_command("vim -u NONE -i NONE -N -n -es -c '%s/a/b/g' -c 'wq' '" + work + "' </dev/null >/dev/null 2>&1");
        }, 3);
        if (vim > 0 && vim < peer) peer = vim;
    }
    // The colours of one screen of C source (60 rows), with a search text highlighted,
    // and of one 10 MB line.
    const KeywordTable table = parse_keywords(builtin_keyword_text(), "view.cpp");
    const TextMatcher search("count", true);
    const std::string row = "    for (int i = 0; i < count; ++i) total += values[i]; /* sum */ // all";
    std::size_t spans = 0;
    const double screen = bench::median_time([&] {
        for (int r = 0; r < 60; ++r) spans += colour_line(row, 0, false, table, &search).spans.size();
    }, 21);
    std::string huge;
    while (huge.size() < (std::size_t{10} << 20)) huge += row;
    const double long_line = bench::median_time([&] { spans += colour_line(huge, 0, false, table, &search).spans.size(); }, 3);

    std::printf("etext: replace All of %zu occurrences in %d lines\n", replaced, kLines);
    std::printf("  sed 's/a/b/g'                                %.3fs\n", sed);
    if (vim > 0) std::printf("  vim :%%s/a/b/g (load, replace, write)        %.3fs\n", vim);
    std::printf("  replace alone (buffer already loaded)        %.3fs\n", replace_only);
    verdict("load + replace All, vs 0.5 x fastest peer", "<=", 0.5 * peer, load_and_replace);
    verdict("colours of a 60-row screen of C source", "<=", 0.001, screen);
    std::printf("  colours of one 10 MB line                    %.3fs (%zu spans seen)\n", long_line, spans);
    fs::remove_all(dir);
    return 0;
}
