// TerminalRenderer: turns flushes of the ScreenImage into terminal bytes. It keeps a
// mirror of what the terminal shows and writes only the cells that differ, plus the
// cursor moves, colour changes and cursor-state changes they need, never a redundant one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/console_backend.h"
#include "platform/screen_image.h"
#include "platform/term_kind.h"

namespace vx {

struct RendererOptions {
    TermKind kind = TermKind::Xterm;
    bool truecolor = false;   // COLORTERM=truecolor/24bit: the exact VGA palette as 24-bit SGR
    bool ascii_only = false;  // the locale is not UTF-8: plain ASCII only
};

class TerminalRenderer {
public:
    TerminalRenderer(int columns, int rows, RendererOptions options = {});

    int columns() const { return cols_; }
    int rows() const { return rows_; }

    // The bytes that make the terminal show the cells of `r` from `image` and leave the
    // cursor as `cursor` says. Empty when the terminal already shows all of it. A wide
    // character cut by r's sides is written whole.
    std::string render(const ScreenImage& image, Rect r, const CursorState& cursor);

    // Forget everything about the terminal (after a child program, SIGCONT, F12): the
    // next render clears the terminal, paints the whole image whatever rectangle it is
    // given, and sets colours and cursor afresh. A new renderer starts this way.
    void invalidate();
    // The terminal has a new size; its contents are unknown (as after invalidate).
    void resize(int columns, int rows);
    // Only the last `rows` rows are Vormix's (the user screen: the rest is the shell's
    // and is never written, not even cleared by a repaint); 0 gives back the whole screen.
    void own_last_rows(int rows) { owned_rows_ = rows; }

private:
    ScreenCell& mirror(int x, int y) { return mirror_[static_cast<size_t>(y) * cols_ + x]; }
    void render_row(std::string& out, const ScreenImage& image, int y, int x0, int x1, int width);
    void write_cell(std::string& out, const ScreenCell& c, int x, int y, int span);
    void forget_partners(int x, int y, int span);
    void move_to(std::string& out, int x, int y);
    void set_pen(std::string& out, std::uint8_t attr);
    void append_colour(std::string& out, int dos_colour, bool background) const;
    void place_cursor(std::string& out, const CursorState& cursor);

    int cols_ = 0, rows_ = 0;
    RendererOptions options_;
    std::vector<ScreenCell> mirror_;  // what the terminal shows; kUnknown where nobody knows
    bool repaint_ = true;
    int owned_rows_ = 0;  // 0: all of them
    std::optional<std::uint8_t> pen_;
    std::optional<int> cur_x_, cur_y_;
    std::optional<bool> cursor_visible_;
    std::optional<CursorShape> cursor_shape_;
};

}  // namespace vx
