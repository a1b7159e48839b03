// Pulldown menus: a framed vertical list of hotkey-marked entries that either runs an
// entry's action or hands the entry's command code back to the caller.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/key_code.h"

namespace vx {

struct Window;

// At most this many entries in a pulldown and titles in a menu bar.
inline constexpr int kMaxPulldownItems = 25;
inline constexpr int kMaxBarTitles = 15;

// What an entry's action (or a bar entry's action) asks of the menu after it ran.
enum class AfterAction { KeepOpen, CloseMenu };

// An action gets the entry's action data (the settings actions get their dialog number).
using MenuAction = std::function<AfterAction(int data)>;

struct MenuItem {
    std::string text;   // hotkey-marked, padded by the table with blanks and key hints
    MenuAction action;  // empty: choosing the entry hands back `command`
    int actionData = 0;
    int helpTopic = 0;       // the pulldown window's topic while the entry is highlighted
    KeyCode command;         // a KeyCode, or a menu code 0x1000 and above
    bool separator = false;  // a divider line; never highlighted or chosen

    static MenuItem line(int helpTopic = 0) {
        MenuItem m;
        m.helpTopic = helpTopic;
        m.separator = true;
        return m;
    }
};

struct Pulldown {
    int x = 1, y = 1;   // 1-based; bar pulldowns get theirs from the bar
    int minWidth = 0;   // smallest interior width
    int current = 0;    // highlighted entry, kept so a pulldown reopens on it
    std::string title;  // hotkey-marked: the bar label, and the frame title if shown
    bool showTitle = false;
    MenuAction barAction;  // a bar entry that runs a function instead of opening
    int barActionData = 0;
    std::vector<MenuItem> items;
};

enum class MenuOutcome {
    Chosen,   // an entry was chosen (its command, or 0 when an action ran)
    Escaped,  // Esc, or a click outside the pulldown
    Left,     // the user asked for the neighbouring bar pulldown
    Right,
    NotOpened,  // the window could not be opened (or there is nothing to show)
};

struct PulldownResult {
    MenuOutcome outcome = MenuOutcome::NotOpened;
    KeyCode command;
};

// Shows the pulldown and runs it until an entry is chosen or the user leaves.
PulldownResult runPulldown(Pulldown& p);

// The hotkey of a menu or button text: the character after its first caret in upper
// case (byte AND 0xDF), or 0 when the text has no caret.
char menuHotkey(std::string_view text);
// The letter a key selects in a menu: a-z and A-Z in upper case, the letter of an
// Alt-letter (so a menu opened with Alt held answers to the next Alt-letter), else 0.
char menuLetter(KeyCode k);
// The text as it is shown: without its first caret.
std::string withoutHotkeyMark(std::string_view text);

// Writes a hotkey-marked menu text into `cells` cells at (x, y) of the current window `w`,
// padded, in the window colour or, highlighted, in the Pulldown line colour.
void drawMenuText(Window& w, std::string_view text, int x, int y, int cells, bool highlighted);

// While the user menu runs on its own, outside the panels, a pulldown has no
// neighbours: Left and Right are ignored instead of closing it.
class UserMenuOutsidePanels {
public:
    UserMenuOutsidePanels();
    ~UserMenuOutsidePanels();
    UserMenuOutsidePanels(const UserMenuOutsidePanels&) = delete;
    UserMenuOutsidePanels& operator=(const UserMenuOutsidePanels&) = delete;

private:
    bool previous_;
};

}  // namespace vx
