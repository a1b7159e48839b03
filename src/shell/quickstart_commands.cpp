// "q" and "o": the file under the cursor opened with its associated program, at once or
// after the command was offered for editing.
#include "shell/quickstart_commands.h"

#include <algorithm>
#include <cstring>

#include "config/setup_file.h"
#include "editor/open_editor.h"
#include "exec/run_commands.h"
#include "exec/shell_quote.h"
#include "panels/panel_source.h"
#include "platform/file_services.h"
#include "platform/screen.h"
#include "shell/batch_driver.h"
#include "shell/command_registry.h"
#include "text/format.h"
#include "ui/history.h"
#include "ui/input_dialogs.h"
#include "ui/message_box.h"
#include "viewer/viewer_screen.h"

namespace vx {

namespace {

constexpr int kCommandHistoryTag = 1;

bool equals_no_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// The file under the cursor, as the names of the command see it.
struct Target {
    std::string path;  // full path
    exec::ExpandNames names;
};

std::optional<Target> cursor_file(CommandContext& ctx) {
    Panel& p = ctx.active();
    const EntryNode* node = p.cursor_node();
    if (!node || node->is_placeholder() || node->is_directory()) return std::nullopt;
    // Members of an archive are not files a program could open.
    if (!p.source->allows(SourceAction::DeleteFiles)) {
        ctx.tell("Quick start opens files on disk only");
        return std::nullopt;
    }
    Target t;
    t.path = entry_path(p, *node);
    // Commands run in the active list's directory; a list of many directories, or one
    // that is not the current directory, names the file by its full path.
    const auto cwd = fs::current_directory();
    const bool here = !p.source->many_directories() && cwd && cwd.value == p.path;
    t.names.name = quick_start_name(here ? std::string(node->name()) : t.path);
    if (Panel* first = ctx.list(0)) t.names.first_dir = first->path;
    if (ctx.two_lists()) {
        if (Panel* second = ctx.list(1)) t.names.second_dir = second->path;
    }
    return t;
}

// The look-up, with a damaged or unreadable association file named before quick start
// goes on with the desktop's program.
exec::AssociationLookup look_up(const std::string& path) {
    exec::AssociationLookup r = exec::find_association(path);
    if (r.result == -1)
        showMessage(sformat("Cannot read %s\n%s", r.file.c_str(), std::strerror(r.error)));
    return r;
}

void open_in_viewer(const std::string& path) {
    const bool commander = setup().keyLayout == static_cast<int>(KeyLayout::Commander);
    if (const int r = viewer::view_file(path, false, commander); r == 'e' || r == 'E') editor::open_editor(path);
}

// A "cd" among the commands moves the active list along.
void follow_directory(CommandContext& ctx, const exec::RunOutcome& r) {
    if (!r.directory_changed) return;
    const auto cwd = fs::current_directory();
    if (cwd && cwd.value != ctx.active().path) ctx.change_to(cwd.value, "");
}

// "q": at once, on the user screen, with a key waited for afterwards.
Refresh quick_start(CommandContext& ctx, const Command&, KeyCode) {
    const std::optional<Target> t = cursor_file(ctx);
    if (!t) return Refresh::None;
    const exec::AssociationLookup r = look_up(t->path);
    switch (quick_action(r)) {
        case QuickAction::NotDefined:
            ctx.tell("Extension not defined");
            return Refresh::None;
        case QuickAction::Edit:
            editor::open_editor(t->path);
            return Refresh::None;
        case QuickAction::View:
            open_in_viewer(t->path);
            return Refresh::None;
        case QuickAction::Run:
            break;
    }
    exec::RunOptions o;
    o.user_screen = true;
    o.wait = true;
    o.append_name = true;
    follow_directory(ctx, exec::runCommands(r.command, t->names, o));
    return Refresh::None;
}

// The "Command :" prompt in the compact box. (In the COMMANDER layout with its command
// line shown, letters go to that line and "o" never arrives here.) True when it ended
// with Enter.
bool edit_offer(std::string& text) {
    const Screen& s = screen();
    const int width = std::max(s.columns() - 10, 20);
    const KeyCode key = inputBoxCompact(text, "Command :", 6, s.rows() / 2 - 1, width,
                                        static_cast<int>(kOfferBufferSize) - 1, 0);
    return key == keys::Enter;
}

// "o": the command offered first; Enter runs what the prompt then holds. The names in it
// are quoted already, so it is not expanded a second time: a "%" in a file's name stays
// a "%".
Refresh offer_command(CommandContext& ctx, const Command&, KeyCode) {
    const std::optional<Target> t = cursor_file(ctx);
    if (!t) return Refresh::None;
    const exec::AssociationLookup r = look_up(t->path);
    std::string text;
    if (r.result == 0) {
        text = offer_text(r, t->names, {}).command;
    } else {
        text = std::string(trimmed(r.command));
        if (exec::expandCommand(t->names, text, kOfferBufferSize, true) != 0) return Refresh::None;
    }
    if (!edit_offer(text) || trimmed(text).empty()) return Refresh::None;
    // What the desktop was asked to open is not worth recalling.
    if (r.result != 2) addHistory(text, kCommandHistoryTag, 0);
    const std::vector<std::string> commands = exec::split_command_list(text);
    for (std::size_t i = 0; i < commands.size(); ++i)
        exec::runOnUserScreen(commands[i], i + 1 == commands.size());
    const auto cwd = fs::current_directory();
    if (cwd && cwd.value != ctx.active().path) ctx.change_to(cwd.value, "");
    return Refresh::None;
}

}  // namespace

std::string quick_start_name(std::string_view name) {
    if (name.starts_with('-')) return "./" + std::string(name);
    return std::string(name);
}

QuickAction quick_action(const exec::AssociationLookup& lookup) {
    if (lookup.result == 0) return QuickAction::NotDefined;
    const std::string_view command = trimmed(lookup.command);
    if (equals_no_case(command, "[VXEDIT]")) return QuickAction::Edit;
    if (equals_no_case(command, "[VXVIEW]")) return QuickAction::View;
    return QuickAction::Run;
}

exec::Expansion offer_text(const exec::AssociationLookup& lookup, const exec::ExpandNames& names,
                           const exec::ParameterAsk& ask) {
    if (lookup.result == 0) {
        // The file alone; without a slash the shell would look for it on PATH.
        exec::Expansion e;
        const std::string self = names.name.find('/') == std::string::npos ? "./" + names.name : names.name;
        e.command = exec::shell_quote(self);
        if (e.command.size() >= kOfferBufferSize) e.error = exec::ExpandError::Long1;
        return e;
    }
    // The desktop's prefix ends in a blank; the appended name brings its own.
    return exec::expand_command_text(trimmed(lookup.command), names, true, kOfferBufferSize, ask);
}

void register_quickstart_commands(CommandRegistry& r) {
    r.add(CommandId::QuickStart, quick_start);
    r.add(CommandId::OfferCommand, offer_command);
}

}  // namespace vx
