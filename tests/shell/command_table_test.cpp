// The command tables and the COMMANDER translation: which commands still wait for their
// component, that every menu code runs something, and what each layout's keys become.
#include "shell/command_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "shell/command_registry.h"
#include "shell/layout_translation.h"
#include "ui/menu_bar.h"
#include "ui/menu_tables.h"

namespace vx {
namespace {

namespace mc = menu_code;
namespace cc = command_code;
using CL = std::vector<KeyCode>;

// Wraps a plain character as a KeyCode carrying its code, for the single-character commands and
// the translation results below.
constexpr KeyCode ch(char c) {
    return KeyCode(static_cast<std::uint32_t>(c));
}
// The three layouts that every table-wide check walks; the translation tests name COMMANDER
// directly.
constexpr KeyLayout kLayouts[] = {KeyLayout::Vormix, KeyLayout::Commander, KeyLayout::Arbor};

// Collapses a code list into a set of raw values, so two lists compare equal whatever their order
// and however often a code is repeated.
std::set<std::uint32_t> values(const CL& codes) {
    std::set<std::uint32_t> s;
    for (KeyCode k : codes) s.insert(k.value());
    return s;
}

// Renders a value set as space-separated key names, so a mismatch prints readable names instead of
// numbers; the set keeps them in value order.
std::string names(const std::set<std::uint32_t>& s) {
    std::string out;
    for (std::uint32_t v : s) out += KeyCode(v).name() + " ";
    return out;
}

// Each owner must have exactly one PendingGroup. The equal sizes mean no owner outside these five
// has one, and each group must hold exactly the listed codes.
TEST(CommandTable, PendingCodesByOwner) {
    const std::map<Owner, CL> expected = {
        {Owner::FileTools,
         {keys::F(2), keys::ShiftF(2), keys::ShiftF(4), keys::ShiftF(10), mc::FileFind,
          mc::TextSearchRecursive, mc::CommandRecursive, mc::CompareFiles, mc::FileDifferences,
          keys::Alt('5'), keys::Alt('6'), mc::CompareDirs, mc::CompareDirsBinary, mc::SplitFile,
          mc::BuildFile}},
        {Owner::Archives,
         {keys::Alt('o'), mc::OpenArchive, keys::AltF(5), mc::CompressFiles, keys::AltF(6),
          mc::DecompressFiles}},
        {Owner::Settings, {ch('#'), keys::AltF(9), mc::VideoMode}},
        {Owner::UserMenus, {keys::AltF(7), ch('/')}},
        {Owner::Help, {keys::F(1), mc::About}},
    };
    std::map<Owner, CL> actual;
    for (const PendingGroup& g : pending_commands()) {
        // A second group for the same owner would silently overwrite the first one in the map, so
        // it is reported here.
        EXPECT_FALSE(actual.contains(g.owner)) << owner_name(g.owner);
        actual[g.owner] = g.codes;
    }
    EXPECT_EQ(actual.size(), expected.size());
    // Compared as name strings built from sets, so order inside a group does not matter but a
    // missing or extra code does.
    for (const auto& [owner, codes] : expected)
        EXPECT_EQ(names(values(actual[owner])), names(values(codes))) << owner_name(owner);
}

// Every " Se^tup" entry of both bars but " ^Directories" waits for the settings dialogs,
// and nothing else carries a setup action.
// " Not available yet " is decided by the registry alone: a command has a handler exactly
// when the table does not name an owner still to come, and the pair of a "this entry or
// the selected ones" code is handled alike.
TEST(CommandTable, EveryCommandHasAHandlerUnlessItsOwnerIsToCome) {
    const CommandRegistry& registry = command_registry();
    for (KeyLayout layout : kLayouts) {
        for (const Command& c : layout_commands(layout)) {
            // Whether a command is handled comes from the registry alone. The table's pending
            // field must be its exact opposite, so no command is both pending and handled, or
            // neither.
            const bool handled = registry.find(c.id) != nullptr;
            EXPECT_EQ(handled, !c.pending.has_value()) << c.key.name() << " in layout " << static_cast<int>(layout);
            // For a code that has both a "this entry" and a "selected entries" command, both ids
            // must be handled, or neither.
            if (c.selected) {
                EXPECT_EQ(registry.find(*c.selected) != nullptr, handled) << c.key.name();
            }
        }
    }
}

// Collects the setup action numbers of every action entry on both menu bars, layouts 0 and 1. It
// removes the five already built and requires the rest to equal the pending setup actions.
TEST(CommandTable, PendingSetupEntries) {
    std::set<int> in_menus;
    for (int layout : {0, 1})
        for (const Pulldown* p : mainMenuBar(layout).pulldowns)
            for (const MenuItem& m : p->items)
                if (m.action) in_menus.insert(m.actionData);
    // Built already: the quick directories, the key layout choice and the entries that
    // open Vormix's own files in the editor.
    EXPECT_EQ(in_menus.erase(settings_action::Directories), 1u);
    EXPECT_EQ(in_menus.erase(settings_action::Emulation), 1u);
    EXPECT_EQ(in_menus.erase(settings_action::Preferences), 1u);
    EXPECT_EQ(in_menus.erase(settings_action::DefineUserPulldown), 1u);
    EXPECT_EQ(in_menus.erase(settings_action::Archiver), 1u);
    // Every pending setup action must belong to Settings, whichever group lists it.
    std::set<int> pending;
    for (const PendingGroup& g : pending_commands()) {
        for (int a : g.setup_actions) {
            EXPECT_EQ(g.owner, Owner::Settings) << a;
            pending.insert(a);
        }
    }
    // The sets must be equal both ways: each unbuilt menu action is listed as pending, and each
    // pending action has a menu entry.
    EXPECT_EQ(pending, in_menus);
    // setup_action_pending names the owner for a pending action, and gives nullopt for a built
    // action or an unknown number such as -1.
    EXPECT_EQ(setup_action_pending(settings_action::Colors), Owner::Settings);
    EXPECT_EQ(setup_action_pending(settings_action::Directories), std::nullopt);
    EXPECT_EQ(setup_action_pending(-1), std::nullopt);
}

// COMMANDER keys reach the pending command of the owner the user expects.
TEST(CommandTable, TranslatedKeysReachTheirOwner) {
    // Each context starts from the default and changes one field, for example 3 selected entries,
    // or the cursor on a file named like an archive or like plain text.
    TranslationContext none, selected, text, dir, file, archive, user_screen, user_keys;
    selected.selected = 3;
    text.command_line_text = true;
    dir.cursor = CursorEntry::Directory;
    file.cursor = CursorEntry::File;
    file.cursor_name = "notes.txt";
    archive.cursor = CursorEntry::File;
    archive.cursor_name = "BACKUP.ZIP";
    user_screen.user_screen = true;
    user_keys.user_keys_active = true;
    struct Case {
        KeyCode key;
        const TranslationContext& ctx;
        std::optional<Owner> owner;  // none: the command runs already
    };
    // Each key is translated for COMMANDER, then looked up in the COMMANDER table. Enter on
    // "BACKUP.ZIP" becomes the open-archive code, pending on Archives, while Enter on "notes.txt"
    // reaches a working command. F2 becomes ALT_F7, pending on UserMenus, and ALT_F7 becomes the
    // recursive text search, pending on FileTools.
    const Case cases[] = {
        {keys::F(5), none, std::nullopt},       {keys::F(5), selected, std::nullopt},
        {keys::F(6), none, std::nullopt},       {keys::F(7), none, std::nullopt},
        {keys::F(8), none, std::nullopt},       {keys::F(8), selected, std::nullopt},
        {keys::Del, selected, std::nullopt},    {keys::Ctrl('e'), none, std::nullopt},
        {keys::Ctrl('x'), none, std::nullopt},     {keys::Up, user_screen, std::nullopt},
        {keys::Down, user_screen, std::nullopt}, {keys::AltF(10), none, std::nullopt},
        {keys::Enter, text, std::nullopt},          {keys::CtrlJ, none, std::nullopt},
        {keys::Enter, archive, Owner::Archives},   {keys::Enter, file, std::nullopt},
        {keys::F(2), none, Owner::UserMenus},      {keys::F(3), none, std::nullopt},
        {keys::F(4), none, std::nullopt},         {keys::AltF(7), none, Owner::FileTools},
        {keys::CtrlF(9), none, std::nullopt},      {keys::AltF(3), none, std::nullopt},
        {keys::AltF(4), none, std::nullopt},        {keys::F(5), user_keys, std::nullopt},
        {keys::F(10), user_keys, std::nullopt},     {keys::Ctrl('q'), none, std::nullopt},
    };
    for (const Case& c : cases) {
        const KeyCode code = translate(KeyLayout::Commander, c.key, c.ctx);
        const Command* cmd = lookup(KeyLayout::Commander, code);
        // ASSERT ends the test here, because the next line reads through cmd.
        ASSERT_NE(cmd, nullptr) << c.key.name() << " -> " << code.name();
        EXPECT_EQ(cmd->pending, c.owner) << c.key.name() << " -> " << code.name();
    }
}

// Every entry of each layout's menu bar that is neither a separator nor an action must find a
// command in that layout, and so must each quick file menu entry. Codes whose command is Nothing
// are gathered across all layouts.
TEST(CommandTable, EveryMenuCodeHasACommand) {
    std::set<std::uint32_t> nothing;
    for (KeyLayout layout : kLayouts) {
        for (const Pulldown* p : mainMenuBar(static_cast<int>(layout)).pulldowns) {
            for (const MenuItem& m : p->items) {
                // Separators carry no command, and action entries carry a setup action number
                // checked by PendingSetupEntries instead.
                if (m.separator || m.action) continue;
                const Command* cmd = lookup(layout, m.command);
                ASSERT_NE(cmd, nullptr) << m.text << " " << m.command.name();
                if (cmd->id == CommandId::Nothing) nothing.insert(m.command.value());
            }
        }
        for (const MenuItem& m : quickFileMenu().items)
            EXPECT_NE(lookup(layout, m.command), nullptr) << m.text;
    }
    // Only the second blank COMMANDER entry is known to do nothing.
    EXPECT_EQ(nothing, std::set<std::uint32_t>{mc::Blank2.value()});
}

// Each command covers the raw values from key to last, or only key when last is none. A range may
// not run backwards, and no value may be covered twice within one layout, even by two different
// commands.
TEST(CommandTable, NoKeyTwiceInALayout) {
    for (KeyLayout layout : kLayouts) {
        std::set<std::uint32_t> seen;
        for (const Command& c : layout_commands(layout)) {
            const std::uint32_t last = c.last.none() ? c.key.value() : c.last.value();
            EXPECT_LE(c.key.value(), last);
            for (std::uint32_t v = c.key.value(); v <= last; ++v) {
                EXPECT_TRUE(seen.insert(v).second)
                    << KeyCode(v).name() << " twice in layout " << static_cast<int>(layout);
                // Upper-case letters share the lower-case rows through lookup.
                EXPECT_FALSE(v >= 'A' && v <= 'Z') << KeyCode(v).name();
            }
        }
    }
}

// A case with no id expects no command in that layout. Otherwise both the id and the index
// Command::index reports for the key must match, with 0 as the default. Examples: CTRL_C gives
// index 2 of DriveByLetter in VORMIX, and CTRL_F10 gives index 9 of QuickDirectory in ARBOR.
TEST(CommandTable, Lookup) {
    struct Case {
        KeyLayout layout;
        KeyCode key;
        std::optional<CommandId> id;
        int index = 0;
    };
    const Case cases[] = {
        {KeyLayout::Vormix, keys::Ctrl('c'), CommandId::DriveByLetter, 2},
        {KeyLayout::Commander, keys::Ctrl('c'), std::nullopt},
        {KeyLayout::Arbor, keys::Ctrl('c'), std::nullopt},
        {KeyLayout::Vormix, keys::CtrlF(3), CommandId::QuickDirectory, 2},
        {KeyLayout::Arbor, keys::CtrlF(10), CommandId::QuickDirectory, 9},
        {KeyLayout::Commander, keys::CtrlF(3), std::nullopt},
        {KeyLayout::Arbor, keys::AltF(9), CommandId::ScreenMode},
        {KeyLayout::Commander, keys::AltF(9), std::nullopt},
        {KeyLayout::Vormix, ch('C'), CommandId::Copy},
        {KeyLayout::Arbor, ch('Z'), CommandId::View},
        {KeyLayout::Vormix, keys::F(7), CommandId::UserKey, 2},
        {KeyLayout::Commander, cc::quick_search('k'), CommandId::QuickSearch, 10},
        {KeyLayout::Vormix, cc::quick_search('k'), std::nullopt},
        {KeyLayout::Commander, cc::ToggleTwoLists, CommandId::ToggleTwoLists},
        {KeyLayout::Vormix, cc::ToggleTwoLists, std::nullopt},
        {KeyLayout::Commander, keys::Ins, CommandId::NextUserKeySet},
        {KeyLayout::Vormix, mc::RightSortDate, CommandId::SortRight},
        {KeyLayout::Vormix, keys::CtrlGrayStar, std::nullopt},
        {KeyLayout::Vormix, kOpenMenuBar, std::nullopt},
        {KeyLayout::Commander, mc::Blank1, CommandId::ToggleHalfHeight},
        {KeyLayout::Vormix, mc::Blank1, std::nullopt},
    };
    for (const Case& c : cases) {
        const Command* cmd = lookup(c.layout, c.key);
        const std::string what =
            c.key.name() + " in layout " + std::to_string(static_cast<int>(c.layout));
        if (!c.id) {
            EXPECT_EQ(cmd, nullptr) << what;
            continue;
        }
        ASSERT_NE(cmd, nullptr) << what;
        EXPECT_EQ(cmd->id, *c.id) << what;
        EXPECT_EQ(cmd->index(c.key), c.index) << what;
    }
    // Quick-search codes ignore letter case: 'k' and 'K' give one code, and the letter read back
    // from it is upper-case. A plain character is not a quick-search code, so reading a letter
    // from it gives 0.
    EXPECT_EQ(cc::quick_search('k'), cc::quick_search('K'));
    EXPECT_EQ(quick_search_letter(cc::quick_search('k')), 'K');
    EXPECT_EQ(quick_search_letter(ch('k')), 0);
}

// Codes that stand for this entry or all selected entries carry both commands.
TEST(CommandTable, ThisOrSelectedCodes) {
    struct Case {
        KeyCode code;
        CommandId here, selected;
    };
    const Case cases[] = {
        {mc::Attribute, CommandId::Attributes, CommandId::AttributesSelected},
        {mc::Edit, CommandId::ExternalEditor, CommandId::ExternalEditorSelected},
        {mc::Copy, CommandId::Copy, CommandId::CopySelected},
        {mc::Delete, CommandId::Delete, CommandId::DeleteSelected},
        {mc::Move, CommandId::Move, CommandId::MoveSelected},
        {mc::TextSearch, CommandId::TextSearch, CommandId::TextSearchSelected},
        {mc::Print, CommandId::Print, CommandId::PrintSelected},
        {mc::CompressFiles, CommandId::Compress, CommandId::CompressSelected},
        {keys::AltF(5), CommandId::Compress, CommandId::CompressSelected},
        {mc::Execute, CommandId::ExecuteFile, CommandId::ExecuteForSelected},
    };
    // Counting every VORMIX command that has a selected variant, and matching that to the number
    // of cases, makes this list complete: a new pair without a case fails.
    std::size_t pairs = 0;
    for (const Command& c : layout_commands(KeyLayout::Vormix)) pairs += c.selected ? 1 : 0;
    EXPECT_EQ(pairs, std::size(cases));
    for (const Case& c : cases) {
        const Command* cmd = lookup(KeyLayout::Vormix, c.code);
        ASSERT_NE(cmd, nullptr) << c.code.name();
        EXPECT_EQ(cmd->id, c.here) << c.code.name();
        EXPECT_EQ(cmd->selected, c.selected) << c.code.name();
    }
}

// One translation check: the key pressed, the context it is pressed in, and the code expected.
// check compares them by name, so a failure prints readable keys.
struct TranslationCase {
    KeyCode key;
    TranslationContext ctx;
    KeyCode expected;
};

void check(KeyLayout layout, const std::vector<TranslationCase>& cases) {
    for (const TranslationCase& c : cases)
        EXPECT_EQ(translate(layout, c.key, c.ctx).name(), c.expected.name()) << c.key.name();
}

// Two entries selected, which under COMMANDER turns F5, F8 and Del into their ALT forms instead of
// the single-entry letters.
TranslationContext with_selected() {
    TranslationContext t;
    t.selected = 2;
    return t;
}
// A user function-key set is active, so COMMANDER passes F5 to F10 through unchanged while keys
// such as F3 are still translated.
TranslationContext with_user_keys() {
    TranslationContext t;
    t.user_keys_active = true;
    return t;
}
// The cursor on an entry of the given kind; the default name "x" has no archive extension, so
// Enter on it is not turned into the open-archive code.
TranslationContext on(CursorEntry e, std::string_view name = "x") {
    TranslationContext t;
    t.cursor = e;
    t.cursor_name = name;
    return t;
}

TEST(Translation, FunctionKeys) {
    // F9 opens the menu bar and F10 becomes Esc. CTRL_F3 to CTRL_F7 become the menu's sort codes,
    // and CTRL_F10 becomes Ins, which the Lookup cases map to the next user-key set.
    check(KeyLayout::Commander, {
                                    {keys::F(1), {}, keys::F(1)},
                                    {keys::F(2), {}, keys::AltF(7)},
                                    {keys::F(3), {}, ch('z')},
                                    {keys::F(4), {}, ch('f')},
                                    {keys::F(5), {}, ch('c')},
                                    {keys::F(5), with_selected(), keys::Alt('c')},
                                    {keys::F(6), {}, cc::RenameOrMove},
                                    {keys::F(7), {}, keys::ShiftF(5)},
                                    {keys::F(8), {}, ch('d')},
                                    {keys::F(8), with_selected(), keys::Alt('d')},
                                    {keys::F(9), {}, kOpenMenuBar},
                                    {keys::F(10), {}, keys::Esc},
                                    {keys::Esc, {}, keys::Esc},
                                    // A user function-key set takes F5..F10 over, and only those.
                                    {keys::F(5), with_user_keys(), keys::F(5)},
                                    {keys::F(8), with_user_keys(), keys::F(8)},
                                    {keys::F(10), with_user_keys(), keys::F(10)},
                                    {keys::F(3), with_user_keys(), ch('z')},
                                    {keys::AltF(1), {}, keys::AltF(1)},
                                    {keys::AltF(2), {}, keys::AltF(2)},
                                    {keys::AltF(3), {}, ch('v')},
                                    {keys::AltF(4), {}, ch('e')},
                                    {keys::AltF(7), {}, mc::TextSearchRecursive},
                                    {keys::AltF(9), {}, ch('.')},
                                    {keys::AltF(10), {}, ch('t')},
                                    {keys::CtrlF(1), {}, cc::ToggleTwoLists},
                                    {keys::CtrlF(2), {}, ch('*')},
                                    {keys::CtrlF(3), {}, mc::SortName},
                                    {keys::CtrlF(4), {}, mc::SortExtension},
                                    {keys::CtrlF(5), {}, mc::SortDate},
                                    {keys::CtrlF(6), {}, mc::SortSize},
                                    {keys::CtrlF(7), {}, mc::Unsorted},
                                    {keys::CtrlF(8), {}, keys::ShiftF(3)},
                                    {keys::CtrlF(9), {}, mc::Print},
                                    {keys::CtrlF(10), {}, keys::Ins},
                                });
}

TEST(Translation, OtherKeys) {
    TranslationContext text, user_screen, ctrl;
    text.command_line_text = true;
    user_screen.user_screen = true;
    ctrl.ctrl_held = true;
    // These two keys have no named constant, so they are built from their names; the dereference
    // needs from_name to recognise them.
    const KeyCode ctrl_pgup = *KeyCode::from_name("CTRL_PgUp");
    const KeyCode ctrl_pgdn = *KeyCode::from_name("CTRL_PgDn");
    // Enter on a file becomes the open-archive code only for the extensions zip, lzh or arj,
    // whatever their case. Bare "zip" and "a.zip.txt" become 'q' instead. A backslash counts as
    // CTRL_BS only while Ctrl is held, and Ins acts differently on a directory and on a file.
    check(KeyLayout::Commander,
          {
              {keys::Enter, text, cc::ExecuteCommandLine},
              {keys::Enter, on(CursorEntry::Directory, ".."), keys::Enter},
              {keys::Enter, on(CursorEntry::File, "a.zip"), mc::OpenArchive},
              {keys::Enter, on(CursorEntry::File, "OLD.LZH"), mc::OpenArchive},
              {keys::Enter, on(CursorEntry::File, "b.Arj"), mc::OpenArchive},
              {keys::Enter, on(CursorEntry::File, "zip"), ch('q')},
              {keys::Enter, on(CursorEntry::File, "a.zip.txt"), ch('q')},
              {keys::Enter, {}, keys::Enter},
              {keys::Del, {}, ch('d')},
              {keys::Del, with_selected(), keys::Alt('d')},
              {ch('\\'), ctrl, keys::CtrlBs},
              {ch('\\'), {}, ch('\\')},
              {keys::CtrlBackslash, {}, keys::CtrlBs},
              {keys::Up, {}, keys::Up},
              {keys::Up, user_screen, cc::HistoryPrevious},
              {keys::Down, user_screen, cc::HistoryNext},
              {keys::Ctrl('e'), {}, cc::HistoryPrevious},
              {keys::Ctrl('x'), {}, cc::HistoryNext},
              {keys::Ins, on(CursorEntry::Directory), ch('!')},
              {keys::Ins, on(CursorEntry::File), keys::Enter},
              {keys::CtrlJ, {}, cc::AppendFileName},
              {keys::Ctrl('l'), {}, keys::Alt('q')},
              {keys::Ctrl('o'), {}, cc::ToggleUserScreen},
              {keys::Ctrl('q'), {}, ch('*')},
              {keys::Ctrl('r'), {}, keys::F(3)},
              {keys::Ctrl('v'), {}, mc::SwapWindows},
              {ctrl_pgup, {}, keys::Backspace},
              {ctrl_pgdn, on(CursorEntry::Directory), keys::Enter},
              {ctrl_pgdn, on(CursorEntry::File), ctrl_pgdn},
              {keys::GrayStar, {}, ch('-')},
              {keys::GrayPlus, {}, ch('s')},
              {keys::GrayMinus, {}, ch('u')},
              // Alt-letters search; Alt-digits and plain letters pass.
              {keys::Alt('k'), {}, cc::quick_search('K')},
              {keys::Alt('c'), {}, cc::quick_search('C')},
              {keys::Alt('5'), {}, keys::Alt('5')},
              {ch('c'), {}, ch('c')},
          });
}

// VORMIX and ARBOR translate nothing, not even keys that COMMANDER rewrites, such as F5, F9, Enter
// on an archive and Alt-letters.
TEST(Translation, OtherLayoutsPassEveryKey) {
    for (KeyLayout layout : {KeyLayout::Vormix, KeyLayout::Arbor})
        check(layout, {
                          {keys::F(5), {}, keys::F(5)},
                          {keys::F(9), {}, keys::F(9)},
                          {keys::Enter, on(CursorEntry::File, "a.zip"), keys::Enter},
                          {keys::Alt('k'), {}, keys::Alt('k')},
                          {keys::Ctrl('e'), {}, keys::Ctrl('e')},
                      });
}

}  // namespace
}  // namespace vx
