// Windows: framed rectangles of screen cells with a body colour, an optional frame and
// title, an optional shadow and a saved copy of what they cover. Windows form a chain:
// each remembers the window that was current when it opened, and closing it makes that
// one current again. All toolkit output goes to the current window.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/mouse_zone.h"
#include "platform/screen_image.h"

namespace vx {

// Window flags.
enum WindowFlags : std::int32_t {
    FrameDouble = 0x001,
    FrameSingle = 0x002,
    FrameBlock = 0x004,
    Shadow = 0x008,
    ClearOnOpen = 0x010,
    FillPattern = 0x020,
    KeepCursor = 0x040,
    HScrollBar = 0x080,
    VScrollBar = 0x100,
    // A lasting part of a full screen (panels, key bar, command line, menu bar, a body
    // window): it does not hold the screen and keeps no mouse zones of its own. Every
    // other open window is modal: while one is open a resize and a termination wait, and
    // closing it puts back the mouse zones that were in force when it opened.
    ScreenPart = 0x200,
    FrameBits = FrameDouble | FrameSingle | FrameBlock,
};

// Field writer flags.
enum FieldFlags : std::int32_t {
    FieldPad = 0x0001,           // pad with blanks to the end of the field
    FieldAbsolute = 0x0002,      // x 1-based screen column, y 0-based screen row
    FieldCharsOnly = 0x0004,     // attributes stay as they are
    FieldFrameColour = 0x0008,   // frameColour instead of colour
    FieldFileName = 0x0010,      // file name alignment (dot to the ninth cell)
    FieldHotkey = 0x0080,        // first "^" hidden, the next character in the Hotkey colour
    FieldTabs = 0x1000,          // tab shown as a tab glyph or a blank (editor setting)
};

struct Window {
    std::int32_t left = 0, top = 0;             // 0-based screen position
    std::int32_t cursorCol = 0, cursorRow = 0;  // offsets from left / top
    std::int32_t width = 0, height = 0;         // outer size, frame included
    std::uint8_t colour = 0x07, frameColour = 0x07;
    int frameSet = 0;                           // 0 double, 1 single, 2 block
    std::int32_t flags = 0;
    std::vector<ScreenCell> saved;              // (width+1) x (height+1), stride width+1
    Window* previous = nullptr;
    std::string title;                          // empty: none
    std::int32_t helpTopic = 0;

    // Toolkit bookkeeping: whether the window is on the screen, and the size of the area
    // `saved` stands for (fixed at the first opening; clipped to the screen when used).
    bool visible = false;
    std::int32_t spanCols = 0, spanRows = 0;
    // A modal window's record of the mouse zones in force when it opened.
    std::vector<MouseZone> zonesBefore;

    bool framed() const { return (flags & FrameBits) != 0; }

    Window() = default;
    // Unlinks the record from the toolkit (current window, other windows' `previous`)
    // without touching the screen, so a slot that simply goes out of scope is safe.
    ~Window();
};

// A caller's variable that holds a window: empty asks openWindow for a new one.
using WindowSlot = std::unique_ptr<Window>;

// Life cycle. x, y are the 1-based screen column and row of the top-left corner.
// Returns 0, or -1 when the window could not be opened.
int openWindow(WindowSlot& slot, int x, int y, int width, int height, std::uint8_t colour,
               std::uint8_t frameColour, std::int32_t flags, std::string_view title = {});
void closeWindow(Window* w = nullptr);        // hide: the record and contents stay
void destroyWindow(WindowSlot& slot);         // close, then free (slot becomes empty)
void forgetWindow(WindowSlot& slot);          // free without touching the screen
void selectWindow(Window* w);                 // make current without changing the chain
Window* currentWindow();
// Whether `w` is a window record that has not been freed (a screen laid out again while a
// field was edited frees its windows).
bool windowLive(const Window* w);
// True while a window without ScreenPart is open: a box, menu, form, pick list or an
// operation's window.
bool modalWindowOpen();
void setFrameStyle(Window* w, std::int32_t style);
void drawScrollThumb(Window* w, int percent);
void drawSeparator(Window* w, int x, int row);

// The shortcuts: the full-screen background window, the full-width body window of
// the editor and viewer, and the result window.
int openBackgroundWindow(WindowSlot& slot);
int openBodyWindow(WindowSlot& slot, std::uint8_t colour);
int openResultWindow(WindowSlot& slot, std::string_view title);

// Where a popup asked for at (x, y) goes so that `w` columns and `h` rows from there stay
// on the screen: moved left and up as far as that needs, but never left of column 1 nor
// above row 2, below the menu bar.
struct PopupPlace {
    int x = 0;
    int y = 0;
};
PopupPlace clampPopup(int x, int y, int w, int h);

// Called with the requested size when openWindow cannot get memory (the message boxes
// install the out-of-memory box here).
void setOutOfMemoryHandler(std::function<void(std::size_t)> handler);

// Output into the current window (1-based interior positions).
void gotoWindowXY(int x, int y);
// The same, sent with the next flush instead of at once.
void gotoWindowXYLater(int x, int y);
void windowPutChar(char32_t ch);               // teletype rules
void windowPutText(std::string_view utf8);     // windowPutChar for each character
// Mode: 1 pads with blanks to count cells, 32 clips at the right edge.
void printHotText(int x, int y, std::string_view text, int count, int mode);
// Positions and widths are in cells; the text is UTF-8 (invalid bytes show as their
// code page 437 glyphs) and ends at a NUL byte. With FieldHotkey the field is `last`
// cells, the hidden caret taking the place of one.
void writeField(std::string_view text, int x, int y, int last, std::int32_t flags);
void clearWindow();
void scrollWindowUp();
void scrollWindowDown();
void showPathLine(Window* w, std::string_view name, bool joinWithDirectory, int x, int y,
                  std::string_view directory);
// The text itself when it has at most n cells, else "~" and its last n-1 cells.
std::string shortenLeft(std::string_view text, int n);

// Configuration.
void setAsciiFrames(bool on);                  // once, at start
bool asciiFrames();
char32_t fillCharacter();                      // the background fill (a blank in ASCII mode)
// Editor setting: FieldTabs shows a tab as the tab glyph (on) or a blank (off).
void setShowTabs(bool on);
bool showTabs();
void pushHelpTopic(int n);
void popHelpTopic();

// For tests: forget every window, the ASCII choice and the settings above.
void resetWindowsForTests();

}  // namespace vx
