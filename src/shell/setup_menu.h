// The " Se^tup" menu's entries: " ^Directories" edits the quick directories,
// " Em^ulation" switches the key layout; the other settings dialogs are not available
// yet. A choice that needs a new screen leaves a request that the panel screen takes
// as its next code.
#pragma once

#include "platform/key_code.h"

namespace vx {

// Makes the menu bar's settings entries run here.
void install_setup_menu();

// The code a settings entry asked the screen to run (the restart after a new key
// layout); none when there is none. Taking it clears it.
KeyCode take_setup_request();

// Forgets a request (state reset between tests).
void reset_setup_menu();

}  // namespace vx
