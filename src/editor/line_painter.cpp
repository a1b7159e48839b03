/*
 * Works out one line's colour spans and draws them into the current window. base_spans walks the
 * line once, trying keywords only where a word can start, through the table's first-byte index,
 * and turns the comment codes into Comment spans while tracking whether a block comment stays
 * open. overlay_hits then cuts the search hits into those spans, and colour_line replaces them all
 * with one Marked span for a marked line. PaintLine turns each span into an attribute and writes
 * it through write_run, skipping the display columns left of left_column and clipping at the right
 * edge. push merges neighbours of one role, so spans stay ordered and cover the line.
 */
#include "editor/line_painter.h"

#include <algorithm>

#include "text/utf8.h"
#include "text/width.h"
#include "ui/colors.h"
#include "ui/window.h"

namespace vx::editor {

namespace {

// Folds only A to Z; every other byte, including each byte of a multi-byte character, compares as
// it is.
unsigned char ascii_lower(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

// Needs p below text.size(); ASCII takes one byte, anything else the length decode reports, so the
// walk in base_spans steps over whole characters.
std::size_t char_length(std::string_view text, std::size_t p) {
    if (static_cast<unsigned char>(text[p]) < 0x80) return 1;
    return text::decode(text.substr(p)).length;
}

// True for exactly one character, such as "(" or one multi-byte character; such a keyword needs no
// delimiter after it.
bool one_character(std::string_view s) {
    return !s.empty() && text::decode(s).length == s.size();
}

// Whether keyword `kw` stands at `p`.
bool keyword_at(std::string_view text, std::size_t p, const Keyword& kw, const KeywordTable& table) {
    const std::size_t len = kw.text.size();
    // The caller keeps p below text.size(), so this subtraction cannot wrap; a keyword longer than
    // the rest of the line fails here.
    if (text.size() - p < len) return false;
    if (table.ignore_case) {
        for (std::size_t i = 0; i < len; ++i)
            if (ascii_lower(static_cast<unsigned char>(text[p + i])) != ascii_lower(static_cast<unsigned char>(kw.text[i])))
                return false;
    } else if (text.compare(p, len, kw.text) != 0) {
        return false;
    }
    if (inside_character(text, p + len)) return false;  // a keyword ending in part of a character
    if (kw.code == kCodeCommentStart || kw.code == kCodeLineComment) return true;
    // Any other keyword must be followed by a delimiter unless it ends the line or is one
    // character: with the default set "if" matches in "if (" but not in "ifdef".
    if (p + len == text.size() || one_character(kw.text)) return true;
    return table.is_delimiter(static_cast<unsigned char>(text[p + len]));
}

// Widens the last span instead when it ends at begin in the same role, and for keywords with the
// same code, so two touching keywords of different codes stay apart; empty ranges are dropped,
// which leaves "" without spans.
void push(std::vector<PaintSpan>& spans, std::size_t begin, std::size_t end, PaintRole role, int code = 0) {
    if (begin >= end) return;
    if (!spans.empty() && spans.back().end == begin && spans.back().role == role &&
        (role != PaintRole::Keyword || spans.back().code == code)) {
        spans.back().end = end;
        return;
    }
    spans.push_back({begin, end, role, code});
}

// Keywords and comments.
std::vector<PaintSpan> base_spans(std::string_view text, bool in_comment, const KeywordTable& table,
                                  bool& ends_in_comment) {
    std::vector<PaintSpan> spans;
    ends_in_comment = false;
    // normal_from is where text not yet given a span begins; each non-Normal push first closes a
    // Normal span up to its start.
    std::size_t p = 0, normal_from = 0;
    const auto open_comment = [&](std::size_t from, std::size_t search_from) {
        // A block comment from `from`: to its end on this line, or to the line's end.
        push(spans, normal_from, from, PaintRole::Normal);
        std::size_t e = table.comment_end.empty() ? std::string_view::npos
                                                  : text.find(table.comment_end, search_from);
        // An end that begins or finishes inside a multi-byte character is no end; the search
        // resumes one byte further on.
        while (e != std::string_view::npos &&
               (inside_character(text, e) || inside_character(text, e + table.comment_end.size())))
            e = text.find(table.comment_end, e + 1);
        // No end on this line: the comment is still open, which the next line learns through
        // ends_in_comment.
        if (e == std::string_view::npos) {
            push(spans, from, text.size(), PaintRole::Comment);
            ends_in_comment = true;
            normal_from = text.size();
            return text.size();
        }
        const std::size_t after = e + table.comment_end.size();
        push(spans, from, after, PaintRole::Comment);
        normal_from = after;
        return after;
    };
    if (in_comment) p = open_comment(0, 0);
    bool forced_start = true;  // the line's start, and the place right after a comment
    while (p < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[p]);
        // A keyword may start at the line's start, right after a comment, on a delimiter byte or
        // just after one: in "x=if" the '=' is a default delimiter, so "if" is tried.
        const bool word_start =
            forced_start || table.is_delimiter(c) || (p > 0 && table.is_delimiter(static_cast<unsigned char>(text[p - 1])));
        forced_start = false;
        bool matched = false;
        if (word_start) {
            // Candidates come in file order and the loop stops at the first match, so an earlier
            // entry wins over a later one starting at the same place.
            for (std::uint16_t idx : table.candidates(c)) {
                const Keyword& kw = table.entries[idx];
                if (!keyword_at(text, p, kw, table)) continue;
                matched = true;
                const std::size_t after = p + kw.text.size();
                if (kw.code == kCodeCommentStart) {
                    // forced_start lets a keyword follow the closing text directly, even without a
                    // delimiter.
                    p = open_comment(p, after);
                    forced_start = true;
                } else if (kw.code == kCodeLineComment) {
                    // The rest of the line is comment; p reaches the end and the walk stops.
                    push(spans, normal_from, p, PaintRole::Normal);
                    push(spans, p, text.size(), PaintRole::Comment);
                    normal_from = p = text.size();
                } else if (kw.code == kCodeCommentEnd) {
                    p = after;  // an end without a start: ordinary text
                } else {
                    push(spans, normal_from, p, PaintRole::Normal);
                    push(spans, p, after, PaintRole::Keyword, kw.code);
                    normal_from = p = after;
                }
                break;
            }
        }
        // No keyword here: step one whole character, so no keyword is tried from the middle of
        // one.
        if (!matched) p += char_length(text, p);
    }
    // The tail after the last keyword or comment; when nothing is left the range is empty and push
    // drops it.
    push(spans, normal_from, text.size(), PaintRole::Normal);
    return spans;
}

// The base spans with the search hits laid over them.
std::vector<PaintSpan> overlay_hits(std::string_view text, const std::vector<PaintSpan>& base,
                                    const TextMatcher& search) {
    std::vector<std::pair<std::size_t, std::size_t>> hits;
    // find_all gives hits in order without overlap, which the single forward index hi depends on.
    for (const TextHit& h : search.find_all(text)) hits.emplace_back(h.pos, h.pos + h.length);
    // No hits: the base spans unchanged.
    if (hits.empty()) return base;
    std::vector<PaintSpan> out;
    std::size_t hi = 0;
    for (const PaintSpan& s : base) {
        std::size_t at = s.begin;
        while (at < s.end) {
            while (hi < hits.size() && hits[hi].second <= at) ++hi;
            // A hit covering at is cut at the span's end; the part in the next span is pushed
            // separately and push joins them. Base Normal [0,5) and Keyword [5,9) with hit [3,7)
            // give Normal [0,3), SearchHit [3,7), Keyword [7,9).
            if (hi < hits.size() && hits[hi].first <= at) {
                const std::size_t to = std::min(hits[hi].second, s.end);
                push(out, at, to, PaintRole::SearchHit);
                at = to;
            } else {
                // Outside any hit the base role and code run up to the next hit's start or the
                // span's end.
                const std::size_t to = hi < hits.size() ? std::min(hits[hi].first, s.end) : s.end;
                push(out, at, to, s.role, s.code);
                at = to;
            }
        }
    }
    return out;
}

// Writes `bytes` at interior column x (1-based) of row `row` in `attr`, at most `cells`
// cells. The field writer ends a text at a NUL byte, so NUL bytes go out one by one as
// blanks.
void write_run(std::string_view bytes, int x, int row, int cells, std::uint8_t attr, std::int32_t flags) {
    Window* w = currentWindow();
    // No window or no cells: nothing is written.
    if (!w || cells <= 0) return;
    // The window's colour is set for the writes and restored afterwards, so callers keep their
    // colour.
    const std::uint8_t saved = w->colour;
    w->colour = attr;
    const int end = x + cells;
    while (x < end) {
        const std::size_t nul = bytes.find('\0');
        const std::string_view piece = bytes.substr(0, nul);
        // The piece before the next NUL, limited to the cells still left in the run.
        const int pw = std::min(text::display_width(piece), end - x);
        if (pw > 0) writeField(piece, x, row, pw - 1, flags);
        x += pw;
        if (nul == std::string_view::npos) break;
        // Each NUL takes one blank cell while room remains.
        if (x < end) writeField(" ", x++, row, 0, 0);
        bytes.remove_prefix(nul + 1);
    }
    // With FieldPad the cells the text left unused are blanked: ten cells with four columns of
    // text pad six.
    if ((flags & FieldPad) && x < end) writeField("", x, row, end - x - 1, FieldPad);
    w->colour = saved;
}

}  // namespace

LineColours colour_line(std::string_view text, std::uint8_t flags, bool starts_in_comment,
                        const KeywordTable& table, const TextMatcher* search) {
    LineColours out;
    // The spans are worked out before the marked check, so a marked line still reports whether a
    // block comment stays open for the lines below it.
    std::vector<PaintSpan> base = base_spans(text, starts_in_comment, table, out.ends_in_comment);
    if (flags & kPaintMarked) {
        if (!text.empty()) out.spans.push_back({0, text.size(), PaintRole::Marked, 0});
        return out;
    }
    // An empty search highlights nothing and skips the hit scan.
    out.spans = (search && !search->empty()) ? overlay_hits(text, base, *search) : std::move(base);
    return out;
}

std::uint8_t keyword_foreground(int code) {
    // Comment codes 20 to 22 never reach here, since base_spans makes no Keyword span for them.
    switch (code) {
        case 0: return 0x0D;
        case 1: return 0x0B;
        case 2: return 0x0A;
        case 3: return 0x0E;
        case 4: return 0x0F;
        case 5: return 0x0C;
        default: return 0x0E;
    }
}

std::uint8_t span_attribute(const PaintSpan& span, std::uint8_t text_colour) {
    switch (span.role) {
        case PaintRole::Keyword:
            // The window's background nibble stays and only the foreground changes: text colour
            // 0x17 with code 2 gives 0x1A.
            return static_cast<std::uint8_t>((text_colour & 0xF0) | keyword_foreground(span.code));
        // Hits and marked lines take whole theme colours instead of the window's text colour.
        case PaintRole::SearchHit: return colour(ColorRole::Pulldown);
        case PaintRole::Marked: return colour(ColorRole::FileCursor);
        case PaintRole::Normal:
        case PaintRole::Comment: break;
    }
    // Normal text and comments both use the window's text colour.
    return text_colour;
}

bool PaintLine(std::string_view text, std::uint8_t flags, bool starts_in_comment, int left_column, int row,
               const PaintStyle& style) {
    const KeywordTable& table = style.keywords ? *style.keywords : keywords();
    // The colours come before the window check, so the comment state is returned even when there
    // is nothing to draw in.
    const LineColours colours = colour_line(text, flags, starts_in_comment, table, style.search);
    Window* w = currentWindow();
    if (!w) return colours.ends_in_comment;
    // A framed window loses one column on each side to its frame.
    const int width = w->framed() ? w->width - 2 : w->width;
    left_column = std::max(left_column, 0);
    int col = 0;  // display column of the next character
    // Cells are 0-based here while write_run takes 1-based columns, hence the "+ 1" in its calls.
    const auto cell = [&] { return col - left_column; };  // 0-based cell in the row
    for (const PaintSpan& span : colours.spans) {
        // A span starting at or past the right edge, and every span after it, is off screen.
        if (cell() >= width) break;
        const std::uint8_t attr = span_attribute(span, style.text_colour);
        std::string_view seg = text.substr(span.begin, span.end - span.begin);
        // Characters left of the window; a wide one cut by the edge leaves blanks.
        while (!seg.empty() && col < left_column) {
            const text::Decoded d = text::decode(seg);
            // An invalid byte counts as one column.
            const int cw = d.valid ? text::char_width(d.cp) : 1;
            seg.remove_prefix(d.length);
            // Left edge: with left_column 5, a two-column character at column 4 ends at 6, so one
            // blank goes to cell 1.
            if (col + cw > left_column) {
                const int blanks = std::min(col + cw - left_column, width);
                write_run(std::string(static_cast<std::size_t>(blanks), ' '), 1, row, blanks, attr, 0);
            }
            col += cw;
        }
        if (seg.empty()) continue;
        // Cells left in the row; fit_prefix gives the bytes and columns of seg that fit into them.
        const int room = width - cell();
        if (room <= 0) break;
        const text::Span fit = text::fit_prefix(seg, room);
        write_run(seg.substr(0, fit.bytes), cell() + 1, row, fit.columns, attr, FieldTabs);
        col += fit.columns;
        if (fit.bytes < seg.size() && cell() < width) {
            // A wide character at the right edge: a blank in its place.
            write_run(" ", cell() + 1, row, 1, attr, 0);
            // The row is full: col is put at the right edge so the outer loop stops.
            col = left_column + width;
        }
    }
    // cell() is negative when the text ends left of the window; a three-column line shown from
    // column 10 gives -7, and padding then starts at cell 0 and blanks the whole row.
    if (cell() < width) {
        const int from = std::max(cell(), 0);
        write_run("", from + 1, row, width - from, style.text_colour, FieldPad);
    }
    // The caller passes this on as starts_in_comment for the next line.
    return colours.ends_in_comment;
}

}  // namespace vx::editor
