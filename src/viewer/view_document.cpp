// The viewer's document: one block of the file, its rows and moves, and the search.
// Rows and moves share one walk over the bytes (walk_row), so a move by one line always
// lands where the next drawn row starts, whatever tabs, wide characters or filters do.
#include "viewer/view_document.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "text/cp437.h"
#include "text/format.h"
#include "text/utf8.h"
#include "text/width.h"
#include "viewer/text_search.h"

namespace vx::viewer {
namespace {

constexpr std::size_t kBufferSize = kBlockLength + kLineEndSlack + 1;  // 16384
constexpr char32_t kWideTail = 0xFFFFFFFF;  // the right cell of a wide character
constexpr int kHexRowBytes = 16;

bool is_line_end(char c) { return c == '\n' || c == '\r'; }

}  // namespace

ViewSettings& view_settings() {
    static ViewSettings settings;
    return settings;
}

struct ViewDocument::State {
    int fd = -1;
    std::uint64_t size = 0;
    struct timespec mtime {};
    std::vector<char> buf = std::vector<char>(kBufferSize, 0);
    std::uint64_t block_offset = 0;
    std::size_t block_end = 0;
    std::size_t top = 0;
    bool binary = false;
    bool hex = false;
    int hoff = 0;
    int rows = 1;
    int width = 80;
    int read_error = 0;

    int limit() const {
        const ViewSettings& s = view_settings();
        if (!s.wrap) return kLineLimit;
        return std::clamp(width, 1, kLineLimit);
    }
    int pages() const { return std::max(rows - 1, 0); }  // N: rows of the area less one
    std::uint64_t delta() const { return block_offset + top; }

    // Reads the block at `offset`: `length` bytes, then with `slack` up to that many more
    // until just after the next CR or LF. A failure keeps the buffer and is remembered.
    bool read_block(std::uint64_t offset, std::size_t length, std::size_t slack) {
        std::vector<char> fresh(kBufferSize, 0);
        std::size_t got = 0;
        while (got < length) {
            const ssize_t n = pread(fd, fresh.data() + got, length - got,
                                    static_cast<off_t>(offset + got));
            if (n < 0) {
                if (errno == EINTR) continue;
                read_error = errno;
                return false;
            }
            if (n == 0) break;
            got += static_cast<std::size_t>(n);
        }
        if (got == length && slack > 0) {
            char extra[kLineEndSlack];
            ssize_t n;
            do {
                n = pread(fd, extra, slack, static_cast<off_t>(offset + got));
            } while (n < 0 && errno == EINTR);
            if (n < 0) {
                read_error = errno;
                return false;
            }
            for (ssize_t i = 0; i < n; ++i) {
                fresh[got++] = extra[i];
                if (is_line_end(extra[i])) break;
            }
        }
        buf.swap(fresh);
        block_offset = offset;
        block_end = got;
        top = std::min(top, block_end);
        return true;
    }

