// The terminal renderer and the mode table, checked against libvterm as the terminal:
// every byte the renderer writes is fed to it, and its cells, colours and cursor must
// match what the screen image says.
#include "platform/terminal_renderer.h"

#include <gtest/gtest.h>
#include <vterm.h>

#include <random>
#include <string>

#include "platform/headless_console.h"
#include "platform/terminal_modes.h"
#include "text/cp437.h"

namespace vx {
namespace {

// A libvterm terminal with the properties a test asks about.
class VTermHarness {
public:
    // libvterm takes rows before columns. UTF-8 input is switched on, and the property callback is
    // registered before the reset, so whatever the reset reports is already recorded. The
    // alternate screen is enabled so that switching to it is tracked at all.
    VTermHarness(int columns, int rows) : vt_(vterm_new(rows, columns)) {
        vterm_set_utf8(vt_, 1);
        screen_ = vterm_obtain_screen(vt_);
        callbacks_.settermprop = &VTermHarness::on_prop;
        vterm_screen_set_callbacks(screen_, &callbacks_, this);
        vterm_screen_enable_altscreen(screen_, 1);
        vterm_screen_reset(screen_, 1);
    }
    // The harness owns vt_, and libvterm holds `this` as callback data, so copying is deleted.
    ~VTermHarness() { vterm_free(vt_); }
    VTermHarness(const VTermHarness&) = delete;
    VTermHarness& operator=(const VTermHarness&) = delete;

