// What a tree scan shows and asks on the screen.
#pragma once

#include "tree/tree_scan.h"

namespace vx {

// The hooks of the window toolkit: the " Reading directory tree" box with its counter,
// the break-in question, and message boxes.
TreeHooks screen_tree_hooks();

}  // namespace vx
