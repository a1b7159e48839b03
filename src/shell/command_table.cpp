// The command tables of the three key layouts as data: one table every layout shares,
// plus the few rows that only one layout has. Pending owners are marked row by row, so
// the component that lands its commands removes its own marks and nothing else.
#include "shell/command_table.h"

#include <algorithm>
#include <array>
#include <span>

#include "ui/menu_tables.h"

namespace vx {
namespace {

namespace mc = menu_code;
namespace cc = command_code;
using R = vx::Refresh;  // before `using enum`: CommandId::Refresh would hide it
using O = Owner;
using enum CommandId;

constexpr Command row(KeyCode key, CommandId id, R refresh,
                      std::optional<Owner> pending = std::nullopt) {
    Command c;
    c.key = key;
    c.id = id;
    c.refresh = refresh;
    c.pending = pending;
    return c;
}

constexpr Command run(KeyCode first, KeyCode last, CommandId id, R refresh,
                      std::optional<Owner> pending = std::nullopt) {
    Command c = row(first, id, refresh, pending);
    c.last = last;
    return c;
}

// A code that stands for this entry, or for all selected entries after the question.
constexpr Command pair(KeyCode key, CommandId here, CommandId selected, R refresh,
                       std::optional<Owner> pending = std::nullopt) {
    Command c = row(key, here, refresh, pending);
    c.selected = selected;
    return c;
}

constexpr Command with(KeyCode key, CommandId id, int param, R refresh) {
    Command c = row(key, id, refresh);
    c.param = param;
    return c;
}

constexpr KeyCode ch(char c) {
    return KeyCode(static_cast<std::uint32_t>(c));
}

// Sort types and display modes as the panels number them.
constexpr int kSortName = 0, kSortSize = 1, kSortDate = 2, kSortExtension = 3, kSortMode = 4,
              kUnsorted = 5;
constexpr int kShort = 0, kLongWithAttributes = 1, kLongWithoutAttributes = 2;

// Shared by every layout. Keys a layout translates away (COMMANDER) simply never reach
// their row there.
constexpr Command kCommon[] = {
    // The loop.
    row(keys::Esc, Quit, R::Leave),
    row(cc::Restart, Restart, R::Leave),
    row(keys::WakeUp, WakeUp, R::ByCommand),  // nothing while a find list is shown
    row(keys::ShiftState, ShiftState, R::None),
    row(keys::F(4), NextFileList, R::ByCommand),  // 1, or nothing when leaving too
    row(keys::Ins, NextUserKeySet, R::Screen),
    run(keys::F(5), keys::F(10), UserKey, R::AfterCommand),
    row(ch('/'), LeaveForUserMenu, R::Leave, O::UserMenus),
    // Navigation and selection of single entries.
    row(keys::Enter, Enter, R::ByCommand),
    row(keys::Backspace, ParentDirectory, R::ByCommand),
    row(keys::CtrlBs, RootDirectory, R::ByCommand),
    row(ch('!'), ToggleSelect, R::ByCommand),
    row(keys::Up, CursorUp, R::ByCommand),
    row(keys::Down, CursorDown, R::ByCommand),
    row(keys::Left, CursorLeft, R::ByCommand),
    row(keys::Right, CursorRight, R::ByCommand),
    row(keys::Home, CursorHome, R::ByCommand),
    row(keys::End, CursorEnd, R::ByCommand),
    row(keys::PgUp, PageUp, R::ByCommand),
    row(keys::PgDn, PageDown, R::ByCommand),
    row(keys::Tab, OtherPanel, R::ByCommand),  // 6, or 3 when the directory is gone
    row(keys::ShiftTab, OtherPanel, R::ByCommand),
    row(cc::ListClick, ListClick, R::ByCommand),
    row(cc::ListRightClick, ListRightClick, R::ByCommand),
    row(cc::ListDoubleClick, ListDoubleClick, R::ByCommand),
    // Directories and drives.
    row(ch('g'), Goto, R::ByCommand),
    row(mc::GotoPath, Goto, R::ByCommand),
    row(keys::Alt('g'), GotoAgain, R::ByCommand),
    row(ch('.'), ChangeDirectoryDialog, R::ByCommand),
    row(ch('l'), Drive, R::ByCommand),
    row(keys::AltF(1), DriveLeft, R::ByCommand),
    row(mc::Drive, DriveLeft, R::ByCommand),
    row(keys::AltF(2), DriveRight, R::ByCommand),
    row(mc::RightDrive, DriveRight, R::ByCommand),
    row(ch('?'), DriveInfo, R::None),
    row(mc::DriveInfo, DriveInfo, R::None),
    row(keys::F(3), Refresh, R::BothPanels),
    row(mc::Refresh, Refresh, R::BothPanels),
    row(mc::SwapWindows, SwapWindows, R::ByCommand),
    // Display and sorting.
    row(keys::Space, NextDisplayMode, R::Screen),
    with(mc::Short, DisplayActive, kShort, R::Screen),
    with(mc::Full, DisplayActive, kLongWithAttributes, R::Screen),
    with(mc::Long, DisplayActive, kLongWithoutAttributes, R::Screen),
    with(mc::RightShort, DisplayRight, kShort, R::Screen),
    with(mc::RightFull, DisplayRight, kLongWithAttributes, R::Screen),
    with(mc::RightLong, DisplayRight, kLongWithoutAttributes, R::Screen),
    row(keys::ShiftF(3), NextLayout, R::Screen),
    with(mc::SortName, SortActive, kSortName, R::Refilter),
    with(mc::SortExtension, SortActive, kSortExtension, R::Refilter),
    with(mc::SortDate, SortActive, kSortDate, R::Refilter),
    with(mc::SortSize, SortActive, kSortSize, R::Refilter),
    with(mc::Unsorted, SortActive, kUnsorted, R::Refilter),
    with(mc::SortMode, SortActive, kSortMode, R::Refilter),
    with(mc::RightSortName, SortRight, kSortName, R::Redraw),
    with(mc::RightSortExtension, SortRight, kSortExtension, R::Redraw),
    with(mc::RightSortDate, SortRight, kSortDate, R::Redraw),
    with(mc::RightSortSize, SortRight, kSortSize, R::Redraw),
    with(mc::RightUnsorted, SortRight, kUnsorted, R::Redraw),
    with(mc::RightSortMode, SortRight, kSortMode, R::Redraw),
    row(ch('#'), SortDialog, R::Refilter, O::Settings),
    row(keys::Alt('q'), StateWindow, R::None),  // shows at the next redraw
    row(keys::Alt('y'), WriteFileList, R::None),
    // Masks and selection.
    row(ch('k'), Mask, R::ByCommand),
    row(mc::Mask, Mask, R::ByCommand),
    row(mc::RightMask, RightMask, R::ByCommand),
    row(ch('s'), Select, R::ByCommand),
    row(keys::GrayPlus, Select, R::ByCommand),
    row(mc::Select, Select, R::ByCommand),
    row(ch('n'), InverseSelect, R::ByCommand),
    row(ch('u'), DeselectGroup, R::ByCommand),
    row(keys::GrayMinus, DeselectGroup, R::ByCommand),
    row(mc::DeselectGroup, DeselectGroup, R::ByCommand),
    row(ch('-'), InvertSelection, R::Resort),
    row(keys::GrayStar, InvertSelection, R::Resort),
    row(mc::InvertSelection, InvertSelection, R::Resort),
    row(keys::CtrlGrayPlus, SelectAll, R::Resort),
    row(keys::CtrlGrayMinus, DeselectAll, R::Redraw),
    row(keys::Alt('u'), DeselectFromCursor, R::Redraw),
    row(ch('$'), ShowUnselected, R::Redraw),
    row(mc::ShowUnselected, ShowUnselected, R::Redraw),
    row(ch('&'), ShowSelected, R::Redraw),
    row(mc::ShowSelected, ShowSelected, R::Redraw),
    // Copy, move, delete, rename, make directory, attributes.
    row(ch('a'), Attributes, R::ByCommand),
    row(keys::Alt('a'), AttributesSelected, R::ByCommand),
    pair(mc::Attribute, Attributes, AttributesSelected, R::ByCommand),
    row(ch('c'), Copy, R::ByCommand),
    row(keys::Alt('c'), CopySelected, R::ByCommand),
    pair(mc::Copy, Copy, CopySelected, R::ByCommand),
    row(mc::CopyWithSubdirs, CopyWithSubdirs, R::ByCommand),
    row(ch('d'), Delete, R::ByCommand),
    row(keys::Del, Delete, R::ByCommand),
    row(keys::Alt('d'), DeleteSelected, R::ByCommand),
    pair(mc::Delete, Delete, DeleteSelected, R::ByCommand),
    row(ch('m'), Move, R::ByCommand),
    row(keys::Alt('m'), MoveSelected, R::ByCommand),
    pair(mc::Move, Move, MoveSelected, R::ByCommand),
    row(ch('r'), Rename, R::ByCommand),
    row(keys::ShiftF(5), MakeDirectory, R::ByCommand),
    row(ch('0'), QuickFileMenu, R::ByCommand),  // runs the chosen entry
    // The directory list.
    row(keys::Alt('7'), StoreDirectory, R::None),
    row(mc::StoreDirectory, StoreDirectory, R::None),
    row(ch(','), RetrieveDirectory, R::ByCommand),
    row(mc::RetrieveDirectory, RetrieveDirectory, R::ByCommand),
    // Tree. The right menu's " ^Tree" opens the tree for the right panel.
    row(ch('t'), Tree, R::ByCommand),
    row(mc::Tree, Tree, R::ByCommand),
    row(mc::RightTree, RightTree, R::ByCommand),
    // Sizes, lines of code, recursive operations, compare, split and build, print.
    row(keys::F(2), DirectorySize, R::None, O::FileTools),
    row(keys::ShiftF(2), AllDirectorySizes, R::Redraw, O::FileTools),
    row(keys::ShiftF(4), LinesOfCode, R::None, O::FileTools),
    row(keys::ShiftF(10), AllLinesOfCode, R::Redraw, O::FileTools),
    row(mc::FileFind, FileFind, R::ByCommand, O::FileTools),
    row(mc::CompareFiles, CompareFiles, R::ByCommand, O::FileTools),
    row(mc::FileDifferences, FileDifferences, R::ByCommand, O::FileTools),
    row(mc::TextSearchRecursive, TextSearchRecursive, R::ByCommand, O::FileTools),
    row(mc::CommandRecursive, CommandRecursive, R::ByCommand, O::FileTools),
    row(keys::Alt('5'), CompareDirectories, R::Redraw, O::FileTools),
    row(mc::CompareDirs, CompareDirectories, R::Redraw, O::FileTools),
    row(keys::Alt('6'), CompareDirectoriesBinary, R::Redraw, O::FileTools),
    row(mc::CompareDirsBinary, CompareDirectoriesBinary, R::Redraw, O::FileTools),
    row(mc::SplitFile, SplitFile, R::ReRead, O::FileTools),
    row(mc::BuildFile, BuildFile, R::ReRead, O::FileTools),
    row(ch('p'), Print, R::None),
    row(keys::Alt('p'), PrintSelected, R::None),
    pair(mc::Print, Print, PrintSelected, R::None),
    // The internal editor and viewer.
    row(ch('f'), InternalEditor, R::ByCommand),
    row(keys::Alt('f'), InternalEditorSelected, R::ByCommand),
    row(ch('z'), View, R::Screen),
    row(keys::Alt('z'), ViewSelected, R::Screen),
    row(ch('h'), Hexview, R::Screen),
    row(ch('*'), Autoview, R::Redraw),
    row(mc::Autoview, Autoview, R::Redraw),
    row(ch('i'), TextSearch, R::Screen),  // the viewer may have shown a match
    row(keys::Alt('i'), TextSearchSelected, R::Screen),
    pair(mc::TextSearch, TextSearch, TextSearchSelected, R::Screen),
    // Archives.
    row(keys::Alt('o'), OpenArchive, R::ReRead, O::Archives),
    row(mc::OpenArchive, OpenArchive, R::ReRead, O::Archives),
    pair(keys::AltF(5), Compress, CompressSelected, R::None, O::Archives),
    pair(mc::CompressFiles, Compress, CompressSelected, R::None, O::Archives),
    row(keys::AltF(6), Decompress, R::BothPanels, O::Archives),
    row(mc::DecompressFiles, Decompress, R::BothPanels, O::Archives),
    // Settings, user menus and help.
    row(mc::VideoMode, ScreenMode, R::Leave, O::Settings),
    row(keys::AltF(7), UserPulldown, R::None, O::UserMenus),
    row(keys::F(1), Help, R::None, O::Help),
    row(mc::About, About, R::None, O::Help),
    // Running programs.
    row(ch('e'), ExternalEditor, R::AfterCommand),
    row(keys::Alt('e'), ExternalEditorSelected, R::AfterCommand),
    pair(mc::Edit, ExternalEditor, ExternalEditorSelected, R::AfterCommand),
    row(ch('v'), ExternalViewer, R::AfterCommand),
    row(keys::Alt('v'), ExternalViewerSelected, R::AfterCommand),
    row(ch('w'), WordProcessor, R::AfterCommand),
    row(mc::WordProcessor, WordProcessor, R::AfterCommand),
    row(keys::Alt('w'), WordProcessorSelected, R::AfterCommand),
    row(ch('x'), ExecuteFile, R::AfterCommand),
    row(keys::Alt('x'), ExecuteForSelected, R::AfterCommand),
    pair(mc::Execute, ExecuteFile, ExecuteForSelected, R::AfterCommand),
    row(ch('o'), OfferCommand, R::AfterCommand),
    row(keys::AltF(8), CommandFromHistory, R::AfterCommand),
    row(mc::Shell, Shell, R::ReRead),
    row(ch('q'), QuickStart, R::AfterCommand),
    // The second blank entry of the COMMANDER " ^Special " pulldown is a spare slot
    // with no command; it is listed so that it is not mistaken for a forgotten one.
    row(mc::Blank2, Nothing, R::None),
};

// VORMIX and ARBOR: the quick directories on CTRL_F1..CTRL_F10 and the screen mode on
// ALT_F9; VORMIX alone changes drives with Ctrl and a letter.
constexpr Command kQuickDirectories =
    run(keys::CtrlF(1), keys::CtrlF(10), QuickDirectory, R::ByCommand);
constexpr Command kScreenModeKey = row(keys::AltF(9), ScreenMode, R::Leave, O::Settings);

constexpr Command kVormixOnly[] = {
    run(keys::Ctrl('a'), keys::Ctrl('z'), DriveByLetter, R::None),
    kQuickDirectories,
    kScreenModeKey,
};

constexpr Command kArborOnly[] = {kQuickDirectories, kScreenModeKey};

// COMMANDER: the codes its key translation produces where no shared key fits.
constexpr Command kCommanderOnly[] = {
    row(cc::HistoryPrevious, HistoryPrevious, R::None),
    row(cc::HistoryNext, HistoryNext, R::None),
    row(cc::ExecuteCommandLine, ExecuteCommandLine, R::AfterCommand),
    row(cc::AppendFileName, AppendFileName, R::None),
    row(cc::ToggleUserScreen, ToggleUserScreen, R::Screen),
    row(cc::ToggleTwoLists, ToggleTwoLists, R::Screen),
    // The first blank " ^Special " entry; it does nothing in an archive panel or over
    // the user screen, where the panels are not shown at their height.
    row(mc::Blank1, ToggleHalfHeight, R::Leave),
    row(cc::RenameOrMove, RenameOrMoveMenu, R::ByCommand),
    run(cc::QuickSearchA, cc::QuickSearchZ, QuickSearch, R::ByCommand),
};

std::span<const Command> layout_only(KeyLayout layout) {
    switch (layout) {
        case KeyLayout::Vormix:
            return kVormixOnly;
        case KeyLayout::Commander:
            return kCommanderOnly;
        case KeyLayout::Arbor:
            return kArborOnly;
    }
    return {};
}

const Command* find_in(std::span<const Command> table, KeyCode key) {
    const auto it =
        std::find_if(table.begin(), table.end(), [key](const Command& c) { return c.covers(key); });
    return it == table.end() ? nullptr : &*it;
}

// The " Se^tup" entries run settings dialogs by number rather than returning a code.
struct PendingSetup {
    int action;
    Owner owner;
};
constexpr PendingSetup kPendingSetup[] = {
    {settings_action::Programs, O::Settings},
    {settings_action::Colors, O::Settings},
    {settings_action::Sort, O::Settings},
    {settings_action::DarkScreen, O::Settings},
    {settings_action::FunctionKeys, O::Settings},
    {settings_action::DisplayMode, O::Settings},
    {settings_action::ClockDisplay, O::Settings},
    {settings_action::Windows, O::Settings},
    {settings_action::FileDisplay, O::Settings},
    {settings_action::Printer, O::Settings},
    {settings_action::Confirmations, O::Settings},
    {settings_action::TabExpansion, O::Settings},
    {settings_action::SaveSetup, O::Settings},
};

constexpr std::array<std::string_view, kOwnerCount> kOwnerNames = {"copy and move",
                                                                   "directory history",
                                                                   "tree",
                                                                   "file tools",
                                                                   "editor",
                                                                   "viewer",
                                                                   "archives",
                                                                   "settings",
                                                                   "user menus",
                                                                   "help",
                                                                   "command execution",
                                                                   "quick start"};

}  // namespace

std::string_view owner_name(Owner owner) {
    return kOwnerNames[static_cast<std::size_t>(owner)];
}

char quick_search_letter(KeyCode code) {
    if (code.value() < cc::QuickSearchA.value() || code.value() > cc::QuickSearchZ.value())
        return 0;
    return static_cast<char>(code.value() & 0xFF);
}

std::vector<Command> layout_commands(KeyLayout layout) {
    std::vector<Command> all(std::begin(kCommon), std::end(kCommon));
    const auto own = layout_only(layout);
    all.insert(all.end(), own.begin(), own.end());
    return all;
}

const Command* lookup(KeyLayout layout, KeyCode key) {
    // An upper-case letter does what its lower-case key does.
    if (key.value() >= 'A' && key.value() <= 'Z') key = KeyCode(key.value() | 0x20);
    if (const Command* c = find_in(layout_only(layout), key)) return c;
    return find_in(kCommon, key);
}

std::vector<PendingGroup> pending_commands() {
    std::vector<PendingGroup> groups;
    for (int o = 0; o < kOwnerCount; ++o) {
        PendingGroup g{static_cast<Owner>(o), {}, {}};
        for (KeyLayout layout : {KeyLayout::Vormix, KeyLayout::Commander, KeyLayout::Arbor}) {
            for (const Command& c : layout_commands(layout)) {
                if (c.pending != g.owner) continue;
                const std::uint32_t last = c.last.none() ? c.key.value() : c.last.value();
                for (std::uint32_t v = c.key.value(); v <= last; ++v)
                    if (std::find(g.codes.begin(), g.codes.end(), KeyCode(v)) == g.codes.end())
                        g.codes.push_back(KeyCode(v));
            }
        }
        for (const PendingSetup& s : kPendingSetup)
            if (s.owner == g.owner) g.setup_actions.push_back(s.action);
        if (!g.codes.empty() || !g.setup_actions.empty()) groups.push_back(std::move(g));
    }
    return groups;
}

std::optional<Owner> setup_action_pending(int settings_action) {
    for (const PendingSetup& s : kPendingSetup)
        if (s.action == settings_action) return s.owner;
    return std::nullopt;
}

}  // namespace vx
