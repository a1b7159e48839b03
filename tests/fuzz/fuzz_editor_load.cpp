// libFuzzer target for the editor's buffer: any file content loads (whole or in pieces of
// any size), is written back byte for byte when untouched, keeps every other line's bytes
// when one line is replaced, and shows texts without line ends or trailing blanks. The same
// bytes read as a position file give records with names that fit their field.
//
// Input: byte 0 = the size of the pieces the content arrives in, byte 1 = the line to
// replace, byte 2 = the tab size, then the content.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "config/setup_file.h"
#include "editor/edit_buffer.h"
#include "editor/edit_position.h"

namespace {

using namespace vx::editor;

void check_at(bool ok, int line) {
    if (ok) return;
    std::fprintf(stderr, "fuzz_editor_load: check on line %d failed\n", line);
    std::abort();
}
#define check(ok) check_at((ok), __LINE__)

// The file's lines with their own ends, split at LF.
std::vector<std::string> raw_lines(std::string_view s) {
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at < s.size()) {
        std::size_t lf = s.find('\n', at);
        std::size_t end = lf == std::string_view::npos ? s.size() : lf + 1;
        out.emplace_back(s.substr(at, end - at));
        at = end;
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    const std::size_t piece = data[0] ? data[0] : 1;
    const std::size_t pick = data[1];
    vx::setup().tabWidth = static_cast<std::int16_t>(data[2] % 32);
    set_change_tabs(data[2] & 0x80);
    const std::string content(reinterpret_cast<const char*>(data) + 3, size - 3);

    EditBuffer whole;
    whole.load_bytes(content);
    check(whole.saved_bytes() == content);

    EditBuffer pieces;
    pieces.begin_load(0);
    for (std::size_t at = 0; at < content.size(); at += piece)
        pieces.append_bytes(content.data() + at, std::min(piece, content.size() - at));
    pieces.finish_load(true);
    check(pieces.line_count() == whole.line_count());
    check(pieces.saved_bytes() == content);

    const std::vector<std::string> lines = raw_lines(content);
    check(whole.line_count() == lines.size() + 1);
    for (std::size_t i = 1; i < whole.line_count(); ++i) {
        std::string_view t = whole.text(i);
        check(t.find('\n') == std::string_view::npos);
        check(t.empty() || (t.back() != ' ' && t.back() != '\t'));
    }

    if (whole.line_count() > 1) {
        const std::size_t n = 1 + pick % (whole.line_count() - 1);
        // The line's own text back: nothing changes.
        const std::string own(whole.text(n));
        whole.replace(n, own);
        check(whole.saved_bytes() == content);
        // Another text: only that line changes, and it keeps its line end.
        const std::string other = own == "#" ? "##" : "#";
        whole.replace(n, other);
        std::string want;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (i + 1 != n) {
                want += lines[i];
                continue;
            }
            const std::string& l = lines[i];
            want += other;
            if (l.size() >= 2 && l.compare(l.size() - 2, 2, "\r\n") == 0) want += "\r\n";
            else if (!l.empty() && l.back() == '\n') want += "\n";
        }
        check(whole.saved_bytes() == want);
    }

    for (const EditPosition& p : parse_positions(content)) {
        check(!p.name.empty());
        check(p.name.size() < kPositionNameField);
    }
    return 0;
}
