// Quick start in the panels: "q" opens the file under the cursor with the program its
// association names, "o" offers that command in the "Command :" prompt first. The pieces
// here decide without a screen, so they can be checked on their own.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "exec/associations.h"
#include "exec/command_expand.h"

namespace vx {

// What "q" does with a look-up's answer.
enum class QuickAction {
    NotDefined,  // "Extension not defined"
    Edit,        // Vormix's editor ("[VXEDIT]")
    View,        // Vormix's viewer ("[VXVIEW]")
    Run,         // the command, with the file's name where the command has no placeholder
};
QuickAction quick_action(const exec::AssociationLookup& lookup);

// The text "o" proposes: the command expanded for the file with its name appended when
// the command has no placeholder, or, with no association, the file itself ("./name").
// Each name goes in quoted for the shell. `ask` answers a "[ ]" in the command.
exec::Expansion offer_text(const exec::AssociationLookup& lookup, const exec::ExpandNames& names,
                           const exec::ParameterAsk& ask);

// The file's name as quick start puts it into a command: a name that starts with "-"
// gets "./" before it, so that no program takes it for an option.
std::string quick_start_name(std::string_view name);

// The room of the "Command :" prompt, in bytes with the terminator.
inline constexpr std::size_t kOfferBufferSize = 262;

}  // namespace vx