    // One row's walk from `p`: calls place(column, code point, width) for each character
    // it shows (width 0: a mark on the cell before); returns where the next row starts.
    // The row ends at CR or LF (stepped over, CR LF as a pair), at the block end, or when
    // the next character does not fit in the line limit (wrap: the area's width).
    struct RowEnd {
        std::size_t next;
        int nul_column;  // where a text file's row stops being drawn (-1: not cut)
        int length;      // the columns formatted
    };
    template <class Place>
    RowEnd walk_row(std::size_t p, Place&& place) const {
        const ViewSettings& s = view_settings();
        const int lim = limit();
        const int tab = s.tab_width > 0 ? s.tab_width : 8;
        int col = 0;
        int nul_column = -1;
        bool full = false;
        while (p < block_end && !full) {
            const auto b = static_cast<unsigned char>(buf[p]);
            if (is_line_end(static_cast<char>(b))) break;
            if (b == 8) {
                col = std::max(col - 1, 0);
                ++p;
                continue;
            }
            if (b == 9) {
                const int next = (col / tab + 1) * tab;
                ++p;
                if (next >= lim) {
                    full = true;
                    break;
                }
                for (; col < next; ++col) place(col, U' ', 1);
                continue;
            }
            char32_t cp;
            std::size_t len = 1;
            if (s.filter == Filter::Ascii) {
                if (b < 32 || b > 128) {
                    ++p;
                    continue;
                }
                cp = b < 0x7F ? char32_t{b} : text::cp437_glyph(b);
            } else if (s.filter == Filter::Print && b < 32) {
                cp = U'.';
            } else if (b < 0x80) {
                if (b == 0 && !binary && nul_column < 0) nul_column = col;
                cp = text::shown_char(b);
            } else {
                const text::Decoded d = text::decode(
                    std::string_view(buf.data() + p, block_end - p));
                cp = text::display_char(d);
                len = d.length;
            }
            int w = text::char_width(cp);
            if (w == 0 && col > 0) {
                place(col - 1, cp, 0);
                p += len;
                continue;
            }
            w = std::max(w, 1);
            if (col > 0 && col + w > lim) break;  // the character starts the next row
            place(col, cp, w);
            col += w;
            p += len;
            if (col >= lim) full = true;
        }
        // Step over the line end: CR LF as a pair, a single CR or LF alone.
        if (p < block_end && buf[p] == '\r') {
            ++p;
            if (p < block_end && buf[p] == '\n') ++p;
        } else if (p < block_end && buf[p] == '\n') {
            ++p;
        }
        return {p, nul_column, col};
    }

    std::size_t next_row(std::size_t p) const {
        return walk_row(p, [](int, char32_t, int) {}).next;
    }

    // Forward by n rows from p; `missing` gets the rows that the block end cut short.
    std::size_t forward(std::size_t p, int n, int& missing) const {
        missing = 0;
        for (int i = 0; i < n; ++i) {
            if (p >= block_end) {
                missing = n - i;
                return block_end;
            }
            p = next_row(p);
        }
        return p;
    }

    // Back by n rows from p; `reached_start` tells that a line start was not found before
    // the buffer start (the line may begin in an earlier block).
    std::size_t backward(std::size_t p, int n, bool& reached_start) const {
        reached_start = false;
        std::size_t q = std::min(p, block_end);
        std::vector<std::size_t> starts;
        while (n > 0 && q > 0) {
            std::size_t e = q;
            if (buf[e - 1] == '\n') {
                --e;
                if (e > 0 && buf[e - 1] == '\r') --e;
            } else if (buf[e - 1] == '\r') {
                --e;
            }
            std::size_t s = e;
            while (s > 0 && !is_line_end(buf[s - 1])) --s;
            if (s == 0) reached_start = true;
            if (s == 0 && block_offset > 0 && e == q) {
                // A line longer than the block: its start is not here, so its rows are
                // counted back from the top in full rows.
                const std::size_t back = static_cast<std::size_t>(n) * static_cast<std::size_t>(limit());
                q = q > back ? q - back : 0;
                break;
            }
            starts.clear();
            for (std::size_t r = s; r < q;) {
                starts.push_back(r);
                const std::size_t nr = next_row(r);
                if (nr <= r) break;
                r = nr;
            }
            if (starts.empty()) starts.push_back(s);
            const auto take = std::min<std::size_t>(static_cast<std::size_t>(n), starts.size());
            q = starts[starts.size() - take];
            n -= static_cast<int>(take);
            if (s == 0 && n > 0) break;
        }
        if (q == 0) reached_start = true;
        return q;
    }

    // The block offset of a re-read towards the start from the top at file offset d.
    std::uint64_t step_back_offset() const {
        std::uint64_t b = block_offset > kStepBack ? block_offset - kStepBack : 0;
        const std::uint64_t d = delta();
        if (d - b >= kBlockLength) b = d - kStepBack;  // keep the old top inside the block
        return b;
    }

    void reread_at_top() {
        const std::uint64_t d = std::min(delta(), size);
        top = 0;
        read_block(d, kBlockLength, kLineEndSlack);
    }

