// Running programs from the panels: the COMMANDER command line (Enter runs it, Ctrl-J
// puts the current name into it), the user function keys F5-F10, the external editor,
// viewer and word processor on the current file or the selected ones (with the
// internal editor and viewer when no external one is set up), "x" on the current file,
// ALT_X with one command for every selected file, ALT_F8 a command from the history,
// and the interactive shell.
#include <sys/stat.h>
#include <unistd.h>

#include "config/setup_file.h"
#include "editor/editor_screen.h"
#include "editor/open_editor.h"
#include "exec/associations.h"
#include "exec/captured_output.h"
#include "exec/child_process.h"
#include "exec/run_commands.h"
#include "exec/shell_quote.h"
#include "platform/file_services.h"
#include "platform/screen.h"
#include "shell/batch_driver.h"
#include "shell/command_registry.h"
#include "shell/editor_commands.h"
#include "shell/exec_commands.h"
#include "shell/user_keys.h"
#include "ui/history_pick.h"
#include "ui/input_dialogs.h"
#include "ui/line_editor.h"
#include "ui/message_box.h"
#include "ui/window.h"
#include "viewer/viewer_screen.h"

namespace vx {

namespace {

using exec::ExpandNames;
using exec::RunOptions;

const EntryNode* cursor_entry(CommandContext& ctx) {
    const EntryNode* node = ctx.active().cursor_node();
    return node && !node->is_placeholder() ? node : nullptr;
}

// What the placeholders stand for: the name under the cursor (or `name`) and the
// directories of the lists shown.
ExpandNames names_for(CommandContext& ctx, std::string name) {
    ExpandNames n;
    n.name = std::move(name);
    if (Panel* p = ctx.list(0)) n.first_dir = p->path;
    if (ctx.two_lists()) {
        if (Panel* p = ctx.list(1)) n.second_dir = p->path;
    }
    return n;
}

ExpandNames cursor_names(CommandContext& ctx) {
    const EntryNode* node = cursor_entry(ctx);
    return names_for(ctx, node ? std::string(node->name()) : std::string());
}

// A "cd" or a drive change among the commands: the active list follows.
void follow_directory(CommandContext& ctx, const exec::RunOutcome& r) {
    if (!r.directory_changed) return;
    const auto cwd = fs::current_directory();
    if (cwd && cwd.value != ctx.active().path) ctx.change_to(cwd.value, "");
}

Refresh run_list(CommandContext& ctx, std::string_view list, const ExpandNames& names, const RunOptions& o) {
    follow_directory(ctx, exec::runCommands(list, names, o));
    return Refresh::None;
}

// Enter with text in the COMMANDER command line: the line empties and its command runs
// on the user screen (the output stays there for Ctrl-O) and goes into the history.
Refresh execute_command_line(CommandContext& ctx, const Command&, KeyCode) {
    CommandLineState& line = ctx.command_line();
    const std::string text = line.text;
    line.text.clear();
    line.recall.reset();
    closeCommandInputLine();
    setCommandInputLineCursor(0);
    RunOptions o;
    o.user_screen = true;
    o.wait = ctx.keys() != KeyLayout::Commander;
    o.remember = true;
    run_list(ctx, text, cursor_names(ctx), o);
    ctx.draw_command_line();
    return Refresh::None;
}

// Ctrl-J: a blank and the current name, quoted for the shell, at the end of the line.
Refresh append_file_name(CommandContext& ctx, const Command&, KeyCode) {
    const EntryNode* node = cursor_entry(ctx);
    if (!node) return Refresh::None;
    CommandLineState& line = ctx.command_line();
    line.text += ' ';
    line.text += exec::shell_quote(node->name());
    closeCommandInputLine();
    setCommandInputLineCursor(line.text.size());
    ctx.draw_command_line();
    return Refresh::None;
}

// F5-F10 with a set active: the key's command with the current name, a key waited for
// after it.
Refresh user_key(CommandContext& ctx, const Command& c, KeyCode code) {
    const std::string command = user_key_command(ctx.command_line().user_set, c.index(code));
    if (command.empty()) return Refresh::None;
    RunOptions o;
    o.user_screen = true;
    o.wait = true;
    return run_list(ctx, command, cursor_names(ctx), o);
}

// The external programs of the setup.
enum class Program { Editor, Viewer, WordProcessor };

std::string program_command(Program p) {
    const SetupRecord& s = setup();
    switch (p) {
        case Program::Editor: return std::string(fieldText(s.editorCommand));
        case Program::Viewer: return std::string(fieldText(s.viewerCommand));
        case Program::WordProcessor: return std::string(fieldText(s.wordProcessorCommand));
    }
    return {};
}

// Set up and there: otherwise the editor and the viewer fall back to the internal ones.
bool external_available(Program p) {
    const std::string command = program_command(p);
    return !command.empty() && exec::program_exists(command);
}

void internal_program(CommandContext& ctx, Program p, const std::string& path) {
    if (p == Program::Editor) {
        editor::open_editor(path);
    } else {
        const int result = viewer::view_file(path, false, ctx.keys() == KeyLayout::Commander);
        if (result == 'e' || result == 'E') editor::open_editor(path);
    }
}

// "e", "v", "w": the program's command with the current name appended (a directory runs
// nothing), on the user screen without a wait.
Refresh external_program(CommandContext& ctx, Program p) {
    const EntryNode* node = cursor_entry(ctx);
    if (!node || node->is_directory()) return Refresh::None;
    if (p != Program::WordProcessor && !external_available(p)) {
        internal_program(ctx, p, entry_path(ctx.active(), *node));
        return Refresh::None;
    }
    const std::string command = program_command(p);
    if (exec::checkProgram(command) != 0) return Refresh::None;
    RunOptions o;
    o.user_screen = true;
    o.append_name = true;
    return run_list(ctx, command, cursor_names(ctx), o);
}

// ALT_E, ALT_V, ALT_W: the same for every selected file, with " Continue ? " before each
// when confirmation is on.
Refresh external_program_selected(CommandContext& ctx, Program p) {
    const bool internal = p != Program::WordProcessor && !external_available(p);
    const std::string command = program_command(p);
    if (!internal && exec::checkProgram(command) != 0) return Refresh::None;
    BatchOperation op;
    switch (p) {
        case Program::Editor:
            op.number = internal ? 13 : 6;
            op.verb = "Edit ";
            break;
        case Program::Viewer:
            op.number = internal ? 18 : 5;
            op.verb = "View ";
            break;
        case Program::WordProcessor:
            op.number = 16;
            op.verb = "Wordprocessing ";
            break;
    }
    op.directories = false;
    op.ask_confirmation = !internal;
    op.step = [&](const std::string& path, EntryNode&, bool confirm, const BatchWindows&) {
        if (internal) {
            internal_program(ctx, p, path);
            return BatchStep::Done;
        }
        if (confirm && !askContinue()) return BatchStep::Stop;
        std::string expanded = command;
        if (exec::expandCommand(names_for(ctx, path), expanded, exec::kCommandBufferSize, true) != 0)
            return BatchStep::Stop;
        exec::runOnUserScreen(expanded, false);
        return BatchStep::Done;
    };
    run_batch(ctx.active(), op);
    return Refresh::None;
}

// "x": an executable file runs itself, any other opens with the desktop's program.
Refresh execute_file(CommandContext& ctx, const Command&, KeyCode) {
    const EntryNode* node = cursor_entry(ctx);
    if (!node || node->is_directory()) return Refresh::None;
    const std::string path = entry_path(ctx.active(), *node);
    struct stat st {};
    const bool runs_itself = ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
    // A name without a slash would be looked up in PATH instead.
    const std::string name(node->name());
    const std::string self = name.find('/') == std::string::npos ? "./" + name : name;
    const std::string command = runs_itself ? exec::shell_quote(self) : "xdg-open " + exec::shell_quote(name);
    RunOptions o;
    o.user_screen = true;
    o.wait = true;
    // The name is in the command already; nothing in it is a placeholder any more.
    exec::runOnUserScreen(command, o.wait);
    return Refresh::None;
}

// ALT_X: "Command :", then that command for every selected entry (directories too), its
// output in the output window.
Refresh execute_for_selected(CommandContext& ctx, const Command&, KeyCode) {
    std::string command;
    BatchOperation op;
    op.number = 7;
    op.verb = "Execute ";
    op.directories = true;
    op.output_window = true;
    op.prepare = [&] {
        const Screen& s = screen();
        const int width = std::min(s.columns() - 2, 70);
        const KeyCode key = inputBox(command, "Command :", std::max(1, (s.columns() - width) / 2), 8, width,
                                     static_cast<int>(exec::kCommandBufferSize));
        return key == keys::Enter && !command.empty();
    };
    op.step = [&](const std::string& path, EntryNode&, bool confirm, const BatchWindows& w) {
        if (confirm && !askContinue()) return BatchStep::Stop;
        std::string expanded = command;
        if (exec::expandCommand(names_for(ctx, path), expanded, exec::kCommandBufferSize, true) != 0)
            return BatchStep::Stop;
        Window* out = w.output;
        const exec::ChildResult r = exec::run_captured(expanded, [out](std::string_view bytes) {
            exec::remember_output(bytes);
            if (out) {
                selectWindow(out);
                windowPutText(bytes);
                screen().flush_screen();
            }
            return true;
        }, [] { return breakIn(); });
        if (!r.started && out) {
            selectWindow(out);
            windowPutText("vormix: the command interpreter could not be started\n");
        }
        return BatchStep::Done;
    };
    run_batch(ctx.active(), op);
    return Refresh::None;
}

// ALT_F8: a command from the history, edited first, then run like a typed one.
Refresh command_from_history(CommandContext& ctx, const Command&, KeyCode) {
    const std::optional<std::string> command = pickCommand();
    if (!command || command->empty()) return Refresh::None;
    RunOptions o;
    o.user_screen = true;
    o.wait = ctx.keys() != KeyLayout::Commander;
    return run_list(ctx, *command, cursor_names(ctx), o);
}

}  // namespace

void install_exec_hooks() {
    // The editor's commands: its command line and ALT_X run on the user screen, " S^hell"
    // starts the interactive shell, the help on a word runs "_vxhelp" with the word quoted.
    editor::EditorHooks& hooks = editor::editor_hooks();
    hooks.run_command = [](const std::string& command, bool) {
        recordInput(command);
        exec::runOnUserScreen(command, true);
    };
    hooks.run_shell = [] { exec::runShell(); };
    hooks.help_on_word = [](const std::string& word) {
        exec::runOnUserScreen("_vxhelp " + exec::shell_quote(word), true);
    };
    builtin_defaults().associations = [] { return std::string(exec::builtin_associations()); };
    exec::set_file_hooks([](const std::string& path) { editor::open_editor(path); },
                         [](const std::string& path) {
                             const bool commander = setup().keyLayout == static_cast<int>(KeyLayout::Commander);
                             if (const int r = viewer::view_file(path, false, commander); r == 'e' || r == 'E')
                                 editor::open_editor(path);
                         });
}

void register_exec_commands(CommandRegistry& r) {
    using C = CommandId;
    r.add(C::ExecuteCommandLine, execute_command_line);
    r.add(C::AppendFileName, append_file_name);
    r.add(C::UserKey, user_key);
    r.add(C::ExternalEditor, [](CommandContext& ctx, const Command&, KeyCode) {
        return external_program(ctx, Program::Editor);
    });
    r.add(C::ExternalViewer, [](CommandContext& ctx, const Command&, KeyCode) {
        return external_program(ctx, Program::Viewer);
    });
    r.add(C::WordProcessor, [](CommandContext& ctx, const Command&, KeyCode) {
        return external_program(ctx, Program::WordProcessor);
    });
    r.add(C::ExternalEditorSelected, [](CommandContext& ctx, const Command&, KeyCode) {
        return external_program_selected(ctx, Program::Editor);
    });
    r.add(C::ExternalViewerSelected, [](CommandContext& ctx, const Command&, KeyCode) {
        return external_program_selected(ctx, Program::Viewer);
    });
    r.add(C::WordProcessorSelected, [](CommandContext& ctx, const Command&, KeyCode) {
        return external_program_selected(ctx, Program::WordProcessor);
    });
    r.add(C::ExecuteFile, execute_file);
    r.add(C::ExecuteForSelected, execute_for_selected);
    r.add(C::CommandFromHistory, command_from_history);
    r.add(C::Shell, [](CommandContext&, const Command&, KeyCode) {
        exec::runShell();
        return Refresh::None;
    });
}

}  // namespace vx
