// Running programs from the panels (exec_commands.cpp registers the commands).
#pragma once

namespace vx {

// Gives the command executor the internal editor and viewer for "[VXEDIT]" and
// "[VXVIEW]" (they live above it). Called once at start.
void install_exec_hooks();

}  // namespace vx
