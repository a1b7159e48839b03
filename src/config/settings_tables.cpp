// The command-window key table and the preference labels, kept as plain arrays so the
// settings form, the command window and the key bar all read one source.
#include "config/settings_tables.h"

namespace vx {

namespace {

using S = WindowKeyState;
// Makes a KeyCode from a character's code, so case matters: ch('L') and ch('l') are different
// identifiers.
constexpr KeyCode ch(char c) {
    return KeyCode(static_cast<std::uint32_t>(c));
}

// The identifier is the left-button key of the key-bar zone that carries the label.
constexpr CommandWindowKey kWindowKeys[kCommandWindowKeys] = {
    {"*", S::On, ch('*')},
    {"Space", S::On, keys::Space},
    {"Mas^k", S::On, ch('k')},
    {"#", S::On, ch('#')},
    {"CTR^L", S::On, ch('L')},
    {"^Att", S::On, ch('A')},
    {"^Fed", S::On, ch('F')},
    {"^Go", S::On, ch('G')},
    {"f^Ind", S::On, ch('I')},
    {"^Move", S::On, ch('M')},
    {"^Inv", S::On, ch('N')},
    {"c^Om", S::On, ch('o')},
    {"^Qck", S::On, ch('q')},
    {"^Ren", S::On, ch('r')},
    {"^Sel", S::On, ch('s')},
    {"^Tree", S::On, ch('t')},
    {"^Unsel", S::On, ch('u')},
    {"^View", S::AlwaysOn, ch('v')},
    {"^Word", S::On, ch('w')},
    {"e^xe", S::AlwaysOn, ch('x')},
    {"SH_F3", S::On, keys::ShiftF(3)},
    {".", S::Off, ch('.')},
    {"F1=HELP", S::AlwaysOn, keys::F(1)},
    {"ESC=End", S::AlwaysOn, keys::Esc},
    {"^Print", S::AlwaysOn, ch('p')},
    {"INSERT", S::AlwaysOn, keys::Ins},
    {"^Cop", S::AlwaysOn, ch('C')},
    {"^Del", S::AlwaysOn, ch('D')},
    {"^Ed", S::AlwaysOn, ch('E')},
    // The remaining 21 entries are unused: no label, off, no key.
};

// Rows are in form order, not Pref order; for example, ConfirmOverwrite (index 5) is the fourth
// row. The last three have help topic 0 and no field.
constexpr PreferenceLabel kPreferences[] = {
    {" Confirmation before deleting files/directories", Pref::ConfirmDelete, 620, true},
    {" Confirmation before ending the program", Pref::ConfirmExit, 621, true},
    {" Confirmation before creating a directory", Pref::ConfirmMakeDirectory, 622, true},
    {" Confirmation before overwriting existing files", Pref::ConfirmOverwrite, 625, true},
    {" Refresh tree automatic without question", Pref::RefreshTreeSilently, 626, true},
    {" Show readonly message on editorstart", Pref::ReadOnlyMessageInEditor, 624, true},
    {" Confirmation before deleting multiple files", Pref::ConfirmDeleteMultiple, 631, true},
    {" Confirmation before deleting subdirectories", Pref::ConfirmDeleteSubdirectories, 628, true},
    {" Refresh filelist after command", Pref::RefreshAfterCommand, 632, true},
    {" Wait after command execution on a key", Pref::WaitAfterCommand, 623, true},
    {" Create backup files in editor (*.bak)", Pref::EditorBackups, 627, true},
    {" Delete also readonly files", Pref::DeleteReadOnly, 635, true},
    {" Overwrite readonly files", Pref::OverwriteReadOnly, 637, true},
    {" Return to previous directories on startup", Pref::ReturnToPreviousDirectories, 636, true},
    {" Copy file attributes with files ", Pref::CopyAttributes, 638, true},
    {" Show also hidden files", Pref::ShowHidden, 639, true},
    {" Ignore file size during file compare ", Pref::IgnoreSizeInCompare, 640, true},
    {" Change Tabs ", Pref::ChangeTabs, 641, true},
    {" Copy extended attributes with files", Pref::CopyExtendedAttributes, 0, false},
    {" Convert filename while copying HPFS<->FAT", Pref::ConvertNamesHpfsFat, 0, false},
    {" Show the pulldown in first line", Pref::PulldownInFirstLine, 0, false},
};

}  // namespace

// The span covers all 50 slots. Slots past the 29 listed are value-initialised, so each has an
// empty label and state Off (0).
std::span<const CommandWindowKey> commandWindowKeyTable() {
    return kWindowKeys;
}

// A none key is refused before the search, so it cannot match any slot. The search is linear and
// the first match wins. The 29 labelled identifiers are all different, so for example ch('v')
// gives 17.
std::optional<int> commandWindowKeyIndex(KeyCode id) {
    if (id.none()) return std::nullopt;
    for (int i = 0; i < kCommandWindowKeys; ++i)
        if (kWindowKeys[i].id == id) return i;
    return std::nullopt;
}

// All 21 rows, the 18 with inForm first.
std::span<const PreferenceLabel> preferenceLabels() {
    return kPreferences;
}

}  // namespace vx
