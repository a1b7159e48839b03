// The key reader's calls into the toolkit: the macro recorder's messages, the
// "Replay: " count input and the help key.
#pragma once

namespace vx {

// Installs the hooks on the key reader (after the screen and key reader are set up).
void installToolkitKeyHooks();

}  // namespace vx
