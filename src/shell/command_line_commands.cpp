#include "shell/command_line_commands.h"

#include "panels/mask.h"
#include "platform/screen.h"
#include "shell/user_keys.h"
#include "ui/input_dialogs.h"

namespace vx {

namespace {

// Whether `name` starts with `prefix`, both compared by code point with case folded.
bool starts_with_folded(std::string_view name, const GlobText& prefix) {
    return fold_units(name).starts_with(prefix);
}

// The cursor goes to the first entry from the top whose name starts with the text.
bool find_search_text(CommandContext& ctx) {
    Panel& p = ctx.active();
    const GlobText prefix = fold_units(ctx.command_line().search);
    for (std::size_t i = 0; i < p.entries.size(); ++i) {
        const EntryNode& node = p.entries[i];
        if (node.is_placeholder() || !starts_with_folded(node.name(), prefix)) continue;
        if (static_cast<int>(i) != p.cursor_index) {
            place_cursor_at(p, i);
            ctx.draw_list(ctx.active_index());
        }
        return true;
    }
    return false;
}

// A letter that extends the text to a name moves the cursor there; one that matches
// nothing is dropped with a beep.
Refresh quick_search(CommandContext& ctx, const Command&, KeyCode code) {
    const char letter = quick_search_letter(code);
    if (letter == 0) return Refresh::None;
    CommandLineState& line = ctx.command_line();
    line.searching = true;
    line.search.push_back(static_cast<char>(letter - 'A' + 'a'));
    if (!find_search_text(ctx)) {
        line.search.pop_back();
        screen().beep();
    }
    ctx.draw_command_line();
    return Refresh::None;
}

Refresh recall(CommandContext& ctx, const Command& c, KeyCode) {
    CommandLineState& line = ctx.command_line();
    line.text = c.id == CommandId::HistoryPrevious ? line.recall.previous() : line.recall.next();
    closeCommandInputLine();
    setCommandInputLineCursor(line.text.size());
    ctx.draw_command_line();
    return Refresh::None;
}

}  // namespace

bool quick_search_key(CommandContext& ctx, KeyCode key) {
    CommandLineState& line = ctx.command_line();
    if (key == keys::Esc) {
        end_quick_search(ctx);
        return true;
    }
    if (key != keys::Backspace) return false;
    if (!line.search.empty()) line.search.pop_back();
    if (line.search.empty()) end_quick_search(ctx);
    else {
        find_search_text(ctx);
        ctx.draw_command_line();
    }
    return true;
}

void end_quick_search(CommandContext& ctx) {
    ctx.command_line().searching = false;
    ctx.command_line().search.clear();
    ctx.draw_command_line();
}

void register_command_line_commands(CommandRegistry& r) {
    using C = CommandId;
    r.add(C::QuickSearch, quick_search);
    r.add(C::HistoryPrevious, recall);
    r.add(C::HistoryNext, recall);
    r.add(C::ToggleUserScreen, [](CommandContext& ctx, const Command&, KeyCode) {
        if (ctx.keys() == KeyLayout::Commander) ctx.show_user_screen(!ctx.command_line().user_screen);
        return Refresh::None;
    });
    // Ins: the next set of user function keys; its bar replaces the key bar, or the key
    // bar comes back after the third set (table: Screen).
    r.add(C::NextUserKeySet, [](CommandContext& ctx, const Command&, KeyCode) {
        ctx.command_line().user_set = next_user_key_set(ctx.command_line().user_set);
        return Refresh::None;
    });
}

}  // namespace vx
