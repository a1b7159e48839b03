// Vormix's menus as data: the main menu bars of the key layouts, the editor and viewer
// bars, the small stand-alone pulldowns, and the menu codes their entries hand back.
#pragma once

#include <functional>

#include "platform/key_code.h"
#include "ui/menu_bar.h"
#include "ui/pulldown.h"

namespace vx {

// Codes 0x1000 and above exist only as menu codes; the command table gives them their
// meaning. Entries that share a command with a key carry that key instead.
namespace menu_code {
// " ^Window" (the active panel) and " ^Right" (the right panel).
inline constexpr KeyCode Short{0x1034}, Full{0x1035}, Long{0x1051}, Tree{0x1036}, Autoview{0x1037},
    SortName{0x1045}, SortExtension{0x1049}, SortDate{0x1047}, SortSize{0x1046}, Unsorted{0x1050},
    SortMode{0x1048}, Refresh{0x1044}, Mask{0x1043}, Drive{0x1039}, SwapWindows{0x1074};
// The right menu's " ^Long" gets a code of its own: with the main menu's 0x1051 it would
// switch the active panel instead of the right one.
inline constexpr KeyCode RightShort{0x1060}, RightFull{0x1061}, RightLong{0x1064}, RightTree{0x1062},
    RightSortName{0x1067}, RightSortExtension{0x1071}, RightSortDate{0x1069}, RightSortSize{0x1068},
    RightUnsorted{0x1072}, RightSortMode{0x1070}, RightMask{0x1065}, RightDrive{0x1063};
// " ^File".
inline constexpr KeyCode Attribute{0x100C}, Edit{0x100D}, FileFind{0x1006}, Copy{0x100E},
    CopyWithSubdirs{0x1002}, Delete{0x100F}, Move{0x1010}, Print{0x1015}, Execute{0x1031},
    WordProcessor{0x0010}, Select{0x1022}, DeselectGroup{0x1075}, InvertSelection{0x1076},
    Shell{0x1005}, About{0x1007};
// " Di^rectory".
inline constexpr KeyCode GotoPath{0x1053}, DriveInfo{0x1029}, CompareDirs{0x1028},
    CompareDirsBinary{0x1033}, StoreDirectory{0x1081}, RetrieveDirectory{0x1082};
// " ^Special ".
inline constexpr KeyCode CompareFiles{0x1008}, FileDifferences{0x1009}, CommandRecursive{0x100B},
    TextSearch{0x1011}, TextSearchRecursive{0x100A}, SplitFile{0x1003}, BuildFile{0x1004},
    OpenArchive{0x1023}, CompressFiles{0x1026}, DecompressFiles{0x1032}, ShowUnselected{0x1054},
    ShowSelected{0x1055};
// The two blank entries of the COMMANDER " ^Special " pulldown.
inline constexpr KeyCode Blank1{0x1041}, Blank2{0x1042};
// " Se^tup".
inline constexpr KeyCode VideoMode{0x1077};
// The editor's " ^File " and " ^Block ".
inline constexpr KeyCode EditorKeywords{0x1017}, EditorShell{0x1001}, EditorPrintBlock{0x1024};
}  // namespace menu_code

// The settings action number that each " Se^tup" entry carries as its action data.
namespace settings_action {
inline constexpr int Colors = 8, SaveSetup = 11, Sort = 12, DarkScreen = 13, Preferences = 15,
                     FunctionKeys = 16, DisplayMode = 17, ClockDisplay = 18,
                     DefineUserPulldown = 19, Directories = 20, Windows = 21, FileDisplay = 22,
                     Printer = 24, Emulation = 25, Archiver = 26, Confirmations = 28, Programs = 29,
                     TabExpansion = 30;
}  // namespace settings_action

// The " Se^tup" entries run the settings dialogs through this handler, which the
// configuration layer installs; without one they do nothing and the menu stays open.
using SettingsHandler = std::function<AfterAction(int number)>;
void setSettingsHandler(SettingsHandler handler);

// Puts every menu back as it was first made (the highlighted title and entry of each bar
// and pulldown, its position and entries) and removes the settings handler.
void resetMenus();

// The main menu bar of the VORMIX and ARBOR key layouts (five pulldowns) and of the
// COMMANDER layout (six, the last for the right-hand list). Both share " ^Window".
MenuBar& vormixMenuBar();
MenuBar& commanderMenuBar();
// The bar of the key layout (0 VORMIX, 1 COMMANDER, 2 ARBOR).
MenuBar& mainMenuBar(int keyLayout);
MenuBar& editorMenuBar();
MenuBar& viewerMenuBar();

// Stand-alone pulldowns.
Pulldown& quickFileMenu();          // " ^Copy", " ^Delete", " ^Move" at the cursor
Pulldown& currentOrSelectedMenu();  // " ^Actual File " -> "A", " ^Select Files " -> "S"
Pulldown& renameOrMoveMenu();       // COMMANDER F6: " ^Rename" -> "r", " ^Move" -> "m"
// "^Color": the 20 named colour slots in menu order and the two default entries; each
// entry hands back its menu position (0-21).
Pulldown& colourMenu();
// The choice menus of the settings dialogs: each entry hands back the value it sets.
Pulldown& programsMenu();       // editor, viewer, word processor, file differences: 0-3
Pulldown& sortModeMenu();       // sort mode 0-5
Pulldown& displayModeMenu();    // start layout 0, 1, 3
Pulldown& commandWindowMenu();  // command window mode 0, 1
Pulldown& fileDisplayMenu();    // file display 0-2
Pulldown& videoModeMenu();      // screen mode 0-6
Pulldown& emulationMenu();      // key layout 0, 1

}  // namespace vx