    void after_forward(std::size_t new_top) {
        top = new_top;
        if (hex) {
            const bool at_end = top >= block_end;
            const bool runs_past = top + static_cast<std::size_t>(kHexRowBytes) * rows > block_end &&
                                   block_offset + block_end < size;
            if (at_end || runs_past) reread_at_top();
            return;
        }
        int missing = 0;
        forward(top, pages(), missing);
        if (top >= block_end || missing > 0) reread_at_top();
    }

    void text_back(int n) {
        bool reached = false;
        const std::size_t p = backward(top, n, reached);
        if (reached && block_offset > 0) {
            const std::uint64_t d = delta();
            const std::uint64_t b = step_back_offset();
            if (read_block(b, kBlockLength, kLineEndSlack)) {
                top = static_cast<std::size_t>(std::min<std::uint64_t>(d - b, block_end));
                top = backward(top, n, reached);
                return;
            }
        }
        top = p;
    }

    void hex_back(std::uint64_t bytes) {
        if (top >= bytes) {
            top -= static_cast<std::size_t>(bytes);
            return;
        }
        if (block_offset > 0) {
            const std::uint64_t d = delta();
            const std::uint64_t b = step_back_offset();
            if (read_block(b, kBlockLength, kLineEndSlack)) {
                const std::uint64_t rel = d - b;
                top = static_cast<std::size_t>(
                    std::min<std::uint64_t>(rel >= bytes ? rel - bytes : 0, block_end));
                return;
            }
        }
        top = 0;
    }

    void end() {
        const std::uint64_t from = size > kEndBlock ? size - kEndBlock : 0;
        top = 0;
        read_block(from, kEndBlock, 0);
        if (hex) {
            const std::size_t back = static_cast<std::size_t>(kHexRowBytes) * pages();
            top = block_end > back ? block_end - back : 0;
        } else {
            bool reached = false;
            top = backward(block_end, pages(), reached);
        }
    }

    // The cells [hoff, min(length, hoff + width)) as text, one column per cell: a wide
    // character whose right cell is cut off or was overwritten shows as a blank, and so
    // does a right cell without its character. Zero-width marks follow their cell.
    ViewRow format_cells(const std::vector<char32_t>& cells, int length,
                         const std::vector<std::u32string>* marks = nullptr) const {
        ViewRow row;
        const int first = hoff;
        const int last = std::min(length, hoff + width);
        bool wide_open = false;  // the cell before was the left half of a wide character
        for (int c = first; c < last; ++c) {
            const auto at = static_cast<std::size_t>(c);
            char32_t cp = cells[at];
            if (cp == kWideTail) {
                if (wide_open) {
                    wide_open = false;
                    continue;
                }
                cp = U' ';
            } else if (text::char_width(cp) == 2) {
                wide_open = c + 1 < last && cells[at + 1] == kWideTail;
                if (!wide_open) cp = U' ';
            } else {
                wide_open = false;
            }
            text::append(row.text, cp);
            if (marks != nullptr && cp != U' ')
                for (char32_t m : (*marks)[at]) text::append(row.text, m);
        }
        row.width = text::Column(std::max(last - first, 0));
        return row;
    }

    ViewRow text_row(std::size_t& p) const {
        const int lim = limit();
        std::vector<char32_t> cells(static_cast<std::size_t>(lim) + 2, U' ');
        std::vector<std::u32string> marks;  // zero-width characters, per cell
        auto place = [&](int col, char32_t cp, int w) {
            if (col >= static_cast<int>(cells.size())) return;
            if (w == 0) {
                if (marks.empty()) marks.resize(cells.size());
                marks[static_cast<std::size_t>(col)] += cp;
                return;
            }
            cells[static_cast<std::size_t>(col)] = cp;
            if (!marks.empty()) marks[static_cast<std::size_t>(col)].clear();
            if (w == 2 && col + 1 < static_cast<int>(cells.size()))
                cells[static_cast<std::size_t>(col) + 1] = kWideTail;
        };
        const RowEnd r = walk_row(p, place);
        p = r.next;
        int length = std::min(r.length, lim);
        if (r.nul_column >= 0) length = std::min(length, r.nul_column);
        return format_cells(cells, length, marks.empty() ? nullptr : &marks);
    }

