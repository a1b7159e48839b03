// The menu bar: a row of hotkey-marked titles, one pulldown each, that the main loop, the
// editor and the viewer draw once and then run with the key that opened them.
#pragma once

#include <vector>

#include "platform/key_code.h"
#include "ui/pulldown.h"

namespace vx {

struct MenuBar {
    int x = 1, y = 1;                  // 1-based position
    int width = 80;                    // 80 stands for the whole screen width
    int current = 0;                   // highlighted title, kept between calls
    std::vector<Pulldown*> pulldowns;  // the titles, in bar order (shared pulldowns allowed)
};

// The key a layout's "open the menu" key becomes: it activates the bar on its current
// title without opening a pulldown.
inline constexpr KeyCode kOpenMenuBar{0x9C01};

// Runs the bar and returns the chosen entry's command, or 0 when nothing was chosen.
// An initial key that is neither 0, kOpenMenuBar nor the Alt-letter of a title comes
// back unchanged and the bar is not shown; the Alt-letter of a title opens that
// pulldown at once. With drawOnly and no initial key the bar is only drawn and left on
// the screen, and the window that was current before is current again.
KeyCode runMenuBar(MenuBar& bar, bool drawOnly, KeyCode initialKey = KeyCode());

// The 1-based bar column of each title: the first at 2, one blank between titles.
std::vector<int> menuBarColumns(const MenuBar& bar);

}  // namespace vx
