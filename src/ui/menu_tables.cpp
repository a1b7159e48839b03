// The menu tables. Texts are padded by hand so that the key hints line up; an entry that
// appears in several menus is defined once and carries the same help topic everywhere.
#include "ui/menu_tables.h"

#include <functional>
#include <utility>
#include <vector>

#include "ui/colors.h"

namespace vx {
namespace {

// Held in a function-local static, so it exists on first use whether that comes before or after
// any menu is made. runSettings reads it on every call, so a handler installed after the " Se^tup"
// entries were built still reaches them.
SettingsHandler& settingsHandler() {
    static SettingsHandler handler;
    return handler;
}

// What puts each menu made so far back to the state it was made in.
std::vector<std::function<void()>>& menuRestorers() {
    // Filled by kept with one function per menu, in the order the menus were first made. A menu
    // never asked for has no restorer; it is simply built fresh when first used.
    static std::vector<std::function<void()>> restorers;
    return restorers;
}

// A menu made once by `make` on first use; its first state is kept, so that
// resetMenus can give back the highlighted entries, positions and texts it started with.
template <class Make>
auto& kept(Make make) {
    // Every lambda has a type of its own, so each call site instantiates its own kept and gets its
    // own static menu. Calling the same enclosing function twice, as both main bars do with
    // windowPulldown, reaches the same object.
    static auto menu = make();
    // Runs once per instantiation, right after the menu is made, and stores a copy of that first
    // state. Restoring assigns the copy into the existing static instead of making a new one, so
    // references held by callers and the Pulldown pointers inside a MenuBar stay valid across
    // resetMenus.
    [[maybe_unused]] static const bool remembered = [] {
        menuRestorers().push_back([first = menu] { menu = first; });
        return true;
    }();
    // The reference stays valid for the life of the program; callers keep it in statics of their
    // own.
    return menu;
}

// With no handler installed, or after resetMenus has cleared it, a settings entry does nothing and
// its pulldown stays open.
AfterAction runSettings(int number) {
    const SettingsHandler& handler = settingsHandler();
    return handler ? handler(number) : AfterAction::KeepOpen;
}

// An entry that hands back a command when chosen. The command is either a menu_code value or, for
// a command that also has a key, that key itself; Rename, for example, carries 'r'.
MenuItem entry(std::string text, KeyCode command, int help) {
    MenuItem m;
    m.text = std::move(text);
    m.command = command;
    m.helpTopic = help;
    return m;
}

// A " Se^tup" entry carries runSettings as its action and the settings_action number as its data
// instead of a command. Every settings entry therefore goes through the one installed handler.
MenuItem setting(std::string text, int number, int help) {
    MenuItem m;
    m.text = std::move(text);
    m.action = runSettings;
    m.actionData = number;
    m.helpTopic = help;
    return m;
}

// One separator line, copied into every vector that lists it.
const MenuItem kLine = MenuItem::line();

Pulldown pulldown(std::string title, std::vector<MenuItem> items) {
    Pulldown p;
    p.title = std::move(title);
    p.items = std::move(items);
    return p;
}

// A pulldown shown on its own at a fixed 1-based position. It shows a title only when one is
// given, so colourMenu shows "^Color" and quickFileMenu shows none.
Pulldown standAlone(int x, int y, std::vector<MenuItem> items, std::string title = {}) {
    Pulldown p = pulldown(std::move(title), std::move(items));
    p.x = x;
    p.y = y;
    p.showTitle = !p.title.empty();
    return p;
}

// Entries of the main bars. Help topics: 20-37 window, 50-91 file, 74-89 directory,
// 400-416 special, 107-125 setup, and the few later additions at 402, 412, 700, 701.
namespace main_entry {
namespace mc = menu_code;
// Namespace-scope constants made when the program loads. Each pulldown copies the entries it
// lists, so changing one menu's copy leaves the other menus and these constants alone.
const MenuItem Refresh = entry(" ^Refresh           [F3]", mc::Refresh, 33);
const MenuItem Swap = entry(" Swap windows   [CTRL-V]", mc::SwapWindows, 37);

const MenuItem Help = entry(" ^Help                   [F1] ", keys::F(1), 50);
const MenuItem Attribute = entry(" ^Attribute", mc::Attribute, 65);
const MenuItem Edit = entry(" ^Edit", mc::Edit, 53);
const MenuItem FileFind = entry(" ^Filefind ", mc::FileFind, 402);
const MenuItem Copy = entry(" ^Copy", mc::Copy, 54);
const MenuItem CopySubdirs = entry(" C^opy with subdir.", mc::CopyWithSubdirs, 55);
const MenuItem Delete = entry(" ^Delete", mc::Delete, 56);
const MenuItem Move = entry(" ^Move", mc::Move, 57);
const MenuItem Rename = entry(" ^Rename", KeyCode('r'), 58);
const MenuItem Print = entry(" ^Print", mc::Print, 59);
const MenuItem Execute = entry(" E^xecute", mc::Execute, 60);
const MenuItem Hexview = entry(" ^Hexview", KeyCode('h'), 61);
const MenuItem WordProcessor = entry(" ^Wordprocessing", mc::WordProcessor, 62);
const MenuItem Shell = entry(" ^Shell", mc::Shell, 63);
const MenuItem Select = entry(" Se^lect             [Gray +]", mc::Select, 83);
const MenuItem Deselect = entry(" Deselect ^group     [Gray -] ", mc::DeselectGroup, 84);
const MenuItem Invert = entry(" ^Invert selection   [Gray *] ", mc::InvertSelection, 85);
const MenuItem About = entry(" A^bout Vormix", mc::About, 51);
// Quit carries the Esc key code rather than a menu code.
const MenuItem Quit = entry(" ^Quit Vormix", keys::Esc, 91);

const MenuItem DirSize = entry(" ^Directory size                   [F2] ", keys::F(2), 74);
const MenuItem AllDirSizes = entry(" ^All directory sizes        [SHIFT_F2] ", keys::ShiftF(2), 75);
const MenuItem DisplayMode = entry(" ^Change display mode        [SHIFT_F3] ", keys::ShiftF(3), 76);
const MenuItem NextList = entry(" ^Next file list                   [F4] ", keys::F(4), 77);
const MenuItem MakeDir = entry(" ^Make directory             [SHIFT_F5] ", keys::ShiftF(5), 78);
const MenuItem Goto = entry(" ^Goto .. ", mc::GotoPath, 79);
const MenuItem DriveInfo = entry(" ^Driveinformationon      [?]", mc::DriveInfo, 80);
const MenuItem CompareDirs = entry(" C^ompare directories           [ALT_5]", mc::CompareDirs, 81);
const MenuItem CompareBinary =
    entry(" Com^pare directories binary    [ALT_6]", mc::CompareDirsBinary, 82);
const MenuItem StoreDir = entry(" Store Directory in List        [ALT_7]", mc::StoreDirectory, 700);
const MenuItem RetrieveDir =
    entry(" Retrieve Directory from List       [,]", mc::RetrieveDirectory, 701);
const MenuItem LocOne = entry(" LOC for Directory/File       [SHIFT_F4]", keys::ShiftF(4), 412);
const MenuItem LocAll = entry(" LOC for Directories/Files   [SHIFT_F10]", keys::ShiftF(10), 89);

const MenuItem CompareFiles = entry(" ^Compare files", mc::CompareFiles, 400);
const MenuItem FileDifferences = entry(" ^File differences ", mc::FileDifferences, 401);
const MenuItem CommandRecursive = entry(" Command ^recursive", mc::CommandRecursive, 403);
const MenuItem TextSearch = entry(" ^Text search ", mc::TextSearch, 64);
const MenuItem TextSearchRecursive = entry(" ^Text search recursive", mc::TextSearchRecursive, 404);
const MenuItem SplitFile = entry(" ^Split file", mc::SplitFile, 405);
const MenuItem BuildFile = entry(" ^Build file", mc::BuildFile, 406);
const MenuItem WriteList = entry(" ^Write filelist      [ALT_Y]", keys::Alt('y'), 407);
const MenuItem UserPulldown = entry(" ^User pulldown       [ALT_F7]", keys::AltF(7), 408);
const MenuItem OpenArchive = entry(" Open a^rchive       [ALT_O]", mc::OpenArchive, 409);
const MenuItem Compress = entry(" C^ompress files      [ALT_F5]", mc::CompressFiles, 410);
const MenuItem Decompress = entry(" Deco^mpress files    [ALT_F6]", mc::DecompressFiles, 411);
const MenuItem ShowUnselected = entry(" ^Show unselected files   [$] ", mc::ShowUnselected, 414);
const MenuItem ShowSelected = entry(" S^how selected filesw    [&]", mc::ShowSelected, 415);

const MenuItem VideoMode = entry(" ^Ega/Video^mode            [ALT-F9]", mc::VideoMode, 52);
}  // namespace main_entry

// The " Se^tup" pulldown; the COMMANDER layout leaves out three of its entries.
std::vector<MenuItem> setupItems(bool commander) {
    namespace sa = settings_action;
    // The VORMIX layout gets 21 entries. With commander set, Preferences, Define userpulldown and
    // Windows are left out, giving 18, and the remaining entries keep their order.
    std::vector<MenuItem> items{
        setting(" ^Programs", sa::Programs, 107), kLine, setting(" ^Colors", sa::Colors, 108),
        setting(" S^ort", sa::Sort, 109), setting(" Da^rk screen", sa::DarkScreen, 110)};
    if (!commander) {
        items.push_back(setting(" ^Preferences", sa::Preferences, 111));
        items.push_back(setting(" ^Define userpulldown", sa::DefineUserPulldown, 112));
    }
    items.push_back(setting(" ^Function keys", sa::FunctionKeys, 113));
    items.push_back(setting(" Display ^Mode", sa::DisplayMode, 114));
    items.push_back(setting(" C^lock display", sa::ClockDisplay, 115));
    items.push_back(setting(" ^Directories", sa::Directories, 116));
    if (!commander) items.push_back(setting(" Wi^ndows", sa::Windows, 117));
    // The initializer list holds const elements, so m is a copy and the move only moves that copy.
    // VideoMode here hands back a command, unlike the settings entries around it, so choosing it
    // does not go through the settings handler.
    for (MenuItem m :
         {setting(" File displa^y", sa::FileDisplay, 118), main_entry::VideoMode,
          setting(" Prin^ter ", sa::Printer, 119), setting(" Em^ulation", sa::Emulation, 120),
          setting(" Arc^hiver", sa::Archiver, 121),
          setting(" ^Confirmations", sa::Confirmations, 122),
          setting(" ^Tabexpansion ", sa::TabExpansion, 123), kLine,
          setting(" ^Save setup ", sa::SaveSetup, 124)})
        items.push_back(std::move(m));
    return items;
}

// Both main bars call this, and its single kept call site gives them one shared Pulldown. Whatever
// state that pulldown keeps carries over when the key layout changes.
Pulldown& windowPulldown() {
    namespace mc = menu_code;
    using namespace main_entry;
    // The static reference binds once to kept's static menu, so later calls skip both the lambda
    // and kept.
    static Pulldown& p = kept([] {
        return pulldown(
            " ^Window",
            {entry(" ^Short", mc::Short, 20), entry(" ^Full", mc::Full, 21),
             entry(" ^Long", mc::Long, 22), entry(" ^Tree", mc::Tree, 23),
             entry(" ^Autoview          [*]", mc::Autoview, 24), kLine,
             entry(" ^Name       ", mc::SortName, 26),
             entry(" ^Extension  ", mc::SortExtension, 27),
             entry(" ^Date       ", mc::SortDate, 28), entry(" ^Size       ", mc::SortSize, 29),
             entry(" ^Unsorted   ", mc::Unsorted, 30), entry(" ^Mode", mc::SortMode, 31), kLine,
             Refresh, entry(" ^Mask", mc::Mask, 34),
             entry(" ^Drive              [L]", mc::Drive, 35), kLine, Swap});
    });
    return p;
}

}  // namespace

// An empty handler is allowed; it makes every settings entry keep its menu open.
void setSettingsHandler(SettingsHandler handler) {
    settingsHandler() = std::move(handler);
}

// Restores only the menus made so far, in the order they were made. The handler is cleared
// afterwards, so settings entries do nothing until setSettingsHandler runs again.
void resetMenus() {
    for (const auto& restore : menuRestorers()) restore();
    settingsHandler() = nullptr;
}

// The pulldowns are made before the bar, so the addresses the bar stores point at kept statics
// that live for the whole program. This function's own lambdas give it its own File, Directory,
// Special and Setup pulldowns, separate from the COMMANDER ones with the same titles.
MenuBar& vormixMenuBar() {
    using namespace main_entry;
    static Pulldown& file = kept([] {
        return pulldown(" ^File",
                        {Attribute, Edit,   FileFind, Copy,    CopySubdirs,   Delete, Move,
                         Rename,    Print,  Execute,  Hexview, WordProcessor, kLine,  Select,
                         Deselect,  Invert, kLine,    Shell,   kLine,         About,  Quit});
    });
    static Pulldown& directory = kept([] {
        return pulldown(" Di^rectory", {DirSize, AllDirSizes, DisplayMode, NextList, MakeDir, kLine,
                                        Goto, DriveInfo, kLine, CompareDirs, CompareBinary, kLine,
                                        StoreDir, RetrieveDir, kLine, LocOne, LocAll});
    });
    static Pulldown& special = kept([] {
        return pulldown(" ^Special ", {CompareFiles, FileDifferences, CommandRecursive, kLine,
                                       TextSearch, TextSearchRecursive, kLine, SplitFile, BuildFile,
                                       kLine, WriteList, UserPulldown, kLine, OpenArchive, Compress,
                                       Decompress, kLine, ShowUnselected, ShowSelected});
    });
    static Pulldown& setup = kept([] { return pulldown(" Se^tup", setupItems(false)); });
    // The bar starts at column 1, row 1, with width 80, which the bar takes as the whole screen.
    // Current 0 highlights " ^Window" first.
    static MenuBar& bar = kept([] {
        return MenuBar{1, 1, 80, 0, {&windowPulldown(), &file, &directory, &special, &setup}};
    });
    return bar;
}

// Built the same way as the VORMIX bar, but the entries are regrouped: Help and Make directory
// move to " ^File", File find and Copy with subdirs to " ^Special ". A sixth pulldown acts on the
// right-hand list.
MenuBar& commanderMenuBar() {
    namespace mc = menu_code;
    using namespace main_entry;
    static Pulldown& file = kept([] {
        return pulldown(" ^File",
                        {Help,    UserPulldown, Edit,       Copy,     Delete,    Move,  MakeDir,
                         Rename,  Print,        TextSearch, kLine,    Attribute, kLine, Shell,
                         Hexview, kLine,        Select,     Deselect, Invert,    kLine, Quit});
    });
    static Pulldown& directory = kept([] {
        return pulldown(" Di^rectory", {DirSize, AllDirSizes, DisplayMode, kLine, NextList, kLine,
                                        WriteList, Execute, Goto, kLine, LocOne, LocAll});
    });
    // The two entries with empty text still carry their own command codes and help topics 35 and
    // 36.
    static Pulldown& special = kept([] {
        return pulldown(" ^Special ", {FileFind,
                                       CopySubdirs,
                                       CommandRecursive,
                                       TextSearchRecursive,
                                       VideoMode,
                                       kLine,
                                       CompareDirs,
                                       CompareBinary,
                                       StoreDir,
                                       RetrieveDir,
                                       kLine,
                                       OpenArchive,
                                       Compress,
                                       Decompress,
                                       DriveInfo,
                                       kLine,
                                       ShowUnselected,
                                       ShowSelected,
                                       kLine,
                                       entry("", mc::Blank1, 35),
                                       entry("", mc::Blank2, 36),
                                       Swap});
    });
    static Pulldown& setup = kept([] { return pulldown(" Se^tup", setupItems(true)); });
    // Uses the Right* codes so each choice applies to the right-hand list. Unlike " ^Window" it
    // has no Autoview and no Refresh, and Swap is the only entry it shares with it.
    static Pulldown& right = kept([] {
        return pulldown(
            " ^Right",
            {entry(" ^Short", mc::RightShort, 20), entry(" ^Full", mc::RightFull, 21),
             entry(" ^Long", mc::RightLong, 22), entry(" ^Tree", mc::RightTree, 23), kLine,
             entry(" ^Name       ", mc::RightSortName, 26),
             entry(" ^Extension  ", mc::RightSortExtension, 27),
             entry(" ^Date       ", mc::RightSortDate, 28),
             entry(" ^Size       ", mc::RightSortSize, 29),
             entry(" ^Unsorted   ", mc::RightUnsorted, 30), entry(" ^Mode", mc::RightSortMode, 31),
             kLine, entry(" ^Mask", mc::RightMask, 34),
             entry(" ^Drive              [L]", mc::RightDrive, 35), kLine, Swap});
    });
    static MenuBar& bar = kept([] {
        return MenuBar{
            1, 1, 80, 0, {&windowPulldown(), &file, &directory, &special, &setup, &right}};
    });
    return bar;
}

// Only layout 1 selects the COMMANDER bar; 0, 2 and any other value give the VORMIX bar.
MenuBar& mainMenuBar(int keyLayout) {
    return keyLayout == 1 ? commanderMenuBar() : vormixMenuBar();
}

// The editor's bar covers only its titles: the tab display mark stands at column 39.
MenuBar& editorMenuBar() {
    namespace mc = menu_code;
    // Next file and Previous file share help topic 205. This title has its blank after the word
    // rather than before it, unlike the main bars' titles.
    static Pulldown& file = kept([] {
        return pulldown(
            "^File ",
            {entry(" ^Save                [F2]", keys::F(2), 200),
             entry(" Save+e^xit           [F4]", keys::F(4), 202), kLine,
             entry(" ^Rename              [F7]", keys::F(7), 203),
             entry(" ^Load                [F8]", keys::F(8), 204),
             entry(" ^Next file           [F10]", keys::F(10), 205),
             entry(" ^Previous file       [SHIFT F10] ", keys::ShiftF(10), 205),
             entry(" ^Command mode        [ESC]", keys::Esc, 206),
             entry(" Edited ^files        [ALT_P]", keys::Alt('p'), 243),
             entry(" ^Print", mc::Print, 208), entry(" ^Keywords ", mc::EditorKeywords, 209),
             entry(" ^Help on current word        [CTRL_F1] ", keys::CtrlF(1), 246),
             entry(" ^Edit file in line           [CTRL_Y] ", keys::Ctrl('y'), 248),
             entry(" ^Change attributes of file   [ALT_F2] ", keys::AltF(2), 249), kLine,
             entry(" S^hell", mc::EditorShell, 207), kLine,
             entry(" ^Exit                [F3]", keys::F(3), 201)});
    });
    // Most block entries hand back the Alt key named in their hint; only Print uses a menu code.
    static Pulldown& block = kept([] {
        return pulldown(" ^Block ", {entry(" ^Copy            [ALT_C]", keys::Alt('c'), 220),
                                     entry(" ^Delete          [ALT_D]", keys::Alt('d'), 221),
                                     entry(" ^Move            [ALT_M]", keys::Alt('m'), 222),
                                     entry(" ^Mark            [ALT_L]", keys::Alt('l'), 223),
                                     entry(" ^Unmark          [ALT_U]", keys::Alt('u'), 224),
                                     entry(" ^Write           [ALT_W]", keys::Alt('w'), 225),
                                     entry(" ^Print", mc::EditorPrintBlock, 226)});
    });
    static Pulldown& line = kept([] {
        return pulldown(" L^ine ",
                        {entry(" ^Delete line               [CTRL_BS] ", keys::CtrlBs, 230),
                         entry(" ^Go to line           [ALT_G] ", keys::Alt('g'), 232),
                         entry(" ^Execute line as command     [ALT_X] ", keys::Alt('x'), 247)});
    });
    static Pulldown& search = kept([] {
        return pulldown(" ^Search ",
                        {entry(" ^Search (Sensitiv)    [CTRL_S] ", keys::Ctrl('s'), 240),
                         entry(" S^earch (Ignore)      [CTRL_I] ", keys::Ctrl('i'), 241),
                         entry(" Search ^again         [CTRL_F] ", keys::Ctrl('f'), 242),
                         entry(" Search ^bracket       [ALT_K] ", keys::Alt('k'), 244),
                         entry(" Search ^current word  [CTRL_W]", keys::Ctrl('w'), 245)});
    });
    static MenuBar& bar = kept([] {
        return MenuBar{1, 1, 30, 0, {&file, &block, &line, &search}};
    });
    return bar;
}

// The viewer's bar covers only its titles: the file's date starts at column 21.
MenuBar& viewerMenuBar() {
    // Every viewer entry opens the same help topic. The code handed back is the key its hint
    // names, e.g. 'h' for Hexadezimal and Esc for Exit Viewer.
    constexpr int kHelp = 260;
    static Pulldown& file = kept([] {
        return pulldown(" ^File ", {entry("^Hexadezimal    h", KeyCode('h'), kHelp),
                                    entry("^Asciifilter    a", KeyCode('a'), kHelp),
                                    entry("^Printfilter    *", KeyCode('*'), kHelp),
                                    entry("^Wordwrap       w", KeyCode('w'), kHelp),
                                    entry("^Exit Viewer  ESC", keys::Esc, kHelp)});
    });
    static Pulldown& position = kept([] {
        return pulldown(" ^Position ", {entry("^Top of file HOME ", keys::Home, kHelp),
                                        entry("^End of file  END ", keys::End, kHelp)});
    });
    static MenuBar& bar = kept([] { return MenuBar{1, 1, 20, 0, {&file, &position}}; });
    return bar;
}

Pulldown& quickFileMenu() {
    using namespace main_entry;
    // The three main-entry copies keep their menu codes and help topics. The menu opens untitled
    // at column 10, row 10.
    static Pulldown& p = kept([] { return standAlone(10, 10, {Copy, Delete, Move}); });
    return p;
}

Pulldown& currentOrSelectedMenu() {
    // Hands back the letter 'A' or 'S' rather than a menu code; both entries carry help topic 0.
    static Pulldown& p = kept([] {
        return standAlone(
            10, 10,
            {entry(" ^Actual File ", KeyCode('A'), 0), entry(" ^Select Files ", KeyCode('S'), 0)});
    });
    return p;
}

Pulldown& renameOrMoveMenu() {
    static Pulldown& p = kept([] {
        return standAlone(10, 10,
                          {entry(" ^Rename", KeyCode('r'), 0), entry(" ^Move", KeyCode('m'), 0)});
    });
    return p;
}

Pulldown& colourMenu() {
    static Pulldown& p = kept([] {
        // Starts with 20 default entries so that each colour role can be placed at its menu
        // position directly. A position no role claims stays a default MenuItem, and when two
        // roles report the same position the later slot overwrites the earlier. A role at position
        // 3, for example, becomes items[3] and hands back KeyCode(3).
        std::vector<MenuItem> items(20);
        for (int slot = 0; slot < kColorSlots; ++slot) {
            const int position = colorRoleMenuPosition(static_cast<ColorRole>(slot));
            // A negative position leaves that role out of the menu.
            if (position < 0) continue;
            items[static_cast<std::size_t>(position)] =
                entry(std::string(colorRoleLabel(static_cast<ColorRole>(slot))),
                      KeyCode(static_cast<std::uint32_t>(position)), 108);
        }
        // Appended after the 20 slots, so these sit at positions 20 and 21 and hand back those
        // same numbers.
        items.push_back(entry("^Default-colors", KeyCode(20), 108));
        items.push_back(entry("M^onochrome-colors", KeyCode(21), 108));
        return standAlone(10, 2, std::move(items), "^Color");
    });
    return p;
}

Pulldown& programsMenu() {
    static Pulldown& p = kept([] {
        // The entries hand back 0 to 3 in menu order, which is the value the settings dialog sets.
        return standAlone(20, 5,
                          {entry(" ^Editor ", KeyCode(0), 107), entry(" ^View ", KeyCode(1), 107),
                           entry(" ^Wordprocessing", KeyCode(2), 107),
                           entry(" F^ile Differences", KeyCode(3), 107)});
    });
    return p;
}

Pulldown& sortModeMenu() {
    static Pulldown& p = kept([] {
        // Values 0 to 5 follow menu order, and the "^Sortmode" title is shown.
        return standAlone(20, 10,
                          {entry("^Alphabetic", KeyCode(0), 109), entry("^Size", KeyCode(1), 109),
                           entry("^Date", KeyCode(2), 109), entry("^Extension", KeyCode(3), 109),
                           entry("^Mode ", KeyCode(4), 109), entry("^Unsorted", KeyCode(5), 109)},
                          "^Sortmode");
    });
    return p;
}

Pulldown& displayModeMenu() {
    static Pulldown& p = kept([] {
        // The third entry hands back 3, not 2, because each value is the start layout it sets, not
        // its menu position.
        return standAlone(20, 10,
                          {entry("^Single filelist", KeyCode(0), 114),
                           entry("^Filelist and directorytree", KeyCode(1), 114),
                           entry("^Two filelists", KeyCode(3), 114)});
    });
    return p;
}

Pulldown& commandWindowMenu() {
    static Pulldown& p = kept([] {
        // Only the first entry has a hotkey caret.
        return standAlone(20, 17,
                          {entry("^With command window", KeyCode(0), 117),
                           entry("Without command window", KeyCode(1), 117)});
    });
    return p;
}

Pulldown& fileDisplayMenu() {
    static Pulldown& p = kept([] {
        return standAlone(20, 17,
                          {entry("^Short file display", KeyCode(0), 118),
                           entry("^Long file display with attributes", KeyCode(1), 118),
                           entry("Long ^file display without attributes", KeyCode(2), 118)});
    });
    return p;
}

Pulldown& videoModeMenu() {
    static Pulldown& p = kept([] {
        std::vector<MenuItem> items;
        // mode counts up once per text, so " 80 * 25" hands back 0 and "132 * 50" hands back 6.
        // The menu is untitled.
        std::uint32_t mode = 0;
        for (const char* text :
             {" 80 * 25", " 80 * 50", " 80 * 60", "126 * 50", "132 * 28", "132 * 44", "132 * 50"})
            items.push_back(entry(text, KeyCode(mode++), 52));
        return standAlone(20, 17, std::move(items));
    });
    return p;
}

Pulldown& emulationMenu() {
    static Pulldown& p = kept([] {
        // 0 and 1 match the keyLayout values that mainMenuBar maps to the VORMIX and COMMANDER
        // bars.
        return standAlone(
            20, 18, {entry("^VORMIX", KeyCode(0), 120), entry("^COMMANDER", KeyCode(1), 120)});
    });
    return p;
}

}  // namespace vx
