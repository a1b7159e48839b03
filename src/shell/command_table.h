// The command table: for each key layout, what every key and menu code runs in the main
// loop, the refresh it leaves behind, and which commands still wait for the component
// that will carry them out (those show " Not available yet " instead of doing nothing).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/key_code.h"
#include "shell/screen_geometry.h"
#include "shell/start_options.h"

namespace vx {

// The components that own commands the loop cannot run yet.
enum class Owner : std::uint8_t {
    CopyMove,
    History,
    Tree,
    FileTools,
    Editor,
    Viewer,
    Archives,
    Settings,
    UserMenus,
    Help,
    Exec,
    QuickStart,
};
inline constexpr int kOwnerCount = 12;
std::string_view owner_name(Owner owner);

// The message box text of a command whose owner is not built yet.
inline constexpr std::string_view kNotAvailableText = " Not available yet ";

// Codes the loop sees besides keys and the menu codes of ui/menu_tables.h: the requests
// the settings dialogs leave, the list-area clicks, and what the COMMANDER translation
// turns keys into when no key of the other layouts does the same thing.
namespace command_code {
// Left by a settings dialog whose change needs a new screen (key layout, screen mode).
inline constexpr KeyCode Restart{0x1014};
// The list areas of the panels: left click, right click, left double-click.
inline constexpr KeyCode ListClick{kListClickKey}, ListRightClick{kListSelectKey},
    ListDoubleClick{kDoubleClickKey};
// COMMANDER only.
inline constexpr KeyCode HistoryPrevious{0x1101}, HistoryNext{0x1102}, ExecuteCommandLine{0x1103},
    AppendFileName{0x1104}, ToggleUserScreen{0x1105}, ToggleTwoLists{0x1106}, RenameOrMove{0x1108};
// Quick search with a letter: 0x1100 + the upper-case letter, so the code names it.
constexpr KeyCode quick_search(char letter) {
    return KeyCode(0x1100u + static_cast<std::uint32_t>(
                                 letter >= 'a' && letter <= 'z' ? letter - 'a' + 'A' : letter));
}
inline constexpr KeyCode QuickSearchA = quick_search('A'), QuickSearchZ = quick_search('Z');
}  // namespace command_code

// For a quick-search code, its letter 'A'..'Z'; otherwise 0.
char quick_search_letter(KeyCode code);

// What a command does. A key and a menu entry that share a command share its id.
enum class CommandId : std::uint8_t {
    Nothing,  // a code that is known and deliberately does nothing
    // The loop itself.
    Quit,
    Restart,
    LeaveForUserMenu,
    WakeUp,
    ShiftState,
    NextFileList,
    NextUserKeySet,
    UserKey,
    QuickSearch,
    ToggleTwoLists,
    ToggleHalfHeight,
    ToggleUserScreen,
    // Moving about the list and the panels.
    Enter,
    ParentDirectory,
    RootDirectory,
    ToggleSelect,
    CursorUp,
    CursorDown,
    CursorLeft,
    CursorRight,
    CursorHome,
    CursorEnd,
    PageUp,
    PageDown,
    OtherPanel,
    ListClick,
    ListRightClick,
    ListDoubleClick,
    Goto,
    GotoAgain,
    ChangeDirectoryDialog,
    QuickDirectory,
    DriveByLetter,
    Drive,
    DriveLeft,
    DriveRight,
    DriveInfo,
    Refresh,
    SwapWindows,
    // Display, sorting, masks and selection.
    NextDisplayMode,
    DisplayActive,
    DisplayRight,
    NextLayout,
    SortActive,
    SortRight,
    SortDialog,
    Mask,
    RightMask,
    StateWindow,
    Select,
    InverseSelect,
    DeselectGroup,
    InvertSelection,
    SelectAll,
    DeselectAll,
    DeselectFromCursor,
    ShowUnselected,
    ShowSelected,
    WriteFileList,
    // Files.
    Attributes,
    AttributesSelected,
    Copy,
    CopySelected,
    CopyWithSubdirs,
    Delete,
    DeleteSelected,
    Move,
    MoveSelected,
    Rename,
    RenameOrMoveMenu,
    MakeDirectory,
    QuickFileMenu,
    // Directory list.
    StoreDirectory,
    RetrieveDirectory,
    HistoryPrevious,
    HistoryNext,
    // Tree.
    Tree,
    RightTree,
    // Sizes, lines of code, recursive operations, compare, split, print.
    DirectorySize,
    AllDirectorySizes,
    LinesOfCode,
    AllLinesOfCode,
    FileFind,
    CompareFiles,
    FileDifferences,
    TextSearchRecursive,
    CommandRecursive,
    CompareDirectories,
    CompareDirectoriesBinary,
    SplitFile,
    BuildFile,
    Print,
    PrintSelected,
    // Editor and viewer.
    InternalEditor,
    InternalEditorSelected,
    View,
    ViewSelected,
    Hexview,
    Autoview,
    TextSearch,
    TextSearchSelected,
    // Archives.
    OpenArchive,
    Compress,
    CompressSelected,
    Decompress,
    // Settings, user menus, help.
    ScreenMode,
    UserPulldown,
    Help,
    About,
    // Running programs.
    ExternalEditor,
    ExternalEditorSelected,
    ExternalViewer,
    ExternalViewerSelected,
    WordProcessor,
    WordProcessorSelected,
    ExecuteFile,
    ExecuteForSelected,
    OfferCommand,
    CommandFromHistory,
    Shell,
    ExecuteCommandLine,
    AppendFileName,
    QuickStart,
};

// What the loop refreshes after a command; the first seven are the loop's numbered levels.
enum class Refresh : std::uint8_t {
    None,           // the command drew what it changed
    BackAndReRead,  // back to the remembered directory, then as ReRead
    ReReadIfMoved,  // re-read when the directory changed, else redraw
    ReRead,         // re-read, re-sort, re-mask, cursor back, redraw
    Resort,         // re-sort and redraw
    Refilter,       // re-filter, re-sort and redraw
    Redraw,         // the list and the information window
    AfterCommand,   // ReRead with " Refresh filelist after command", else ReReadIfMoved
    Entry,          // only the entry under the cursor
    TargetPanel,    // ReRead for the panel that received files
    BothPanels,     // ReRead for both panels
    Screen,         // everything, the layout changed
    ByCommand,      // the command picks the level from what happened
    Leave,          // the loop ends
};

struct Command {
    KeyCode key;   // a key, or a menu or command code
    KeyCode last;  // set for a run of codes key..last (drive letters, quick directories)
    CommandId id = CommandId::Nothing;
    Refresh refresh = Refresh::None;
    std::optional<Owner> pending;  // set while the owner of the command is not built
    // For codes that stand for two commands: the one for all selected entries, chosen
    // with " ^Actual File " / " ^Select Files " when entries are selected.
    std::optional<CommandId> selected;
    int param = 0;  // sort type or display mode

    constexpr bool covers(KeyCode k) const {
        return last.none() ? k == key : k.value() >= key.value() && k.value() <= last.value();
    }
    // The position of `k` in the run (0 for a single code): the drive letter, the
    // quick directory or the user key.
    constexpr int index(KeyCode k) const {
        return last.none() ? 0 : static_cast<int>(k.value() - key.value());
    }
};

// Every record of a layout's table, in table order.
std::vector<Command> layout_commands(KeyLayout layout);

// The command a key or code runs in a layout; upper-case letters run the lower-case
// key's command. nullptr: the key does nothing there.
const Command* lookup(KeyLayout layout, KeyCode key);

// The pending commands of one owner: the codes of every layout (each once, in table
// order) and the " Se^tup" entries by their settings action number.
struct PendingGroup {
    Owner owner;
    std::vector<KeyCode> codes;
    std::vector<int> setup_actions;
};
// One group per owner that still has something pending, in Owner order.
std::vector<PendingGroup> pending_commands();
// The owner of a pending " Se^tup" entry, if it is pending.
std::optional<Owner> setup_action_pending(int settings_action);

}  // namespace vx
