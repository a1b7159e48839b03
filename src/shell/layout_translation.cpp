// The COMMANDER translation as one table of rows: a key, the rule that picks its result
// from the loop's state, and the results. Keys without a row pass unchanged, except
// Alt-letters, which start a quick search. Menu choices are never translated: the
// entries already carry the codes of the shared table.
#include "shell/layout_translation.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "config/setup_file.h"
#include "shell/command_table.h"
#include "ui/line_editor.h"
#include "ui/menu_bar.h"
#include "ui/menu_tables.h"

namespace vx {
namespace {

namespace mc = menu_code;
namespace cc = command_code;

enum class Rule {
    To,              // always `a`
    ThisOrSelected,  // `a` with no selected entries, else `b`
    ByEntry,         // `a` on a directory, `b` on a file; unchanged otherwise or if `b` is none
    WithCtrl,        // `a` while Ctrl is held, else unchanged
    WithUserScreen,  // `a` while the user screen is shown, else unchanged
    Enter,           // command line, directory, archive or other file
};

struct Row {
    KeyCode key;
    Rule rule;
    KeyCode a;
    KeyCode b;
    // F5..F10 belong to the user function-key set while one is active.
    bool yields_to_user_keys = false;
};

constexpr KeyCode ch(char c) {
    return KeyCode(static_cast<std::uint32_t>(c));
}
constexpr KeyCode ctrl_scan(KeyCode plain) {
    return KeyCode(keys::kCtrl | (plain.value() & 0xFF));
}

constexpr Row fkey(int n, Rule rule, KeyCode a, KeyCode b = {}) {
    return Row{keys::F(n), rule, a, b, true};
}

constexpr Row kRows[] = {
    {keys::Enter, Rule::Enter, {}, {}},
    fkey(5, Rule::ThisOrSelected, ch('c'), keys::Alt('c')),
    fkey(6, Rule::To, cc::RenameOrMove),
    fkey(7, Rule::To, keys::ShiftF(5)),
    fkey(8, Rule::ThisOrSelected, ch('d'), keys::Alt('d')),
    fkey(9, Rule::To, kOpenMenuBar),
    fkey(10, Rule::To, keys::Esc),
    {keys::F(2), Rule::To, keys::AltF(7), {}},
    {keys::F(3), Rule::To, ch('z'), {}},
    {keys::F(4), Rule::To, ch('f'), {}},
    {keys::Del, Rule::ThisOrSelected, ch('d'), keys::Alt('d')},
    // A terminal reports Ctrl+\ as its own key; with the shift state it is "\" + Ctrl.
    {ch('\\'), Rule::WithCtrl, keys::CtrlBs, {}},
    {keys::CtrlBackslash, Rule::To, keys::CtrlBs, {}},
    {keys::Up, Rule::WithUserScreen, cc::HistoryPrevious, {}},
    {keys::Down, Rule::WithUserScreen, cc::HistoryNext, {}},
    {keys::Ctrl('e'), Rule::To, cc::HistoryPrevious, {}},
    {keys::Ctrl('x'), Rule::To, cc::HistoryNext, {}},
    {keys::Ins, Rule::ByEntry, ch('!'), keys::Enter},
    {keys::CtrlJ, Rule::To, cc::AppendFileName, {}},
    {keys::Ctrl('l'), Rule::To, keys::Alt('q'), {}},
    {keys::Ctrl('o'), Rule::To, cc::ToggleUserScreen, {}},
    {keys::Ctrl('q'), Rule::To, ch('*'), {}},
    {keys::CtrlF(2), Rule::To, ch('*'), {}},
    {keys::Ctrl('r'), Rule::To, keys::F(3), {}},
    {keys::Ctrl('v'), Rule::To, mc::SwapWindows, {}},
    {keys::CtrlF(1), Rule::To, cc::ToggleTwoLists, {}},
    {keys::CtrlF(3), Rule::To, mc::SortName, {}},
    {keys::CtrlF(4), Rule::To, mc::SortExtension, {}},
    {keys::CtrlF(5), Rule::To, mc::SortDate, {}},
    {keys::CtrlF(6), Rule::To, mc::SortSize, {}},
    {keys::CtrlF(7), Rule::To, mc::Unsorted, {}},
    {keys::CtrlF(8), Rule::To, keys::ShiftF(3), {}},
    {keys::CtrlF(9), Rule::To, mc::Print, {}},
    {keys::CtrlF(10), Rule::To, keys::Ins, {}},
    {ctrl_scan(keys::PgUp), Rule::To, keys::Backspace, {}},
    {ctrl_scan(keys::PgDn), Rule::ByEntry, keys::Enter, {}},
    {keys::AltF(3), Rule::To, ch('v'), {}},
    {keys::AltF(4), Rule::To, ch('e'), {}},
    {keys::AltF(7), Rule::To, mc::TextSearchRecursive, {}},
    {keys::AltF(9), Rule::To, ch('.'), {}},
    {keys::AltF(10), Rule::To, ch('t'), {}},
    {keys::GrayStar, Rule::To, ch('-'), {}},
    {keys::GrayPlus, Rule::To, ch('s'), {}},
    {keys::GrayMinus, Rule::To, ch('u'), {}},
};

// Archive formats Vormix opens as panels; the match ignores case.
constexpr std::array<std::string_view, 5> kArchiveExtensions = {".zip", ".lha", ".lzh", ".zoo",
                                                                ".arj"};

KeyCode enter(const TranslationContext& ctx) {
    if (ctx.command_line_text) return cc::ExecuteCommandLine;
    switch (ctx.cursor) {
        case CursorEntry::Directory:
            return keys::Enter;
        case CursorEntry::File:
            return has_archive_extension(ctx.cursor_name) ? mc::OpenArchive : ch('q');
        case CursorEntry::Nothing:
            break;
    }
    return keys::Enter;
}

KeyCode apply(const Row& r, KeyCode key, const TranslationContext& ctx) {
    switch (r.rule) {
        case Rule::To:
            return r.a;
        case Rule::ThisOrSelected:
            return ctx.selected > 0 ? r.b : r.a;
        case Rule::ByEntry:
            if (ctx.cursor == CursorEntry::Directory) return r.a;
            if (ctx.cursor == CursorEntry::File && !r.b.none()) return r.b;
            return key;
        case Rule::WithCtrl:
            return ctx.ctrl_held ? r.a : key;
        case Rule::WithUserScreen:
            return ctx.user_screen ? r.a : key;
        case Rule::Enter:
            return enter(ctx);
    }
    return key;
}

}  // namespace

bool has_archive_extension(std::string_view name) {
    return std::any_of(kArchiveExtensions.begin(), kArchiveExtensions.end(), [&](auto ext) {
        if (name.size() <= ext.size()) return false;
        const std::string_view tail = name.substr(name.size() - ext.size());
        return std::equal(tail.begin(), tail.end(), ext.begin(), [](char a, char b) {
            return std::tolower(static_cast<unsigned char>(a)) == b;
        });
    });
}

void install_line_editor_layout_hook() {
    static_assert(static_cast<int>(KeyLayout::Commander) == kCommanderLayout);
    lineEditHooks().keyLayout = [] { return static_cast<int>(setup().keyLayout); };
}

KeyCode translate(KeyLayout layout, KeyCode key, const TranslationContext& context) {
    if (layout != KeyLayout::Commander) return key;
    const auto it = std::find_if(std::begin(kRows), std::end(kRows),
                                 [key](const Row& r) { return r.key == key; });
    if (it != std::end(kRows)) {
        if (it->yields_to_user_keys && context.user_keys_active) return key;
        return apply(*it, key, context);
    }
    if (const char letter = alt_letter(key)) return command_code::quick_search(letter);
    return key;
}

}  // namespace vx