    ViewRow hex_row(std::size_t p) const {
        const ViewSettings& s = view_settings();
        std::vector<char32_t> cells;
        auto add = [&](std::string_view ascii) {
            for (char c : ascii) cells.push_back(static_cast<unsigned char>(c));
        };
        if (p >= block_end) {
            add("-------- ");
            cells.resize(9 + 3 * kHexRowBytes + 2 + kHexRowBytes, U' ');
            return format_cells(cells, static_cast<int>(cells.size()));
        }
        add(sformat("%08llx ", static_cast<unsigned long long>(block_offset + p)));
        const std::size_t n = std::min<std::size_t>(kHexRowBytes, block_end - p);
        for (std::size_t i = 0; i < kHexRowBytes; ++i) {
            if (i < n) {
                add(sformat("%02x", static_cast<unsigned char>(buf[p + i])));
                add(i == 7 ? "-" : " ");
            } else {
                add("   ");
            }
        }
        cells.push_back(U'\u2502');
        cells.push_back(U' ');
        for (std::size_t i = 0; i < n; ++i) {
            const auto b = static_cast<unsigned char>(buf[p + i]);
            cells.push_back(s.filter == Filter::Print && b < 32 ? U'.' : text::cp437_glyph(b));
        }
        return format_cells(cells, static_cast<int>(cells.size()));
    }
};

std::unique_ptr<ViewDocument> ViewDocument::open(const std::string& path, int& error) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        error = errno;
        return nullptr;
    }
    if (S_ISDIR(st.st_mode)) {
        error = EISDIR;
        return nullptr;
    }
    if (!S_ISREG(st.st_mode)) {
        error = EINVAL;
        return nullptr;
    }
    // Non-blocking, in case a special file took the name after the check.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        error = errno;
        return nullptr;
    }
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
        return nullptr;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::unique_ptr<ViewDocument> doc(new ViewDocument());
    doc->s_ = std::make_unique<State>();
    State& s = *doc->s_;
    s.fd = fd;
    s.size = static_cast<std::uint64_t>(st.st_size);
    s.mtime = st.st_mtim;
    if (!s.read_block(0, kBlockLength, kLineEndSlack)) {
        error = s.read_error;
        return nullptr;
    }
    s.binary = std::memchr(s.buf.data(), 0, s.block_end) != nullptr;
    error = 0;
    return doc;
}

ViewDocument::~ViewDocument() {
    if (s_ && s_->fd >= 0) ::close(s_->fd);
}

std::uint64_t ViewDocument::size() const { return s_->size; }
std::uint64_t ViewDocument::delta() const { return s_->delta(); }
bool ViewDocument::binary() const { return s_->binary; }
bool ViewDocument::hex() const { return s_->hex; }

void ViewDocument::set_hex(bool on) {
    if (on && !s_->hex && s_->top > 0 && is_line_end(s_->buf[s_->top - 1]))
        s_->top = s_->top >= 2 ? s_->top - 2 : 0;
    s_->hex = on;
}

int ViewDocument::horizontal_offset() const { return s_->hoff; }
void ViewDocument::set_horizontal_offset(int columns) { s_->hoff = std::max(columns, 0); }

void ViewDocument::set_area(int rows, int width) {
    s_->rows = std::max(rows, 0);
    s_->width = std::max(width, 0);
}

std::vector<ViewRow> ViewDocument::rows() const {
    std::vector<ViewRow> out;
    out.reserve(static_cast<std::size_t>(s_->rows));
    std::size_t p = s_->top;
    for (int i = 0; i < s_->rows; ++i) {
        if (s_->hex) {
            out.push_back(s_->hex_row(p));
            p += kHexRowBytes;
        } else if (p >= s_->block_end) {
            out.emplace_back();
        } else {
            out.push_back(s_->text_row(p));
        }
    }
    return out;
}

void ViewDocument::line_down() {
    State& s = *s_;
    if (s.hex) {
        s.after_forward(s.top + kHexRowBytes);
        return;
    }
    int missing = 0;
    s.after_forward(s.forward(s.top, 1, missing));
}

