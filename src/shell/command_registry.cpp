/*
 * Holds one handler per command id in a fixed array and builds the shared registry once, on first
 * use, from every component's register function. run_registered looks up a command's handler, runs
 * it, and returns the table's refresh level, or the handler's own result where the table says
 * ByCommand.
 */
#include "shell/command_registry.h"

namespace vx {

void CommandRegistry::add(CommandId id, CommandHandler handler) {
    // CommandId is a uint8_t, so every id fits the 256 slots; adding the same id twice keeps the
    // later handler.
    handlers_[static_cast<std::size_t>(id)] = handler;
}

CommandHandler CommandRegistry::find(CommandId id) const {
    return handlers_[static_cast<std::size_t>(id)];
}

const CommandRegistry& command_registry() {
    static const CommandRegistry registry = [] {
        CommandRegistry r;
        register_screen_commands(r);
        register_navigation_commands(r);
        register_selection_commands(r);
        register_display_commands(r);
        register_file_commands(r);
        register_command_line_commands(r);
        register_view_commands(r);
        register_editor_commands(r);
        register_print_commands(r);
        register_exec_commands(r);
        register_quickstart_commands(r);
        return r;
    }();
    return registry;
}

std::optional<Refresh> run_registered(CommandContext& ctx, const Command& command, KeyCode code) {
    const CommandHandler handler = command_registry().find(command.id);
    if (!handler) return std::nullopt;
    const Refresh chosen = handler(ctx, command, code);
    // A row with R::Screen yields Screen whatever the handler returns.
    return command.refresh == Refresh::ByCommand ? chosen : command.refresh;
}

}  // namespace vx
