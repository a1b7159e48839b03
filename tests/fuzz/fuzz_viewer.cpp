// libFuzzer target for the viewer's document: any file content under any sequence of
// moves, modes, filters, area sizes and searches keeps the top inside the file, gives
// one row per area row no wider than the area, and finds a searched slice of the file
// at or before the place it was taken from.
//
// Input: byte 0 = number of operations, byte 1 = how often the content repeats in the
// file (so that longer files span several blocks), then the operations, then the content.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "viewer/view_document.h"

namespace {

using namespace vx::viewer;

void check_at(bool ok, int line) {
    if (ok) return;
    std::fprintf(stderr, "fuzz_viewer: check on line %d failed\n", line);
    std::abort();
}
#define check(ok) check_at((ok), __LINE__)

const std::string& scratch_file() {
    static const std::string path = [] {
        const char* base = std::getenv("TMPDIR");
        std::string t = std::string(base && *base ? base : "/tmp") + "/vx-fuzz-viewer-XXXXXX";
        const int fd = ::mkstemp(t.data());
        check(fd >= 0);
        ::close(fd);
        return t;
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::size_t ops = std::min<std::size_t>(data[0] % 48, size - 2);
    const int repeat = 1 + data[1] % 24;
    const std::uint8_t* op = data + 2;
    const std::string_view piece(reinterpret_cast<const char*>(op + ops), size - 2 - ops);
    std::string content;
    for (int i = 0; i < repeat; ++i) content += piece;

    const std::string& path = scratch_file();
    {
        const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        check(fd >= 0);
        check(::write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size()));
        ::close(fd);
    }
    view_settings() = ViewSettings{};
    int error = -1;
    auto doc = ViewDocument::open(path, error);
    check(doc != nullptr && error == 0);
    check(doc->size() == content.size());
    int rows = 5;
    int width = 40;
    doc->set_area(rows, width);

    for (std::size_t i = 0; i < ops; ++i) {
        const std::uint8_t b = op[i];
        const int arg = b >> 4;
        switch (b & 15) {
            case 0: doc->line_down(); break;
            case 1: doc->line_up(); break;
            case 2: doc->page_down(); break;
            case 3: doc->page_up(); break;
            case 4: doc->home(); break;
            case 5: doc->end(); break;
            case 6: doc->set_hex(!doc->hex()); break;
            case 7: view_settings().filter = static_cast<Filter>(arg % 3); break;
            case 8: view_settings().wrap = !view_settings().wrap; break;
            case 9:
                rows = arg;
                width = 1 + arg * 13;
                doc->set_area(rows, width);
                break;
            case 10: doc->set_horizontal_offset(arg * 7); break;
            case 11:
            case 12: {
                if (content.empty()) break;
                const bool ignore_case = (b & 15) == 12;
                const std::uint64_t at = doc->delta() % content.size();
                const std::string needle = content.substr(at, 1 + arg % 8);
                const SearchResult r = doc->search(needle, ignore_case, 0);
                check(r.outcome == SearchOutcome::Found && r.offset <= at);
                // Exact: the bytes there are the text. Ignoring case a variant may differ in
                // length (the Kelvin sign matches "k"), so only the place is checked.
                if (!ignore_case) check(content.compare(r.offset, needle.size(), needle) == 0);
                doc->show_offset(r.offset);
                break;
            }
            case 13: view_settings().tab_width = 1 + arg; break;
            case 14: check(!doc->reload_if_changed()); break;
            default: (void)doc->last_read_error(); break;
        }
        check(doc->delta() <= doc->size());
        const auto shown = doc->rows();
        check(shown.size() == static_cast<std::size_t>(rows));
        for (const ViewRow& row : shown) check(row.width.value() <= width);
    }
    return 0;
}