void ViewDocument::page_down() {
    State& s = *s_;
    if (s.hex) {
        s.after_forward(s.top + static_cast<std::size_t>(kHexRowBytes) * s.pages());
        return;
    }
    int missing = 0;
    s.after_forward(s.forward(s.top, s.pages(), missing));
}

void ViewDocument::line_up() {
    if (s_->hex)
        s_->hex_back(kHexRowBytes);
    else
        s_->text_back(1);
}

void ViewDocument::page_up() {
    if (s_->hex)
        s_->hex_back(static_cast<std::uint64_t>(kHexRowBytes) * s_->pages());
    else
        s_->text_back(s_->pages());
}

void ViewDocument::home() {
    s_->hoff = 0;
    s_->top = 0;
    s_->read_block(0, kBlockLength, kLineEndSlack);
}

void ViewDocument::end() { s_->end(); }

int ViewDocument::last_read_error() {
    const int e = s_->read_error;
    s_->read_error = 0;
    return e;
}

SearchResult ViewDocument::search(std::string_view text, bool ignore_case, std::uint64_t from,
                                  const SearchPoll& poll) const {
    SearchResult result;
    const TextSearcher searcher(text, ignore_case);
    if (searcher.empty()) return result;
    const std::size_t carry = searcher.max_match_bytes() - 1;
    // A small file needs no full-sized step (the text search runs over many files).
    const std::uint64_t left = s_->size > from ? s_->size - from : 0;
    const std::size_t step = static_cast<std::size_t>(
        std::clamp<std::uint64_t>(left, 4096, kSearchChunk));
    std::vector<char> chunk(step + carry);
    std::uint64_t pos = from;
    std::uint64_t searched = 0;
    while (true) {
        if (poll && poll(searched)) {
            result.outcome = SearchOutcome::Cancelled;
            return result;
        }
        std::size_t got = 0;
        while (got < chunk.size()) {
            const ssize_t n = pread(s_->fd, chunk.data() + got, chunk.size() - got,
                                    static_cast<off_t>(pos + got));
            if (n < 0) {
                if (errno == EINTR) continue;
                result.outcome = SearchOutcome::ReadError;
                result.error = errno;
                return result;
            }
            if (n == 0) break;
            got += static_cast<std::size_t>(n);
        }
        const bool last = got < chunk.size();
        // A match starting in the carried tail of a full chunk is found by the next one.
        const std::size_t limit = last ? got : got - carry;
        const std::size_t at = searcher.find(std::string_view(chunk.data(), got), limit);
        if (at != std::string_view::npos) {
            result.outcome = SearchOutcome::Found;
            result.offset = pos + at;
            return result;
        }
        if (last) return result;
        pos += limit;
        searched += limit;
    }
}

void ViewDocument::show_offset(std::uint64_t offset) {
    State& s = *s_;
    const std::uint64_t b = offset < kBlockLength ? 0 : offset - kMatchLead;
    if (!s.read_block(b, kBlockLength, 0)) return;
    s.top = static_cast<std::size_t>(std::min<std::uint64_t>(offset - b, s.block_end));
    bool reached = false;
    s.top = s.backward(s.top, 2, reached);
}

bool ViewDocument::reload_if_changed() {
    State& s = *s_;
    struct stat st {};
    if (fstat(s.fd, &st) != 0) {
        s.read_error = errno;
        return false;
    }
    const auto new_size = static_cast<std::uint64_t>(st.st_size);
    if (new_size == s.size && st.st_mtim.tv_sec == s.mtime.tv_sec &&
        st.st_mtim.tv_nsec == s.mtime.tv_nsec)
        return false;
    s.size = new_size;
    s.mtime = st.st_mtim;
    if (s.delta() >= new_size && s.delta() > 0) {
        s.end();  // the top lay past the new end
        return true;
    }
    const std::size_t top = s.top;
    s.read_block(s.block_offset, kBlockLength, kLineEndSlack);
    s.top = std::min(top, s.block_end);
    return true;
}

}  // namespace vx::viewer
