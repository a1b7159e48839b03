// The command registry: each component of the panel screen registers the handlers of its
// commands in its own file (navigation, selection, display and sorting, file commands,
// the COMMANDER command line, the screen's own commands; later the viewer, the editor,
// command execution and archives). A handler works on a narrow context, not on the loop.
//
// Adding a command: a row in the command table (shell/command_table.cpp) and one
// `add(CommandId::X, handler)` in the register function of its component. A command with
// no handler is " Not available yet ". The table's refresh column is what the screen
// carries out after the handler; where the handler decides the level itself, the table
// says Refresh::ByCommand and the handler's return value runs.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "panels/cursor_move.h"
#include "panels/panel.h"
#include "panels/panel_view.h"
#include "panels/selection.h"
#include "shell/command_table.h"
#include "ui/history.h"

namespace vx {

struct Window;

// What a screen remembers between commands for its components.
struct LoopMemory {
    std::string goto_text;  // the last "Goto :" text
    // Per drive letter: the directory last shown there and the entry the cursor was on.
    struct DriveMemory {
        std::string directory, cursor_name;
    };
    std::map<char, DriveMemory> drives;
    SelectMemory select;  // the select forms offer their last answers again
};

// The COMMANDER command line and the user screen.
struct CommandLineState {
    bool user_screen = false;  // the terminal's own screen is shown
    std::string text;          // the text of the command input line
    CommandRecall recall;      // previous and next command into the line
    int user_set = 0;          // active user function-key set, 0 none
    bool searching = false;    // quick search: its text replaces the command line
    std::string search;
};

// What a command handler may use: the lists, moving about, drawing and telling, and the
// few changes to the screen itself. Every operation draws what it changed unless it says
// otherwise.
class CommandContext {
public:
    virtual ~CommandContext() = default;

    // The lists: the active one; by side (1: the right list when two are shown, else the
    // active one); each list the screen holds (index 0 or 1, nullptr when absent).
    virtual Panel& active() = 0;
    virtual int active_index() const = 0;
    virtual Panel& panel_at(int side) = 0;
    virtual Panel* list(int index) = 0;
    virtual bool two_lists() const = 0;
    virtual bool tree_layout() const = 0;
    virtual std::uint32_t layout() const = 0;
    virtual KeyLayout keys() const = 0;
    virtual const ViewOptions& view() const = 0;
    virtual LoopMemory& memory() = 0;
    virtual CommandLineState& command_line() = 0;

    // Moving about.
    virtual void move(CursorMove m) = 0;
    // The active list goes to `path` (read, cursor on `cursor_name`); false: it could not.
    virtual bool change_to(std::string path, std::string_view cursor_name) = 0;
    // Reads a list again keeping marks and cursor (a vanished directory is rescued).
    virtual void reread(Panel& panel) = 0;
    // A list whose directory vanished goes to the nearest existing parent; false: it had
    // not vanished.
    virtual bool rescue(Panel& panel) = 0;
    // Sorts a list again in its order, the cursor staying on its entry. Draws nothing.
    virtual void resort(Panel& panel) = 0;

    // Drawing and telling.
    virtual void refresh(Refresh level) = 0;
    virtual void draw_list(int index) = 0;
    virtual void draw_tree() = 0;
    virtual void draw_command_line() = 0;
    // A message box, or over the user screen the text in the command line's row.
    virtual void tell(std::string_view text) = 0;

    // The screen itself.
    virtual void set_active(int index) = 0;
    virtual void swap_lists() = 0;
    virtual void next_layout() = 0;
    virtual Window* tree_window() = 0;
    virtual bool tree_focus() const = 0;
    virtual void set_tree_focus(bool focus) = 0;
    virtual void show_user_screen(bool shown) = 0;
    // The autoview window: the file under the cursor shown over the other list.
    virtual bool autoview() const = 0;
    virtual void set_autoview(bool shown) = 0;
    // Runs a code as if it had been typed (the choice of a small menu).
    virtual void run_code(KeyCode code) = 0;
    // A further screen on these directories; its outcome decides what this one does.
    virtual Refresh open_nested(const std::string& first_dir, const std::string& second_dir) = 0;
    virtual void leave(int outcome) = 0;
};

using CommandHandler = Refresh (*)(CommandContext& ctx, const Command& command, KeyCode code);

class CommandRegistry {
public:
    void add(CommandId id, CommandHandler handler);
    CommandHandler find(CommandId id) const;

private:
    std::array<CommandHandler, 256> handlers_{};
};

// Every component's handlers, registered once.
const CommandRegistry& command_registry();

// Runs the handler of `command`: the refresh that follows is the table's level, or the
// handler's where the table says ByCommand. No value: no handler is registered.
std::optional<Refresh> run_registered(CommandContext& ctx, const Command& command, KeyCode code);

// The register functions, one per component file.
void register_navigation_commands(CommandRegistry& r);
void register_selection_commands(CommandRegistry& r);
void register_display_commands(CommandRegistry& r);
void register_file_commands(CommandRegistry& r);
void register_command_line_commands(CommandRegistry& r);
void register_screen_commands(CommandRegistry& r);
void register_view_commands(CommandRegistry& r);
void register_editor_commands(CommandRegistry& r);
void register_print_commands(CommandRegistry& r);
void register_exec_commands(CommandRegistry& r);
void register_quickstart_commands(CommandRegistry& r);

}  // namespace vx
