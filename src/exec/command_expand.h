// Expanding a command template against the current file and the panels' directories:
// the placeholders %%, %1, %2 and % with any other character, the typed parameter "[ ]",
// and the current name appended to a command that has no placeholder. Every name goes
// in quoted for the place it stands (exec/shell_quote.h); the typed parameter is the
// user's own command text and goes in as typed.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/key_code.h"

namespace vx::exec {

// The room one command line has, in bytes (with its terminator).
inline constexpr std::size_t kCommandBufferSize = 4096;

// What the placeholders stand for.
struct ExpandNames {
    std::string name;        // the current file name
    std::string first_dir;   // the first (left) list's directory; empty when there is none
    std::string second_dir;  // the second (right) list's directory; empty when there is none
};

enum class ExpandError {
    None,
    Percent1,   // %%, %1 or %2 did not fit, the name has an extension
    Percent2,   // %%, %1 or %2 did not fit, the name has none
    Percent3,   // another placeholder did not fit
    Long1,      // the expanded command is too long
    Long2,      // the command with the typed parameter is too long
    Cancelled,  // the parameter input was left without Enter
};

// The message that names the error ("% ERROR 1" ...); empty for None and Cancelled.
std::string_view expand_error_text(ExpandError error);

// The current name without its extension (the text before its last dot). A name whose
// only dot is its first byte (".profile") has no extension.
std::string_view name_without_extension(std::string_view name);
bool has_extension(std::string_view name);

struct Expansion {
    std::string command;
    ExpandError error = ExpandError::None;
    KeyCode key;  // with Cancelled: the key that left the parameter input
};

// Asked once, at the first "[ ]": the typed text, or no value (with the key that ended
// the input) when the user left without Enter.
using ParameterAsk = std::function<std::optional<std::string>(KeyCode& key)>;

// Expands `command` (no screen). `buffer_size` bounds the result as a terminated
// buffer of that size would (the result stays shorter than it).
Expansion expand_command_text(std::string_view command, const ExpandNames& names, bool append_name,
                              std::size_t buffer_size, const ParameterAsk& ask_parameter);

// The same with the screen: the parameter is asked in "Enter parameter  :" below the
// current window's corner, and an error is shown in a message box. 0 when the command
// may run (`command` then holds it expanded), otherwise non-zero: the key that left the
// parameter input, or 1 after an error.
int expandCommand(const ExpandNames& names, std::string& command, std::size_t buffer_size,
                  bool append_name);

}  // namespace vx::exec
