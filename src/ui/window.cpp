// The window toolkit: opening, hiding and freeing windows, their frames, titles,
// shadows and scroll bars, and the text output that goes into the current window.
// Everything is drawn into the screen image under an update hold and reaches the
// console in one flush per operation.
#include "ui/window.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <new>
#include <utility>

#include "platform/file_services.h"
#include "platform/key_reader.h"
#include "platform/screen.h"
#include "text/cp437.h"
#include "text/utf8.h"
#include "text/width.h"
#include "ui/colors.h"

namespace vx {

namespace {

// A frame set read by index: corners, lines, side, tees, and the block set's divider.
using FrameGlyphs = std::array<char32_t, 10>;
enum FrameIndex {
    TopLeft,
    TopRight,
    TopLine,
    BottomLeft,
    BottomRight,
    BottomLine,
    Side,
    LeftTee,
    RightTee,
    BlockDivider
};

constexpr FrameGlyphs kFrameSets[3] = {
    {U'╔', U'╗', U'═', U'╚', U'╝', U'═', U'║', U'╠', U'╣', U'═'},
    {U'┌', U'┐', U'─', U'└', U'┘', U'─', U'│', U'├', U'┤', U'─'},
    {U'▀', U'▀', U'▀', U' ', U' ', U' ', U' ', U'▄', U'▄', U'─'},
};
constexpr FrameGlyphs kAsciiSet = {U'+', U'+', U'-', U'+', U'+', U'-', U'|', U'|', U'|', U'-'};
constexpr int kBlockSet = 2;

// Scroll bars keep their glyphs in ASCII mode too.
constexpr char32_t kTrack = U'░', kUp = U'▲', kDown = U'▼', kLeft = U'◄', kRight = U'►',
                   kThumb = U'█', kFill = U'█', kTabGlyph = U'○';
constexpr std::uint8_t kShadowAttr = 0x08;

struct Toolkit {
    Window* current = nullptr;
    std::vector<Window*> live;  // every record openWindow allocated and not yet freed
    bool asciiChosen = false;
    bool ascii = false;
    bool showTabs = false;
    bool clip = false;  // printHotText mode 32 is running
    int savedTopic = 0;
    std::function<void(std::size_t)> outOfMemory;
};

// Never destroyed: callers keep windows in static slots that are freed at exit, after
// any ordinary static would be gone.
Toolkit& tk() {
    static Toolkit* toolkit = [] {
        set_screen_hold_query(&modalWindowOpen);
        return new Toolkit;
    }();
    return *toolkit;
}

bool isModal(const Window& w) { return w.visible && !(w.flags & ScreenPart); }

// A modal window coming onto the screen notes the zones in force; leaving it, it puts
// them back, so the screen beneath answers clicks as before.
void keepZones(Window& w) {
    if (!isModal(w)) return;
    w.zonesBefore = has_key_reader() ? key_reader().mouse_zones() : std::vector<MouseZone>();
}

void restoreZones(Window& w) {
    if (!isModal(w) || !has_key_reader()) return;
    key_reader().install_mouse_zones(std::move(w.zonesBefore));
    w.zonesBefore.clear();
}

ScreenImage& image() {
    return screen().image();
}

const FrameGlyphs& glyphs(int set) {
    return tk().ascii ? kAsciiSet : kFrameSets[std::clamp(set, 0, 2)];
}

bool isLive(const Window* w) {
    const auto& live = tk().live;
    return std::find(live.begin(), live.end(), w) != live.end();
}

// Teletype geometry as offsets from left/top: the first column, the column just right of
// the interior and the last interior row.
int firstColumn(const Window& w) {
    return w.framed() ? 1 : 0;
}
int rightEdge(const Window& w) {
    return w.framed() ? w.width - 1 : w.width;
}
int lastRow(const Window& w) {
    return w.framed() ? w.height - 2 : w.height - 1;
}

Rect interior(const Window& w) {
    if (!w.framed()) return {w.left, w.top, w.width, w.height};
    return {w.left + 1, w.top + 1, std::max(w.width - 2, 0), std::max(w.height - 2, 0)};
}

void placeCursor(const Window& w, bool send = true) {
    screen().cursor_to(w.left + w.cursorCol, w.top + w.cursorRow, send);
}

void flushWindow(const Window& w) {
    screen().flush_window(w.left, w.top, w.width, w.height);
}

// Blanks a cell holding half of a wide character whose other half is gone.
void repairCell(ScreenImage& im, int x, int y) {
    if (!im.contains(x, y)) return;
    const ScreenCell& c = im.at(x, y);
    const bool orphanLeft = c.wide == 1 && (x + 1 >= im.columns() || im.at(x + 1, y).wide != 2);
    const bool orphanRight = c.wide == 2 && (x == 0 || im.at(x - 1, y).wide != 1);
    if (orphanLeft || orphanRight) im.set(x, y, ScreenCell{U' ', {0, 0}, c.attr, 0});
}

// Copies the footprint into `saved` (opening) or exchanges the two (closing, re-opening).
// A wide character cut by the footprint's sides becomes a blank.
void transferFootprint(Window& w, bool exchange) {
    ScreenImage& im = image();
    // Rows of `saved` sit `width + 1` cells apart, matching the `(width + 1) * (height + 1)`
    // buffer openWindow allocates, so the shadow column and row fit in the same record.
    const int stride = w.width + 1;
    // Columns off the screen are skipped while the `saved` index stays `x - w.left`: with left -2,
    // screen column 0 goes to saved column 2.
    const int x0 = std::max(w.left, 0), x1 = std::min(w.left + w.spanCols, im.columns());
    for (int r = 0; r < w.spanRows; ++r) {
        const int y = w.top + r;
        if (y < 0 || y >= im.rows()) continue;
        for (int x = x0; x < x1; ++x) {
            ScreenCell& kept = w.saved[static_cast<std::size_t>(r) * stride + (x - w.left)];
            const ScreenCell shown = im.at(x, y);
            // With `exchange`, one pass swaps the cell on screen and the kept cell; without it the
            // screen is only copied, so two exchanges in a row put both back where they started.
            if (exchange) im.set(x, y, kept);
            kept = shown;
        }
        if (exchange) {
            // Cells on both sides of each vertical edge are checked, because a restored cell may
            // hold half of a wide character whose partner lay outside the footprint.
            for (int x : {x0 - 1, x0, x1 - 1, x1}) repairCell(im, x, y);
        }
    }
}

void hide(Window& w) {
    // Must run before `visible` is cleared: restoreZones only acts on a window that isModal, which
    // needs `visible` set.
    restoreZones(w);
    transferFootprint(w, true);
    w.visible = false;
}

void drawHorizontalBar(const Window& w, int thumb) {
    const FrameGlyphs& g = glyphs(w.frameSet);
    const int y = w.top + w.height - 1;
    for (int c = 0; c < w.width; ++c) {
        // Later assignments win, so corners beat arrows and arrows beat the thumb; a thumb of -1
        // matches no column and leaves an all-track bar.
        char32_t ch = c == thumb ? kThumb : kTrack;
        if (c == 1) ch = kLeft;
        if (c == w.width - 2) ch = kRight;
        if (c == 0) ch = g[BottomLeft];
        if (c == w.width - 1) ch = g[BottomRight];
        image().put(w.left + c, y, ch, w.frameColour);
    }
}

void drawVerticalBar(const Window& w, int thumb, std::uint8_t attr) {
    const int x = w.left + w.width - 1;
    for (int r = 1; r <= w.height - 2; ++r) {
        char32_t ch = r == thumb ? kThumb : kTrack;
        if (r == 1) ch = kUp;
        if (r == w.height - 2) ch = kDown;
        image().put(x, w.top + r, ch, attr);
    }
}

void drawTitle(const Window& w) {
    if (w.title.empty()) return;
    // Example: left 0, width 20, a six-cell title: max(0, 0 + 10 - 3) - 1 puts it at column 6 of
    // the top row.
    const std::string shown = shortenLeft(w.title, w.width - 2);
    const int length = text::display_width(shown);
    const int start = std::max(w.left, w.left + w.width / 2 - length / 2) - 1;
    image().put_text(start, w.top, shown, w.frameColour);
}

void drawFrame(Window& w) {
    if (!w.framed()) return;
    // A frame needs at least a 3x3 box; a smaller window loses its frame bits for good, which also
    // changes firstColumn, rightEdge, lastRow and interior for it.
    if (w.width < 3 || w.height < 3) {
        w.flags &= ~FrameBits;
        return;
    }
    // FrameDouble wins when both bits are set; a frame bit that is neither selects the block set.
    w.frameSet = (w.flags & FrameDouble) ? 0 : (w.flags & FrameSingle) ? 1 : kBlockSet;
    const FrameGlyphs& g = glyphs(w.frameSet);
    ScreenImage& im = image();
    const int right = w.left + w.width - 1, bottom = w.top + w.height - 1;
    for (int x = w.left; x <= right; ++x) {
        const bool corner = x == w.left || x == right;
        im.put(x, w.top, corner ? g[x == w.left ? TopLeft : TopRight] : g[TopLine], w.frameColour);
        im.put(x, bottom, corner ? g[x == w.left ? BottomLeft : BottomRight] : g[BottomLine],
               w.frameColour);
    }
    if (w.flags & HScrollBar) drawHorizontalBar(w, -1);
    drawTitle(w);
    // The block set's sides are blanks, drawn in the body colour so they read as part of the
    // interior.
    const std::uint8_t sideAttr = w.frameSet == kBlockSet ? w.colour : w.frameColour;
    for (int y = w.top + 1; y < bottom; ++y) {
        im.put(w.left, y, g[Side], sideAttr);
        im.put(right, y, g[Side], sideAttr);
    }
    if (w.flags & VScrollBar) drawVerticalBar(w, -1, sideAttr);
}

void shade(int x, int y) {
    ScreenImage& im = image();
    if (!im.contains(x, y)) return;
    ScreenCell c = im.at(x, y);
    // Only the attribute changes; the character beneath stays readable in the shadow.
    c.attr = kShadowAttr;
    im.set(x, y, c);
}

void drawShadow(const Window& w) {
    const int rows = image().rows();
    const int bottom = w.top + w.height - 1;
    // Example: 25 rows, top 5, height 20 gives bottom 24, the last row, so the right column is
    // shaded on rows 6 to 23 and the bottom shadow row 25 is off the screen and skipped.
    const int lastShaded = bottom >= rows - 1 ? bottom - 1 : bottom;
    for (int y = w.top + 1; y <= lastShaded; ++y) shade(w.left + w.width, y);
    const int below = w.top + w.height;
    if (below >= rows) return;
    for (int x = w.left + 1; x <= w.left + w.width; ++x) shade(x, below);
}

void fillInterior(const Window& w) {
    const char32_t ch = (w.flags & FillPattern) ? fillCharacter() : U' ';
    image().fill(interior(w), ch, w.colour);
}

void scrollInterior(const Window& w, int n) {
    const Rect r = interior(w);
    if (r.w <= 0 || r.h <= 0) return;
    screen().scroll_up(r.x, r.y, r.x + r.w - 1, r.y + r.h - 1, n, w.colour);
}

void newLine(Window& w) {
    // On the last interior row the interior scrolls up one line and the cursor row stays put.
    if (w.cursorRow < lastRow(w))
        ++w.cursorRow;
    else
        scrollInterior(w, 1);
}

// One character at the cursor with the teletype rules, in the given attribute.
void teletype(Window& w, char32_t ch, std::uint8_t attr) {
    const int first = firstColumn(w), edge = rightEdge(w);
    ScreenImage& im = image();
    // With no hold in force each character is flushed as it is drawn; under a hold the enclosing
    // operation's flush sends it.
    const bool held = screen().hold() != 0;
    switch (ch) {
        case U'\b':
            if (w.cursorCol > first) {
                --w.cursorCol;
                im.put(w.left + w.cursorCol, w.top + w.cursorRow, U' ', w.colour);
                if (!held) screen().flush_run(w.left + w.cursorCol, w.top + w.cursorRow, 1);
            }
            break;
        case U'\t':
            // Example: width 20, column 12: 20 is not below 20, so the tab is ignored rather than
            // clamped.
            if (w.cursorCol + 8 < w.width) w.cursorCol += 8;
            break;
        case U'\n':
            newLine(w);
            w.cursorCol = first;
            break;
        case U'\r':
            w.cursorCol = first;
            break;
        default: {
            char32_t shown = text::shown_char(ch);
            int cells = text::char_width(shown);
            if (cells == 0) {
                // A combining mark joins the character before the cursor.
                im.put(w.left + w.cursorCol, w.top + w.cursorRow, shown, attr);
                if (!held) screen().flush_run(w.left + w.cursorCol - 1, w.top + w.cursorRow, 1);
                break;
            }
            // The wrap happens before the next printing character, not after the last one, so
            // filling a line to the edge does not scroll until more text arrives; in printHotText
            // mode 32 that character is dropped instead.
            if (w.cursorCol >= edge) {
                if (tk().clip) break;
                w.cursorCol = first;
                newLine(w);
            }
            if (w.cursorCol + cells > edge) {
                shown = U' ';  // a wide character never straddles the window's edge
                cells = 1;
            }
            im.put(w.left + w.cursorCol, w.top + w.cursorRow, shown, attr);
            if (!held) screen().flush_run(w.left + w.cursorCol, w.top + w.cursorRow, cells);
            // The cursor stops at the edge, where the next printing character triggers the wrap
            // above.
            w.cursorCol = std::min(w.cursorCol + cells, edge);
            break;
        }
    }
    placeCursor(w);
}

// The file name alignment: the last dot goes to the ninth cell.
std::string alignFileName(std::string_view name) {
    // Example: "abc.txt" has three cells before the dot, so five blanks follow: "abc     .txt",
    // with the dot in the ninth cell. Dot names, wider names, names without a dot or with a
    // leading dot, and stems of eight or more cells are returned as they are.
    if (name == "." || name == ".." || text::display_width(name) > 12) return std::string(name);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return std::string(name);
    const int before = text::display_width(name.substr(0, dot));
    if (before >= 8) return std::string(name);
    std::string out(name.substr(0, dot));
    out.append(static_cast<std::size_t>(8 - before), ' ');
    out.append(name.substr(dot));
    return out;
}

// The field writer's body: `cells` cells from screen position (x, y).
void writeCells(int x, int y, int cells, std::string_view text, std::uint8_t attr,
                std::int32_t flags) {
    ScreenImage& im = image();
    // Anything after the first NUL is not shown.
    text = text.substr(0, text.find('\0'));
    std::string aligned;
    if (flags & FieldFileName) {
        aligned = alignFileName(text);
        text = aligned;
    }
    if (flags & FieldHotkey) --cells;
    bool caretSeen = false, hotNext = false;
    int col = 0;
    // FieldCharsOnly keeps the attribute already on screen at each cell, or the wanted one off the
    // screen, so only the characters change.
    const auto cellAttr = [&](int at, std::uint8_t wanted) {
        if (!(flags & FieldCharsOnly)) return wanted;
        return im.contains(at, y) ? im.at(at, y).attr : wanted;
    };
    while (!text.empty() && col < cells) {
        const text::Decoded d = text::decode(text);
        text.remove_prefix(d.length);
        // Only the first valid caret is swallowed; the character after it takes the Hotkey colour,
        // and later carets are shown as text.
        if ((flags & FieldHotkey) && !caretSeen && d.valid && d.cp == U'^') {
            caretSeen = hotNext = true;
            continue;
        }
        char32_t ch = text::display_char(d);
        if ((flags & FieldTabs) && d.valid && d.cp == U'\t') ch = tk().showTabs ? kTabGlyph : U' ';
        const std::uint8_t wanted = hotNext ? colour(ColorRole::Hotkey) : attr;
        hotNext = false;
        int width = text::char_width(ch);
        if (width == 0) {
            // A zero-width character does not advance `col` and is dropped at the field's start,
            // where it has nothing to join.
            if (col > 0) im.put(x + col, y, ch, attr);
            continue;
        }
        if (col + width > cells) {
            ch = U' ';  // a wide character never straddles the field's end
            width = 1;
        }
        im.put(x + col, y, ch, cellAttr(x + col, wanted));
        col += width;
    }
    if (flags & FieldPad) {
        for (; col < cells; ++col) im.put(x + col, y, U' ', cellAttr(x + col, attr));
    }
}

Window* target(Window* w) {
    return w ? w : tk().current;
}

}  // namespace

Window::~Window() {
    Toolkit& t = tk();
    // After leaving the live list, every `previous` link to this record, and `current`, is passed
    // on to this window's own `previous`, so no pointer to the freed record remains.
    std::erase(t.live, this);
    for (Window* other : t.live) {
        if (other->previous == this) other->previous = previous;
    }
    if (t.current == this) t.current = previous;
}

int openWindow(WindowSlot& slot, int x, int y, int width, int height, std::uint8_t colour,
               std::uint8_t frameColour, std::int32_t flags, std::string_view title) {
    Toolkit& t = tk();
    if (slot && !isLive(slot.get())) slot.reset();  // left over from resetWindowsForTests
    const bool reopening = slot != nullptr;
    if (!reopening) {
        const int cols = screen().columns(), rows = screen().rows();
        // Example: 80 columns, x 70, width 20: 90 exceeds 81, so width becomes 10, covering
        // columns 69 to 78 and leaving column 79 for the shadow.
        if (x + width > cols + 1) width = cols - x;
        if (y + height > rows + 1) height = rows - y;
        width = std::max(width, 0);
        height = std::max(height, 0);
        // One extra column and row for the shadow, which openWindow keeps room for even when the
        // window has none.
        const std::size_t cells = static_cast<std::size_t>(width + 1) * (height + 1);
        try {
            auto w = std::make_unique<Window>();
            w->saved.resize(cells);
            // Reserving before `slot` takes the record means the push_back cannot throw; any
            // bad_alloc leaves `slot` and the live list as they were.
            t.live.reserve(t.live.size() + 1);
            w->width = width;
            w->height = height;
            slot = std::move(w);
            t.live.push_back(slot.get());
        } catch (const std::bad_alloc&) {
            // The size reported is the record plus its saved cells, not what the allocator was
            // asked for last.
            if (t.outOfMemory) t.outOfMemory(sizeof(Window) + cells * sizeof(ScreenCell));
            return -1;
        }
    } else if (slot->visible) {
        // Shown already: take it off the screen first so it can move.
        hide(*slot);
        if (t.current == slot.get()) t.current = slot->previous;
    }
    Window& w = *slot;
    // The same 3x3 rule as drawFrame, applied before the flags are stored.
    if (w.width < 3 || w.height < 3) flags &= ~FrameBits;
    w.flags = flags;
    // Reopening the current window keeps its old `previous`; otherwise it would point at itself.
    w.previous = t.current == &w ? w.previous : t.current;
    w.helpTopic = w.previous ? w.previous->helpTopic : 0;
    t.current = &w;
    // Callers pass 1-based positions; the record keeps 0-based screen coordinates.
    w.left = x - 1;
    w.top = y - 1;
    w.colour = colour;
    w.frameColour = frameColour;
    w.title = std::string(title);

    screen().begin_hold(1);
    if (reopening) {
        // A reopened window is not redrawn: the exchange puts back the cells kept at its last
        // hide, at the possibly new left and top, and saves what lies there now.
        transferFootprint(w, true);
    } else {
        const bool plain = !w.framed() && !(flags & Shadow);
        // An unframed window without a shadow saves exactly its own cells; any other saves one
        // more column and row.
        w.spanCols = plain ? w.width : w.width + 1;
        w.spanRows = plain ? w.height : w.height + 1;
        w.frameSet = 0;
        transferFootprint(w, false);
        if (flags & (ClearOnOpen | FillPattern | KeepCursor | HScrollBar)) fillInterior(w);
        drawFrame(w);
        if (flags & Shadow) drawShadow(w);
    }
    w.visible = true;
    keepZones(w);
    // The flush happens only when end_hold returns 0; inside an enclosing hold the drawing waits
    // for that hold's flush.
    if (screen().end_hold(0) == 0) flushWindow(w);
    // Unless KeepCursor is set, the cursor goes to position (1, 1), the first interior cell, of
    // the new current window.
    if (!(flags & KeepCursor)) gotoWindowXY(1, 1);
    return 0;
}

void closeWindow(Window* w) {
    w = target(w);
    if (!w || !w->visible) return;
    screen().begin_hold(1);
    hide(*w);
    if (screen().end_hold(0) == 0) flushWindow(*w);
    // `current` becomes `previous` whether or not `w` was current; the record stays in its slot
    // and can be reopened with its content.
    tk().current = w->previous;
    if (w->previous) placeCursor(*w->previous);
}

void destroyWindow(WindowSlot& slot) {
    if (!slot) return;
    closeWindow(slot.get());
    slot.reset();
}

void forgetWindow(WindowSlot& slot) {
    if (!slot) return;
    // The screen image is not restored, so the window's drawing stays on screen; only the zones
    // and `current` are put back before the record is freed.
    if (slot->visible) restoreZones(*slot);
    if (slot->visible) tk().current = slot->previous;
    slot.reset();
}

void selectWindow(Window* w) {
    tk().current = w;
    if (w) placeCursor(*w);
}

Window* currentWindow() {
    return tk().current;
}

bool windowLive(const Window* w) {
    const std::vector<Window*>& live = tk().live;
    return w && std::find(live.begin(), live.end(), w) != live.end();
}

bool modalWindowOpen() {
    const auto& live = tk().live;
    return std::any_of(live.begin(), live.end(), [](const Window* w) { return isModal(*w); });
}

void setFrameStyle(Window* w, std::int32_t style) {
    w = target(w);
    if (!w) return;
    // Only the frame bits are replaced; drawFrame then recomputes frameSet and may clear the bits
    // again for a box smaller than 3x3.
    w->flags = (w->flags & ~FrameBits) | (style & FrameBits);
    screen().begin_hold(1);
    drawFrame(*w);
    if (screen().end_hold(0) == 0) flushWindow(*w);
}

void drawScrollThumb(Window* w, int percent) {
    w = target(w);
    if (!w || w->width <= 2 || w->height <= 2) return;
    percent = std::clamp(percent, 0, 100);
    screen().begin_hold(1);
    // Example: width 20 at 50 percent gives 15 * 50 / 100 + 2 = 9; 0 percent gives 2 and 100 gives
    // width - 3, the cells just inside the arrows.
    if (w->flags & HScrollBar) drawHorizontalBar(*w, (w->width - 5) * percent / 100 + 2);
    if (w->flags & VScrollBar) {
        // With both bars present the vertical one takes the body colour, not the frame colour.
        const std::uint8_t attr = (w->flags & HScrollBar) ? w->colour : w->frameColour;
        drawVerticalBar(*w, (w->height - 5) * percent / 100 + 2, attr);
    }
    if (screen().end_hold(0) == 0) {
        if (w->flags & HScrollBar) screen().flush_run(w->left, w->top + w->height - 1, w->width);
        if (w->flags & VScrollBar)
            screen().flush_rect(w->left + w->width - 1, w->top, w->height, 1);
    }
}

void drawSeparator(Window* w, int x, int row) {
    w = target(w);
    if (!w) return;
    const int y = w->top + row;
    if (y < 0 || y >= image().rows()) return;
    const FrameGlyphs& g = glyphs(w->frameSet);
    std::string line;
    for (int c = 0; c < w->width; ++c) {
        char32_t ch = g[TopLine];
        // The block set draws its divider across the whole row; other framed windows put tees on
        // the frame sides, and unframed ones use the plain line glyph throughout.
        if (w->framed() && w->frameSet == kBlockSet)
            ch = g[BlockDivider];
        else if (w->framed() && c == 0)
            ch = g[LeftTee];
        else if (w->framed() && c == w->width - 1)
            ch = g[RightTee];
        text::append(line, ch);
    }
    // Held while the row is written and flushed so the separator goes out whole.
    std::lock_guard lock(screen().output_lock());
    // `row` counts from the frame's top row and `x` is 1-based inside the window; flags 0 mean no
    // padding and no hotkey handling.
    writeCells(w->left + x - 1, y, w->width, line, w->frameColour, 0);
    if (screen().hold() == 0) screen().flush_run(w->left + x - 1, y, w->width);
}

int openBackgroundWindow(WindowSlot& slot) {
    const std::uint8_t c = colour(ColorRole::Background);
    return openWindow(slot, 1, 1, screen().columns(), screen().rows(), c, c, FillPattern | ScreenPart);
}

int openBodyWindow(WindowSlot& slot, std::uint8_t colour) {
    // Starts on screen row 2 and ends one row short of the bottom, leaving the first and last rows
    // to other lines.
    return openWindow(slot, 1, 2, screen().columns(), screen().rows() - 2, colour, colour,
                      ClearOnOpen | ScreenPart);
}

int openResultWindow(WindowSlot& slot, std::string_view title) {
    const std::uint8_t c = colour(ColorRole::NormalColor);
    return openWindow(slot, 2, 3, screen().columns() - 2, screen().rows() - 3, c, c,
                      ClearOnOpen | Shadow | FrameSingle, title);
}

PopupPlace clampPopup(int x, int y, int w, int h) {
    // Keeps the popup's top-left so a `w` by `h` box stays on screen, with row 1 kept free; when
    // the box is larger than the screen the lower bounds 1 and 2 win. Example: 80 columns, w 30, x
    // 60 gives 50.
    return {std::clamp(x, 1, std::max(screen().columns() - w, 1)),
            std::clamp(y, 2, std::max(screen().rows() - h, 2))};
}

void setOutOfMemoryHandler(std::function<void(std::size_t)> handler) {
    tk().outOfMemory = std::move(handler);
}

namespace {

void moveWindowCursor(int x, int y, bool send) {
    Window* w = tk().current;
    if (!w) return;
    const bool framed = w->framed();
    // A framed window's coordinates are offsets from its corner, so 1 is already the first
    // interior cell; an unframed one takes 1-based values.
    if (!framed) {
        --x;
        --y;
    }
    // Values past the window are clamped to the last interior column or row.
    if (x >= w->width) x = framed ? w->width - 2 : w->width - 1;
    if (y >= w->height) y = framed ? w->height - 2 : w->height - 1;
    if (x < 0) x = 1;
    if (y < 0) y = 1;
    w->cursorCol = x;
    w->cursorRow = y;
    placeCursor(*w, send);
}

}  // namespace

void gotoWindowXY(int x, int y) { moveWindowCursor(x, y, true); }
void gotoWindowXYLater(int x, int y) { moveWindowCursor(x, y, false); }

void windowPutChar(char32_t ch) {
    if (Window* w = tk().current) teletype(*w, ch, w->colour);
}

void windowPutText(std::string_view utf8) {
    while (!utf8.empty()) {
        const text::Decoded d = text::decode(utf8);
        utf8.remove_prefix(d.length);
        windowPutChar(d.valid ? d.cp : text::display_char(d));
    }
}

void printHotText(int x, int y, std::string_view text, int count, int mode) {
    Toolkit& t = tk();
    Window* w = t.current;
    if (!w) return;
    screen().begin_hold(1);
    // Mode 32 turns on clipping in teletype; the previous setting is restored at the end so nested
    // calls keep theirs.
    const bool wasClipping = std::exchange(t.clip, mode == 32);
    gotoWindowXY(x, y);
    const int startRow = w->cursorRow;
    const int startX = w->left + w->cursorCol, startY = w->top + w->cursorRow;
    int written = 0;  // cells of the current line
    while (!text.empty()) {
        text::Decoded d = text::decode(text);
        text.remove_prefix(d.length);
        std::uint8_t attr = w->colour;
        // A caret colours the next character as a hotkey; a caret that ends the text is printed as
        // it is.
        if (d.valid && d.cp == U'^' && !text.empty()) {
            d = text::decode(text);
            text.remove_prefix(d.length);
            attr = colour(ColorRole::Hotkey);
        }
        const char32_t ch = d.valid ? d.cp : text::display_char(d);
        if (ch == U'\n' || ch == U'\r') {
            teletype(*w, ch, attr);
            written = 0;
            continue;
        }
        if (ch == U'\b') {
            const int before = w->cursorCol;
            teletype(*w, ch, attr);
            if (w->cursorCol < before) --written;
            continue;
        }
        // `count` limits the cells of each line; a tab is counted as one cell here, even when
        // teletype moves it eight.
        const int cells = ch == U'\t' ? 1 : text::char_width(text::shown_char(ch));
        if (written + cells > count) break;
        teletype(*w, ch, attr);
        written += cells;
    }
    // Mode 1 pads the line with blanks up to `count` cells.
    if (mode == 1) {
        for (; written < count; ++written) teletype(*w, U' ', w->colour);
    }
    t.clip = wasClipping;
    if (screen().end_hold(0) == 0) {
        // A call that stayed on one row flushes just `count` cells from the start; one that moved
        // on to other rows flushes the whole window.
        if (w->cursorRow == startRow)
            screen().flush_run(startX, startY, count);
        else
            flushWindow(*w);
    }
}

void writeField(std::string_view text, int x, int y, int last, std::int32_t flags) {
    Window* w = tk().current;
    if (!w || last < 0) return;
    // A field goes out whole or not at all.
    std::lock_guard lock(screen().output_lock());
    int sx, sy;
    if (flags & FieldAbsolute) {
        // With FieldAbsolute, x is 1-based on the screen while y is taken as given, clamped to the
        // last row.
        sx = x > 0 ? x - 1 : x;
        sy = std::min(y, image().rows() - 1);
    } else {
        // As in moveWindowCursor, framed coordinates are offsets from the corner and unframed ones
        // are 1-based.
        if (!w->framed()) {
            if (x > 0) --x;
            if (y > 0) --y;
        }
        sx = w->left + x;
        sy = w->top + y;
    }
    const bool frame = (flags & FieldFrameColour) && !(flags & FieldAbsolute);
    // `last` is the index of the field's last cell, so the field holds `last + 1` cells; the frame
    // colour applies only to fields placed relative to the window.
    writeCells(sx, sy, last + 1, text, frame ? w->frameColour : w->colour, flags);
    if (screen().hold() == 0) screen().flush_run(sx, sy, last + 1);
}

void clearWindow() {
    Window* w = tk().current;
    if (!w) return;
    const Rect r = interior(*w);
    image().fill(r, U' ', w->colour);
    if (screen().hold() == 0) screen().flush_rect(r.x, r.y, r.h, r.w);
}

void scrollWindowUp() {
    if (Window* w = tk().current) scrollInterior(*w, 1);
}

void scrollWindowDown() {
    if (Window* w = tk().current) scrollInterior(*w, -1);
}

void showPathLine(Window* w, std::string_view name, bool joinWithDirectory, int x, int y,
                  std::string_view directory) {
    Toolkit& t = tk();
    Window* before = t.current;
    w = target(w);
    if (!w) return;
    const std::string path = joinWithDirectory ? fs::join(directory, name) : std::string(name);
    // Example: a framed window of width 30 gives a 28-cell line, passed to writeField as last cell
    // 27.
    const int cells = w->framed() ? w->width - 2 : w->width - 1;
    // writeField always draws into the current window, so `w` is made current for this one call
    // and the earlier window is put back.
    t.current = w;
    writeField(shortenLeft(path, cells), x, y, cells - 1, FieldPad);
    t.current = before;
}

std::string shortenLeft(std::string_view text, int n) {
    return text::shorten_left(text, n);
}

void setAsciiFrames(bool on) {
    Toolkit& t = tk();
    // Only the first call decides; later calls are ignored until resetWindowsForTests clears the
    // choice.
    if (t.asciiChosen) return;
    t.asciiChosen = true;
    t.ascii = on;
}

bool asciiFrames() {
    return tk().ascii;
}

char32_t fillCharacter() {
    return tk().ascii ? U' ' : kFill;
}

void setShowTabs(bool on) {
    tk().showTabs = on;
}
bool showTabs() {
    return tk().showTabs;
}

void pushHelpTopic(int n) {
    Toolkit& t = tk();
    if (!t.current) return;
    // One saved topic only: a second push before popHelpTopic overwrites it, and the pop goes to
    // whatever window is current then.
    t.savedTopic = std::exchange(t.current->helpTopic, n);
}

void popHelpTopic() {
    Toolkit& t = tk();
    if (t.current) t.current->helpTopic = t.savedTopic;
}

void resetWindowsForTests() {
    Toolkit& t = tk();
    // The records are not freed; their slots still own them, and openWindow's isLive check
    // releases such a slot the next time it is used.
    for (Window* w : t.live) {
        w->previous = nullptr;
        w->visible = false;
    }
    t.live.clear();
    t.current = nullptr;
    t.asciiChosen = t.ascii = t.showTabs = t.clip = false;
    t.savedTopic = 0;
}

}  // namespace vx
