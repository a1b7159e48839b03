// The ScreenImage's cell rules: wide characters as a left half plus a continuation,
// combining marks on the cell before, and no half of a wide character ever orphaned
// by a write, a scroll or a resize.
#include "platform/screen_image.h"

#include <algorithm>

#include "text/cp437.h"
#include "text/utf8.h"
#include "text/width.h"

namespace vx {

namespace {

// r clipped to a columns x rows screen (w or h 0 when nothing is left).
Rect clip(Rect r, int columns, int rows) {
    const int x0 = std::max(r.x, 0), y0 = std::max(r.y, 0);
    const int x1 = std::min(r.x + r.w, columns), y1 = std::min(r.y + r.h, rows);
    return {x0, y0, std::max(x1 - x0, 0), std::max(y1 - y0, 0)};
}

ScreenCell blank(std::uint8_t attr) {
    return ScreenCell{U' ', {0, 0}, attr, 0};
}

}  // namespace

ScreenImage::ScreenImage(int columns, int rows)
    : cols_(std::max(columns, 0)),
      rows_(std::max(rows, 0)),
      cells_(static_cast<size_t>(cols_) * rows_) {}

void ScreenImage::break_wide(int x, int y) {
    const ScreenCell& c = at(x, y);
    if (c.wide == 1 && x + 1 < cols_) ref(x + 1, y) = blank(at(x + 1, y).attr);
    if (c.wide == 2 && x > 0) ref(x - 1, y) = blank(at(x - 1, y).attr);
}

int ScreenImage::put(int x, int y, char32_t ch, std::uint8_t attr) {
    const int width = text::char_width(ch);
    if (width == 0) {
        // A combining mark joins the character in the cell before; a third is dropped.
        int px = x - 1;
        if (!contains(px, y)) return x;
        if (at(px, y).wide == 2) --px;
        ScreenCell& base = ref(px, y);
        if (base.comb[0] == 0)
            base.comb[0] = ch;
        else if (base.comb[1] == 0)
            base.comb[1] = ch;
        return x;
    }
    if (!contains(x, y)) return x + width;
    if (width == 2 && x + 1 >= cols_) return put(x, y, U' ', attr);
    break_wide(x, y);
    if (width == 1) {
        ref(x, y) = ScreenCell{ch, {0, 0}, attr, 0};
        return x + 1;
    }
    break_wide(x + 1, y);
    ref(x, y) = ScreenCell{ch, {0, 0}, attr, 1};
    ref(x + 1, y) = ScreenCell{0, {0, 0}, attr, 2};
    return x + 2;
}

void ScreenImage::set(int x, int y, const ScreenCell& c) {
    if (contains(x, y)) ref(x, y) = c;
}

int ScreenImage::put_text(int x, int y, std::string_view utf8, std::uint8_t attr) {
    while (!utf8.empty() && x < cols_) {
        const text::Decoded d = text::decode(utf8);
        x = put(x, y, text::display_char(d), attr);
        utf8.remove_prefix(d.length);
    }
    // Marks right after the last cell still belong to it.
    while (!utf8.empty()) {
        const text::Decoded d = text::decode(utf8);
        const char32_t ch = text::display_char(d);
        if (text::char_width(ch) != 0) break;
        put(x, y, ch, attr);
        utf8.remove_prefix(d.length);
    }
    return std::min(x, cols_);
}

void ScreenImage::fill(Rect r, char32_t ch, std::uint8_t attr) {
    r = clip(r, cols_, rows_);
    const int step = std::max(text::char_width(ch), 1);
    for (int y = r.y; y < r.y + r.h; ++y) {
        for (int x = r.x; x < r.x + r.w; x += step) {
            // A wide fill character that would stick out of r leaves a blank instead.
            put(x, y, x + step <= r.x + r.w ? ch : U' ', attr);
        }
    }
}

void ScreenImage::repair_row(int y) {
    for (int x = 0; x < cols_; ++x) {
        const ScreenCell& c = at(x, y);
        const bool orphan_left = c.wide == 1 && (x + 1 >= cols_ || at(x + 1, y).wide != 2);
        const bool orphan_right = c.wide == 2 && (x == 0 || at(x - 1, y).wide != 1);
        if (orphan_left || orphan_right) ref(x, y) = blank(c.attr);
    }
}

void ScreenImage::scroll(Rect r, int n, std::uint8_t attr) {
    r = clip(r, cols_, rows_);
    if (r.w == 0 || r.h == 0 || n == 0) return;
    const int shift = std::min(n > 0 ? n : -n, r.h);
    auto copy_row = [&](int from, int to) { std::copy_n(&at(r.x, from), r.w, &ref(r.x, to)); };
    if (n > 0) {
        for (int y = r.y; y + shift < r.y + r.h; ++y) copy_row(y + shift, y);
        fill_blank({r.x, r.y + r.h - shift, r.w, shift}, attr);
    } else {
        for (int y = r.y + r.h - 1; y - shift >= r.y; --y) copy_row(y - shift, y);
        fill_blank({r.x, r.y, r.w, shift}, attr);
    }
    // Wide characters cut by the rectangle's sides have lost a half.
    for (int y = r.y; y < r.y + r.h; ++y) repair_row(y);
}

void ScreenImage::fill_blank(Rect r, std::uint8_t attr) {
    for (int y = r.y; y < r.y + r.h; ++y) {
        std::fill_n(&ref(r.x, y), r.w, blank(attr));
    }
}

void ScreenImage::resize(int columns, int rows) {
    columns = std::max(columns, 0);
    rows = std::max(rows, 0);
    if (columns == cols_ && rows == rows_) return;
    std::vector<ScreenCell> cells(static_cast<size_t>(columns) * rows);
    const int keep_w = std::min(columns, cols_), keep_h = std::min(rows, rows_);
    for (int y = 0; y < keep_h; ++y) {
        std::copy_n(&at(0, y), keep_w, &cells[static_cast<size_t>(y) * columns]);
    }
    cells_ = std::move(cells);
    cols_ = columns;
    rows_ = rows;
    for (int y = 0; y < keep_h; ++y) repair_row(y);
}

}  // namespace vx
