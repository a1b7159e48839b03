// The COMMANDER command line and the user screen: command recall into the line, the user
// screen switch, the user function-key sets, and the quick search that borrows the line.
#pragma once

#include "shell/command_registry.h"

namespace vx {

// The keys a running quick search keeps for itself: Esc ends it and Backspace shortens
// the text. False: the key goes on to the screen.
bool quick_search_key(CommandContext& ctx, KeyCode key);

// Ends the quick search; the command line gets its own text back.
void end_quick_search(CommandContext& ctx);

}  // namespace vx
