// libFuzzer target for the keyword file reader and the line painter: any keyword file
// and any lines give a table within its limits and spans that cover each line exactly,
// in order, on character boundaries. Input: the keyword file, two NUL bytes, then the
// lines (the first byte of the keyword file picks the file name the table is read for).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "editor/keywords.h"
#include "editor/line_painter.h"
#include "editor/text_match.h"
#include "text/utf8.h"

namespace {

void check_at(bool ok, int line) {
    if (ok) return;
    std::fprintf(stderr, "check failed at line %d\n", line);
    std::abort();
}
#define check(ok) check_at((ok), __LINE__)

constexpr std::string_view kNames[] = {"a.c", "x.py", "Makefile", "RUN.BAT", "s.sh", "noext", ".bashrc", "a.CPP"};

// Offsets where a character starts (and the end), as the decoder steps.
std::vector<bool> boundaries(std::string_view s) {
    std::vector<bool> at(s.size() + 1, false);
    std::size_t p = 0;
    while (p < s.size()) {
        at[p] = true;
        p += vx::text::decode(s.substr(p)).length;
    }
    at[s.size()] = true;
    return at;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vx::editor;
    const std::string_view in(reinterpret_cast<const char*>(data), size);
    const std::size_t split = in.find(std::string_view("\0\0", 2));
    const std::string_view file = in.substr(0, split);
    const std::string_view rest = split == std::string_view::npos ? std::string_view() : in.substr(split + 2);
    const std::string_view name = kNames[file.empty() ? 0 : static_cast<unsigned char>(file[0]) % std::size(kNames)];

    const KeywordTable t = parse_keywords(file, name);
    check(t.entries.size() <= kMaxKeywords);
    check(t.delimiters.size() <= kMaxDelimiters);
    for (const Keyword& k : t.entries) check(!k.text.empty() && k.text.size() <= kMaxKeywordBytes);

    std::vector<std::string_view> lines = {"header"};
    for (std::size_t p = 0; p <= rest.size();) {
        std::size_t nl = rest.find('\n', p);
        if (nl == std::string_view::npos) nl = rest.size();
        lines.push_back(rest.substr(p, nl - p));
        p = nl + 1;
    }
    std::vector<std::uint8_t> flags;
    for (std::string_view l : lines) flags.push_back(comment_flags(l, t));
    const TextMatcher search(lines.size() > 1 ? lines[1].substr(0, 8) : std::string_view(), (size & 1) != 0);

    bool inside = false;
    for (std::size_t n = 1; n < lines.size(); ++n) {
        const std::string_view line = lines[n];
        const LineColours c = colour_line(line, flags[n] & kPaintMarked, inside, t, &search);
        const std::vector<bool> at = boundaries(line);
        std::size_t expect = 0;
        for (const PaintSpan& s : c.spans) {
            check(s.begin == expect && s.end > s.begin && s.end <= line.size());
            check(at[s.begin] && at[s.end]);
            expect = s.end;
        }
        check(expect == line.size());
        const bool above = comment_state_above(
            n, [&](std::size_t i) { return lines[i]; }, [&](std::size_t i) { return flags[i]; }, t);
        (void)above;
        inside = t.comment_tracking && c.ends_in_comment;
    }
    return 0;
}