    void feed(std::string_view bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }
    // Callers pass (x, y), but VTermPos is {row, col}, so the order is swapped here.
    VTermScreenCell cell(int x, int y) const {
        VTermScreenCell c;
        vterm_screen_get_cell(screen_, VTermPos{y, x}, &c);
        return c;
    }
    // The cursor is read from the state layer and comes back as row and col.
    VTermPos cursor() const {
        VTermPos p;
        vterm_state_get_cursorpos(vterm_obtain_state(vt_), &p);
        return p;
    }
    // These are set only by on_prop; the initial values stand until the terminal reports the
    // property.
    bool altscreen = false, cursor_visible = true;
    int mouse = 0, cursor_shape = 0;

private:
    // Only the four properties the tests ask about are recorded; the rest are ignored. Returning 1
    // tells libvterm the property was handled.
    static int on_prop(VTermProp prop, VTermValue* val, void* user) {
        auto* self = static_cast<VTermHarness*>(user);
        if (prop == VTERM_PROP_ALTSCREEN) self->altscreen = val->boolean;
        if (prop == VTERM_PROP_CURSORVISIBLE) self->cursor_visible = val->boolean;
        if (prop == VTERM_PROP_MOUSE) self->mouse = val->number;
        if (prop == VTERM_PROP_CURSORSHAPE) self->cursor_shape = val->number;
        return 1;
    }
    VTerm* vt_;
    VTermScreen* screen_;
    VTermScreenCallbacks callbacks_{};
};

// ANSI colour index -> DOS colour (the mapping swaps 1/4 and 3/6 both ways).
constexpr int kDosOfAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
// RGB of the 16 VGA colours in DOS order, used to map truecolour output back to a DOS index. For
// example, attribute 0x1E gives fg 14 = 0xFFFF55 (255,255,85) and bg 1 = 0x0000AA (0,0,170).
constexpr std::uint32_t kVga[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                    0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                    0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// Indexed colours below 16 keep their bright bit (8) and map the low three bits through
// kDosOfAnsi. For example, ANSI 11 gives kDosOfAnsi[3] + 8 = 14. An RGB value found in kVga gives
// its index. Anything else gives -1, which never equals a 4-bit nibble, so the cell counts as
// different.
int dos_colour(const VTermColor& c) {
    if (VTERM_COLOR_IS_INDEXED(&c)) {
        return c.indexed.idx < 16 ? kDosOfAnsi[c.indexed.idx & 7] + (c.indexed.idx & 8) : -1;
    }
    if (VTERM_COLOR_IS_RGB(&c)) {
        // Packed as 0xRRGGBB to compare directly with the kVga entries.
        const std::uint32_t rgb = (c.rgb.red << 16) | (c.rgb.green << 8) | c.rgb.blue;
        for (int i = 0; i < 16; ++i) {
            if (kVga[i] == rgb) return i;
        }
    }
    return -1;
}

// Zero entries are skipped wherever they sit, so only the real marks are compared.
std::u32string marks_of(const ScreenCell& c) {
    std::u32string m;
    for (const char32_t mark : c.comb) {
        if (mark != 0) m += mark;
    }
    return m;
}

// chars[0] is the base character and the following entries are its marks, up to the first zero. A
// cell with no base character yields no marks.
std::u32string marks_of(const VTermScreenCell& c) {
    std::u32string m;
    for (int i = 1; i < VTERM_MAX_CHARS_PER_CELL && c.chars[0] != 0 && c.chars[i] != 0; ++i) {
        m += static_cast<char32_t>(c.chars[i]);
    }
    return m;
}

// The first few cells where libvterm differs from `expected`; empty when none does.
std::string differences(const VTermHarness& vt, const ScreenImage& expected) {
    // At most five differences are reported; both loops check the limit so the scan stops early.
    std::string out;
    int reported = 0;
    for (int y = 0; y < expected.rows() && reported < 5; ++y) {
        for (int x = 0; x < expected.columns() && reported < 5; ++x) {
            const ScreenCell& want = expected.at(x, y);
            const VTermScreenCell got = vt.cell(x, y);
            const bool continuation = want.wide == 2;
            // A continuation cell has no character of its own, so the sentinel 0xFFFFFFFF is
            // expected from libvterm there. Other cells are compared through text::shown_char.
            const std::uint32_t want_ch = continuation ? 0xFFFFFFFF : text::shown_char(want.ch);
            // A cell libvterm never wrote holds 0, which compares as a space.
            const std::uint32_t got_ch = got.chars[0] == 0 ? U' ' : got.chars[0];
            // A wide glyph is drawn in its left cell's colours; libvterm keeps older
            // colours on the continuation cell, so only its character counts.
            const bool colours = continuation || (dos_colour(got.fg) == (want.attr & 0x0F) &&
                                                  dos_colour(got.bg) == (want.attr >> 4));
            // Marks are compared as whole ordered strings, so a missing or reordered mark is a
            // difference.
            const bool marks = continuation || marks_of(want) == marks_of(got);
            if (want_ch == got_ch && colours && marks) continue;
            ++reported;
            out += "(" + std::to_string(x) + "," + std::to_string(y) + ") want U+" +
                   std::to_string(want_ch) + " attr " + std::to_string(want.attr) + " got U+" +
                   std::to_string(got_ch) + " fg " + std::to_string(dos_colour(got.fg)) + " bg " +
                   std::to_string(dos_colour(got.bg)) + "; ";
        }
    }
    // This is empty only when every cell matched, which is what the callers compare against.
    return out;
}

// Pieces of text the random drawing picks from: widths libvterm agrees on.
// clang-format off
const char* const kPieces[] = {
    "Hello", " ", "x",
    "\u00FC\u00DF\u00E9",           // Latin-1
    "\u65E5\u672C\u8A9E", "\uD55C",  // CJK, Hangul (wide)
    "e\u0301", "a\u0301\u0302",     // combining marks
    "\u2554\u2550\u2557", "\u2502",  // frames
    "\xFF", "\x01", "\x7F",         // an invalid byte, controls
};
// clang-format on

struct RandomScreen {
    // Seeded by the test, so a given seed always replays the same drawing sequence.
    std::mt19937 rng;
    int columns, rows;
    // Both bounds are inclusive.
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
    // Any byte: the low nibble is the foreground and the high nibble the background, as read in
    // differences.
    std::uint8_t attr() { return static_cast<std::uint8_t>(pick(0, 255)); }

    void draw(ScreenImage& img) {
        // Text is drawn for 1 and 2, so it is twice as likely as a window (0) or a scroll (3).
        switch (pick(0, 3)) {
            case 0: {  // a window: filled, framed with box drawing
                // x can start at -2 and y at -1, and the width and height can reach past the right
                // and bottom edges, so clipping in fill and put is exercised.
                const Rect r{pick(-2, columns - 1), pick(-1, rows - 1), pick(1, columns),
                             pick(1, rows)};
                // One fill in five uses 0x2591 instead of a space.
                img.fill(r, pick(0, 4) == 0 ? 0x2591 : U' ', attr());
                // Only the top edge and the bottom-left corner are drawn.
                for (int x = r.x; x < r.x + r.w; ++x) img.put(x, r.y, 0x2550, attr());
                img.put(r.x, r.y + r.h - 1, 0x255A, attr());
                break;
            }
            case 1:
            case 2: {  // text
                std::string s;
                // Between 1 and 6 pieces; std::size gives 13 entries, so indices 0 to 12.
                for (int n = pick(1, 6); n > 0; --n) s += kPieces[pick(0, std::size(kPieces) - 1)];
                img.put_text(pick(0, columns - 1), pick(0, rows - 1), s, attr());
                break;
            }
            default: {
                // The origin stays at least one cell from the right and bottom edges. The amount
                // ranges from -3 to 3, so zero (no scroll) occurs too.
                const Rect r{pick(0, columns - 2), pick(0, rows - 2), pick(1, columns),
                             pick(1, rows)};
                img.scroll(r, pick(-3, 3), attr());
            }
        }
    }
    // One flush in four covers the whole screen. The others may start off-screen or have zero
    // width or height.
    Rect flush_rect() {
        if (pick(0, 3) == 0) return {0, 0, columns, rows};
        return {pick(-3, columns - 1), pick(-1, rows - 1), pick(0, columns), pick(0, rows)};
    }
    // x runs from -1 to columns and y up to rows, so positions just outside the screen occur. The
    // shape is any of the four enum values 0 to 3.
    CursorState cursor() {
        return {pick(-1, columns), pick(0, rows), static_cast<CursorShape>(pick(0, 3))};
    }
};

// The cursor should be shown only for Normal or Large shapes inside the screen. Its position is
// checked only then, because a hidden cursor may be anywhere.
void expect_cursor(const VTermHarness& vt, const CursorState& c, int columns, int rows) {
    const bool visible = (c.shape == CursorShape::Normal || c.shape == CursorShape::Large) &&
                         c.x >= 0 && c.x < columns && c.y >= 0 && c.y < rows;
    EXPECT_EQ(vt.cursor_visible, visible);
    if (!visible) return;
    EXPECT_EQ(vt.cursor().col, c.x);
    EXPECT_EQ(vt.cursor().row, c.y);
}

TEST(TerminalRenderer, LibvtermShowsWhatTheImageSays) {
    struct Setup {
        int columns, rows;
        RendererOptions options;
    };
    const Setup setups[] = {
        {40, 12, {TermKind::Xterm, false, false}},
        {33, 9, {TermKind::Xterm, true, false}},
        {25, 7, {TermKind::Linux, false, false}},
    };
    for (const Setup& s : setups) {
        SCOPED_TRACE("size " + std::to_string(s.columns) + "x" + std::to_string(s.rows));
        // Adding the column count gives each setup its own reproducible sequence.
        RandomScreen random{std::mt19937(20261213u + s.columns), s.columns, s.rows};
        VTermHarness vt(s.columns, s.rows);
        TerminalRenderer renderer(s.columns, s.rows, s.options);
        HeadlessConsole console(s.columns, s.rows);  // what a terminal shows after each flush
        ScreenImage img(s.columns, s.rows);
        const Rect all{0, 0, s.columns, s.rows};
        CursorState cursor;
        // The blank image is painted once in full, so libvterm and the console start equal.
        vt.feed(renderer.render(img, all, cursor));
        console.flush(img, all, cursor);
        for (int i = 0; i < 300; ++i) {
            for (int n = random.pick(1, 3); n > 0; --n) random.draw(img);
            // At i = 49, 99, … both are invalidated together, so the next flush repaints
            // everything on both sides.
            if (i % 50 == 49) {
                renderer.invalidate();
                console.invalidate();
            }
            const Rect r = random.flush_rect();
            cursor = random.cursor();
            vt.feed(renderer.render(img, r, cursor));
            console.flush(img, r, cursor);
            // The comparison is against the console's picture, not the image, because a flush
            // rectangle leaves the rest of the screen as last shown. ASSERT stops this setup at
            // the first mismatch.
            ASSERT_EQ(differences(vt, console.shown()), "") << "after flush " << i;
            expect_cursor(vt, cursor, s.columns, s.rows);
        }
        // A final full flush must make libvterm match the image itself.
        vt.feed(renderer.render(img, all, cursor));
        EXPECT_EQ(differences(vt, img), "");
    }
}

TEST(TerminalRenderer, UnchangedScreenFlushesZeroBytes) {
    TerminalRenderer renderer(20, 5);
    ScreenImage img(20, 5);
    img.put_text(2, 1, "abc \u65E5", 0x1E);
    const CursorState cursor{4, 3, CursorShape::Large};
    // Only the first render writes anything. Repeating it over the whole screen, a part of it or
    // an empty rectangle emits nothing, because no cell or cursor state changed.
    EXPECT_FALSE(renderer.render(img, {0, 0, 20, 5}, cursor).empty());
    EXPECT_EQ(renderer.render(img, {0, 0, 20, 5}, cursor), "");
    EXPECT_EQ(renderer.render(img, {3, 1, 4, 1}, cursor), "");
    EXPECT_EQ(renderer.render(img, {}, cursor), "");
    renderer.invalidate();  // the next render paints everything, whatever it is given
    const std::string repaint = renderer.render(img, {0, 0, 1, 1}, cursor);
    EXPECT_TRUE(repaint.starts_with("\x1b[0m\x1b[2J"));
    EXPECT_NE(repaint.find("abc \u65E5"), std::string::npos);
}

TEST(TerminalRenderer, WritesOnlyTheChangedCellsWithMinimalSequences) {
    TerminalRenderer renderer(6, 2);
    ScreenImage img(6, 2);
    const CursorState home{0, 0, CursorShape::Normal};
    img.put_text(0, 0, "AB", 0x1E);
    // After the last column the cursor position is not trusted: CUP again.
    EXPECT_EQ(
        renderer.render(img, {0, 0, 6, 2}, home),
        "\x1b[0m\x1b[2J\x1b[H\x1b[0;93;44mAB\x1b[37;40m    \x1b[2H      \x1b[H\x1b[0 q\x1b[?25h");
    // Attribute 0x14 keeps background 1, so after a one-cell hop with CUF only the foreground
    // changes, to 31.
    img.put(2, 1, U'x', 0x1E);
    img.put(4, 1, U'y', 0x14);  // one unchanged cell between: a short hop, then fg only
    EXPECT_EQ(renderer.render(img, {0, 0, 6, 2}, home),
              "\x1b[2;3H\x1b[93;44mx\x1b[C\x1b[31my\x1b[H");
    // Only the one-cell rectangle is written. The hidden cursor is not moved to (5,1); it is only
    // hidden.
    img.put(4, 1, 0x2554, 0x14);
    EXPECT_EQ(renderer.render(img, {4, 1, 1, 1}, {5, 1, CursorShape::Hidden}),
              "\x1b[2;5H\u2554\x1b[?25l");
}

TEST(TerminalRenderer, ColoursFromDosAttributes) {
    struct Case {
        std::uint8_t attr;
        bool truecolor;
        std::string_view sgr;
    };
    // 0x36: fg 6 becomes 33 and bg 3 becomes 46. 0xF8: fg 8 becomes 90 and bg 15 becomes the
    // bright background 107. With truecolour, kVga triplets replace the indexes.
    const Case cases[] = {
        {0x07, false, "\x1b[0;37;40m"},  {0x1F, false, "\x1b[0;97;44m"},
        {0x4E, false, "\x1b[0;93;41m"},  {0x36, false, "\x1b[0;33;46m"},
        {0xF8, false, "\x1b[0;90;107m"}, {0x1E, true, "\x1b[0;38;2;255;255;85;48;2;0;0;170m"},
    };
    for (const Case& c : cases) {
        TerminalRenderer renderer(1, 1, {TermKind::Xterm, c.truecolor, false});
        ScreenImage img(1, 1);
        img.put(0, 0, U'z', c.attr);
        const std::string out = renderer.render(img, {0, 0, 1, 1}, {0, 0, CursorShape::Hidden});
        // Only the output up to and including the 'z' is compared; the cursor bytes after it are
        // ignored.
        EXPECT_EQ(out.substr(0, out.find('z') + 1),
                  "\x1b[0m\x1b[2J\x1b[H" + std::string(c.sgr) + "z")
            << int(c.attr);
    }
}

TEST(TerminalRenderer, CursorShapeOnlyWhenItChanges) {
    struct Case {
        TermKind kind;
        CursorShape shape;
        std::string_view bytes;
    };
    // The cases run in order on one renderer per kind, so each expectation depends on the state
    // the previous case left. Large after Park only shows the cursor, because the shape already is
    // Large.
    const Case cases[] = {
        {TermKind::Xterm, CursorShape::Normal, "\x1b[0 q\x1b[?25h"},  // from hidden Large
        {TermKind::Xterm, CursorShape::Normal, ""},
        {TermKind::Xterm, CursorShape::Large, "\x1b[2 q"},
        {TermKind::Xterm, CursorShape::Hidden, "\x1b[?25l"},
        {TermKind::Xterm, CursorShape::Park, ""},
        {TermKind::Xterm, CursorShape::Large, "\x1b[?25h"},
        {TermKind::Linux, CursorShape::Normal, "\x1b[?0c\x1b[?25h"},
        {TermKind::Linux, CursorShape::Large, "\x1b[?6c"},
        {TermKind::Linux, CursorShape::Large, ""},
        {TermKind::Linux, CursorShape::Hidden, "\x1b[?25l"},
    };
    ScreenImage img(10, 3);
    std::optional<TerminalRenderer> renderer;
    std::optional<TermKind> kind;
    for (const Case& c : cases) {
        // The optional is empty at first, so the first case always builds a renderer.
        if (kind != c.kind) {
            renderer.emplace(10, 3, RendererOptions{c.kind, false, false});
            // Priming paints the screen, then leaves a hidden Large cursor at home, which the
            // first case of each kind starts from.
            renderer->render(img, {0, 0, 10, 3}, {0, 0, CursorShape::Large});
            renderer->render(img, {}, {0, 0, CursorShape::Hidden});
            kind = c.kind;
        }
        // The cursor is already home: only its shape and visibility change.
        EXPECT_EQ(renderer->render(img, {}, {0, 0, c.shape}), c.bytes)
            << static_cast<int>(c.kind) << "/" << static_cast<int>(c.shape);
    }
}

TEST(TerminalRenderer, AsciiOnlyTerminalsGetPlainAscii) {
    TerminalRenderer renderer(12, 1, {TermKind::Xterm, false, true});
    VTermHarness vt(12, 1);
    ScreenImage img(12, 1);
    img.put_text(0, 0, "\u2554\u2550\u00FC\u65E5e\u0301\u2551\xFE", 0x07);
    const std::string out = renderer.render(img, {0, 0, 12, 1}, {0, 0, CursorShape::Hidden});
    // Every output byte must be below 0x80.
    for (const char c : out) EXPECT_LT(static_cast<unsigned char>(c), 0x80u);
    vt.feed(out);
    std::string row;
    // chars[0] of each of the first eight cells, read as ASCII, must give the expected fallback
    // row.
    for (int x = 0; x < 8; ++x) row += static_cast<char>(vt.cell(x, 0).chars[0]);
    EXPECT_EQ(row, "+-?? e|#");
}

TEST(TerminalModes, EnterAndLeaveRestoreTheTerminal) {
    struct Case {
        TermKind kind;
        bool altscreen;
        bool mouse;
    };
    const Case cases[] = {
        {TermKind::Xterm, true, true},
        {TermKind::Rxvt, true, true},
        {TermKind::Linux, false, false},
    };
    for (const Case& c : cases) {
        VTermHarness vt(20, 4);
        // Entering must hide the cursor on every kind. Only Xterm and Rxvt switch to the alternate
        // screen and turn mouse reporting on.
        vt.feed(enter_sequence(c.kind));
        EXPECT_EQ(vt.altscreen, c.altscreen) << int(c.kind);
        EXPECT_EQ(vt.mouse != 0, c.mouse) << int(c.kind);
        EXPECT_FALSE(vt.cursor_visible);
        // Something is drawn after entering, so the check below shows whether leaving brought back
        // a clean screen.
        vt.feed("\x1b[H\x1b[0;97;44mscreen");
        vt.feed(leave_sequence(c.kind));
        EXPECT_FALSE(vt.altscreen);
        EXPECT_EQ(vt.mouse, 0);
        EXPECT_TRUE(vt.cursor_visible);
        // The user's screen comes back untouched, or cleared on the Linux console.
        EXPECT_EQ(vt.cell(0, 0).chars[0], 0u) << int(c.kind);
    }
}

TEST(TerminalModes, TableOrderAndKinds) {
    const std::string xterm_enter = enter_sequence(TermKind::Xterm);
    const std::string xterm_leave = leave_sequence(TermKind::Xterm);
    EXPECT_TRUE(xterm_enter.starts_with("\x1b[?1036;1039s"));  // saved before it is changed
    EXPECT_TRUE(xterm_leave.ends_with("\x1b[?1036;1039r"));    // restored last
    // Mode 1006 is reset before mode 1000 on leaving.
    EXPECT_LT(xterm_leave.find("\x1b[?1006l"), xterm_leave.find("\x1b[?1000l"));
    const std::string linux_leave = leave_sequence(TermKind::Linux);
    EXPECT_LT(linux_leave.find("\x1b[0m"),
              linux_leave.find("\x1b[2J"));  // cleared in plain colours
    // None of these Xterm or Rxvt sequences may appear in the Linux enter or leave sequences.
    for (const std::string_view absent : {"?1049", "?1000", ">4", "?1036", " q", "22;0t"}) {
        EXPECT_EQ((enter_sequence(TermKind::Linux) + linux_leave).find(absent), std::string::npos)
            << absent;
    }
    for (const std::string_view xterm_only : {">4;2m", "?1036h", "22;0t"}) {
        EXPECT_NE(xterm_enter.find(xterm_only), std::string::npos) << xterm_only;
        EXPECT_EQ(enter_sequence(TermKind::Rxvt).find(xterm_only), std::string::npos) << xterm_only;
    }
    // The BEL inside the title is dropped, so it cannot end the OSC early; BEL then terminates the
    // sequence. Linux gets no title sequence at all.
    EXPECT_EQ(title_sequence(TermKind::Xterm, "Vormix\x07 /tmp"), "\x1b]2;Vormix /tmp\a");
    EXPECT_EQ(title_sequence(TermKind::Linux, "Vormix"), "");
}

TEST(TerminalModes, KindFromTerm) {
    struct Case {
        const char* term;
        TermKind kind;
    };
    // The cases show that "linux" and "linux-…" map to Linux while "linuxish" does not, and that
    // an empty or null TERM falls back to Xterm.
    const Case cases[] = {
        {"linux", TermKind::Linux},
        {"linux-16color", TermKind::Linux},
        {"rxvt-unicode-256color", TermKind::Rxvt},
        {"xterm-256color", TermKind::Xterm},
        {"tmux-256color", TermKind::Xterm},
        {"", TermKind::Xterm},
        {nullptr, TermKind::Xterm},
        {"linuxish", TermKind::Xterm},
    };
    for (const Case& c : cases)
        EXPECT_EQ(term_kind_from_env(c.term), c.kind) << (c.term ? c.term : "null");
}

}  // namespace
}  // namespace vx
