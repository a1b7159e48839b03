// `vormix --keys`: a screen that shows what Vormix makes of every key, click, focus
// change and paste the terminal sends, for users whose keys misbehave.
#pragma once

#include <string>

#include "platform/input_event.h"

namespace vx {

// Runs the screen until Esc is pressed twice in a row; returns the exit code (0).
int run_key_diagnostic();

// One line of the screen for an event: name, code and the raw bytes.
std::string describe_event(const InputEvent& ev);

// Raw bytes made readable: \e for ESC, \xNN for other control and high bytes.
std::string escape_bytes(std::string_view bytes);

}  // namespace vx
