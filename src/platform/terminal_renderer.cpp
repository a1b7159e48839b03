// The diff flush: compares the image with the mirror cell by cell and emits positioning
// (CUP, CUF), SGR from the DOS attribute, UTF-8 text and the cursor state.
#include "platform/terminal_renderer.h"

#include <algorithm>
#include <array>

#include "platform/terminal_modes.h"
#include "text/cp437.h"
#include "text/utf8.h"
#include "text/width.h"

namespace vx {

namespace {

// A cell no image can hold: a mirror cell that compares unequal to everything.
constexpr ScreenCell kUnknown{0xFFFFFFFF, {0, 0}, 0, 0};

// DOS colour 0-7 -> ANSI colour number (blue and red, cyan and brown swap places).
constexpr std::array<int, 8> kAnsiOfDos = {0, 4, 2, 6, 1, 5, 3, 7};

// The VGA text-mode palette for 24-bit output.
constexpr std::array<std::uint32_t, 16> kVgaPalette = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

void append_number(std::string& out, int n) {
    out += std::to_string(n);
}

ScreenCell blank_like(const ScreenCell& c) {
    return ScreenCell{U' ', {0, 0}, c.attr, 0};
}

}  // namespace

TerminalRenderer::TerminalRenderer(int columns, int rows, RendererOptions options)
    : options_(options) {
    resize(columns, rows);
}

void TerminalRenderer::invalidate() {
    std::fill(mirror_.begin(), mirror_.end(), kUnknown);
    repaint_ = true;
    pen_.reset();
    cur_x_.reset();
    cur_y_.reset();
    cursor_visible_.reset();
    cursor_shape_.reset();
}

void TerminalRenderer::resize(int columns, int rows) {
    cols_ = std::max(columns, 0);
    rows_ = std::max(rows, 0);
    mirror_.resize(static_cast<size_t>(cols_) * rows_);
    invalidate();
}

std::string TerminalRenderer::render(const ScreenImage& image, Rect r, const CursorState& cursor) {
    std::string out;
    const int width = std::min(cols_, image.columns());
    const int height = std::min(rows_, image.rows());
    const int top = owned_rows_ > 0 ? std::max(height - owned_rows_, 0) : 0;
    if (repaint_ && top > 0) {
        // Only the owned rows are cleared and painted: the rows above are the shell's.
        for (int y = top; y < height; ++y) {
            move_to(out, 0, y);
            out += "\x1b[0m\x1b[2K";
            pen_.reset();
        }
        r = {0, top, width, height - top};
        repaint_ = false;
    } else if (repaint_) {
        // Nothing is known about the terminal, not even where wide characters stand
        // whose halves a partial write could orphan: clear it and paint all of it.
        out += "\x1b[0m\x1b[2J";
        r = {0, 0, width, height};
        repaint_ = false;
    }
    const int x0 = std::max(r.x, 0), y0 = std::max({r.y, 0, top});
    const int x1 = std::min(r.x + r.w, width), y1 = std::min(r.y + r.h, height);
    if (x0 < x1) {
        for (int y = y0; y < y1; ++y) render_row(out, image, y, x0, x1, width);
    }
    place_cursor(out, cursor);
    return out;
}

void TerminalRenderer::render_row(std::string& out, const ScreenImage& image, int y, int x0, int x1,
                                  int width) {
    // Widen the run so that no wide character, in the image or on the terminal, is
    // split by its ends: writing half of one changes the other half too.
    while (x0 > 0 && (image.at(x0, y).wide == 2 || mirror(x0, y).wide == 2)) --x0;
    while (x1 < width && (image.at(x1 - 1, y).wide == 1 || mirror(x1 - 1, y).wide == 1)) ++x1;

    for (int x = x0; x < x1;) {
        const ScreenCell& c = image.at(x, y);
        const bool pair = c.wide == 1 && x + 1 < width && image.at(x + 1, y).wide == 2;
        if (pair) {
            if (mirror(x, y) != c || mirror(x + 1, y) != image.at(x + 1, y)) {
                write_cell(out, c, x, y, 2);
                mirror(x + 1, y) = image.at(x + 1, y);
            }
            x += 2;
            continue;
        }
        // Half of a wide character without its other half shows as a blank.
        const ScreenCell shown = c.wide == 0 ? c : blank_like(c);
        if (mirror(x, y) != shown) write_cell(out, shown, x, y, 1);
        ++x;
    }
}

void TerminalRenderer::write_cell(std::string& out, const ScreenCell& c, int x, int y, int span) {
    move_to(out, x, y);
    set_pen(out, c.attr);
    char32_t ch = text::shown_char(c.ch);
    // A character whose width does not match its cells would shift the rest of the row.
    const bool misfit = text::char_width(ch) != span;
    if (misfit) ch = U' ';
    if (options_.ascii_only) {
        out.push_back(static_cast<char>(text::ascii_fallback(ch)));
        if (span == 2) out.push_back(' ');
    } else {
        text::append(out, ch);
        for (const char32_t mark : c.comb) {
            if (mark != 0 && !misfit) text::append(out, mark);
        }
    }
    forget_partners(x, y, span);
    mirror(x, y) = c;
    // The terminal's idea of a wide character's width may differ from ours, and after
    // the last column the cursor is in the pending-wrap state: position afresh then.
    if (span == 2 || x + span >= cols_) {
        cur_x_.reset();
    } else {
        cur_x_ = x + span;
    }
}

void TerminalRenderer::forget_partners(int x, int y, int span) {
    // Overwriting one half of a wide character on the terminal blanks the other half.
    if (mirror(x, y).wide == 2 && x > 0) mirror(x - 1, y) = kUnknown;
    const int last = x + span - 1;
    if (mirror(last, y).wide == 1 && last + 1 < cols_) mirror(last + 1, y) = kUnknown;
}

void TerminalRenderer::move_to(std::string& out, int x, int y) {
    if (cur_x_ && cur_y_ && *cur_y_ == y) {
        if (*cur_x_ == x) return;
        if (x > *cur_x_ && x - *cur_x_ < 4) {  // CUF is shorter than CUP for short hops
            out += "\x1b[";
            if (x - *cur_x_ > 1) append_number(out, x - *cur_x_);
            out += 'C';
            cur_x_ = x;
            return;
        }
    }
    out += "\x1b[";
    if (x != 0 || y != 0) append_number(out, y + 1);
    if (x != 0) {
        out += ';';
        append_number(out, x + 1);
    }
    out += 'H';
    cur_x_ = x;
    cur_y_ = y;
}

void TerminalRenderer::set_pen(std::string& out, std::uint8_t attr) {
    if (pen_ == attr) return;
    const int fg = attr & 0x0F, bg = attr >> 4;
    out += "\x1b[";
    // From an unknown pen, reset first so no bold, underline or reverse is left over.
    if (!pen_) {
        out += "0;";
        append_colour(out, fg, false);
        out += ';';
        append_colour(out, bg, true);
    } else {
        const bool fg_changed = (*pen_ & 0x0F) != fg, bg_changed = (*pen_ >> 4) != bg;
        if (fg_changed) append_colour(out, fg, false);
        if (fg_changed && bg_changed) out += ';';
        if (bg_changed) append_colour(out, bg, true);
    }
    out += 'm';
    pen_ = attr;
}

void TerminalRenderer::append_colour(std::string& out, int dos_colour, bool background) const {
    if (options_.truecolor) {
        const std::uint32_t rgb = kVgaPalette[static_cast<size_t>(dos_colour)];
        out += background ? "48;2;" : "38;2;";
        append_number(out, static_cast<int>(rgb >> 16));
        out += ';';
        append_number(out, static_cast<int>((rgb >> 8) & 0xFF));
        out += ';';
        append_number(out, static_cast<int>(rgb & 0xFF));
        return;
    }
    const int ansi = kAnsiOfDos[static_cast<size_t>(dos_colour & 7)];
    const int base = dos_colour >= 8 ? (background ? 100 : 90) : (background ? 40 : 30);
    append_number(out, base + ansi);
}

void TerminalRenderer::place_cursor(std::string& out, const CursorState& cursor) {
    const bool shaped = cursor.shape == CursorShape::Normal || cursor.shape == CursorShape::Large;
    const bool on_screen = cursor.x >= 0 && cursor.y >= 0 && cursor.x < cols_ && cursor.y < rows_;
    if (!shaped || !on_screen) {
        if (cursor_visible_ != false) out += kCursorHide;
        cursor_visible_ = false;
        return;
    }
    move_to(out, cursor.x, cursor.y);
    if (cursor_shape_ != cursor.shape) out += cursor_shape_sequence(options_.kind, cursor.shape);
    cursor_shape_ = cursor.shape;
    if (cursor_visible_ != true) out += kCursorShow;
    cursor_visible_ = true;
}

}  // namespace vx
