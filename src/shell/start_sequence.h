// The life of a run once the terminal is up: the passes that show the start windows and
// open the first file loop, the restarts a pass may ask for, and the shut-down.
#pragma once

#include "config/app_dirs.h"
#include "shell/start_options.h"

namespace vx {

// Runs passes until one ends with an outcome other than a restart. The setup must be
// loaded and the screen and key reader installed. Returns the exit code (0).
int run_start_sequence(const StartOptions& opts, const AppDirs& dirs);

}  // namespace vx
