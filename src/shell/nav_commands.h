// Moving about: the cursor, entering and leaving directories, the other list, clicks,
// "Goto :", drives, the Change Directory dialog, quick directories, the tree, and the
// stored directory list.
#pragma once

#include "shell/command_registry.h"

namespace vx {

// Backspace, and Left or PgUp on the first entry: the parent directory, the cursor on
// the directory left (a vanished one goes to its nearest existing parent).
void go_up(CommandContext& ctx);

}  // namespace vx
