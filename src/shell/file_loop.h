// The file loop: the panels, the menu bar and the key bars that the user sees as Vormix,
// and the loop that reads one key at a time, runs its command and refreshes the panels.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "ui/modal_loop.h"  // set_key_wait_hook

namespace vx {

// How a file loop ended: the screen is rebuilt (and, for the second, the user menu comes
// first); any other value leaves the program.
inline constexpr int kOutcomeRestart = 170;
inline constexpr int kOutcomeRestartUserMenu = 187;
inline constexpr int kOutcomeLeave = 0x1B;

// File loops run inside each other ("Next file list"); a request for one more is ignored.
inline constexpr int kMaxFileLoops = 20;

// Creates the panels for `display_layout` (the panel layout values of panels/panel.h),
// enters the start directories that exist (an empty or missing one leaves the panel in
// the current directory), runs the loop and returns its outcome.
int open_file_loop(std::uint32_t display_layout, const std::string& first_dir,
                   const std::string& second_dir);

// How many file loops are running now.
int running_file_loops();

// Where each outermost loop writes its panels' directories when it ends; empty: nowhere.
void set_last_directories_file(std::string path);

// The active list's directory when the last outermost loop ended (empty before), for
// --print-last-dir.
const std::string& last_active_directory();

// Called after a resize, before the loop lays out its windows again, so that whatever
// lies under the panels (the background and the OS text) is drawn at the new size first.
void set_backdrop_painter(void (*paint)());

}  // namespace vx
