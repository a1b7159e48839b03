// The State window: a summary of one panel (counts, sizes, its drive and free memory)
// drawn in place of the other panel of a two-list layout while the user asks for it.
#pragma once

#include <string>

#include "panels/panel.h"

namespace vx {

struct Drive;

// Files and directories of a panel's list; ".." counts as a directory, an empty
// listing's placeholder as neither.
struct EntryCounts {
    int files = 0;
    int directories = 0;
};
EntryCounts count_files_and_dirs(const Panel& panel);

// The "C:" of the drive row: the drive's letter, else its mount point shortened from the
// left, right-aligned in six cells. Without a drive, the mount point the path lies on.
std::string state_drive_field(const Drive* drive, const std::string& path);

// Draws the State window of `panel` into the window of its other panel (next_panel,
// else prev_panel; nothing without one). `drive` is the drive of panel.path as the
// caller's drive table knows it, or null. The window shows a single frame titled
// " State  " until the panel is drawn again; its record keeps its own title and frame.
void show_state_window(const Panel& panel, const Drive* drive);
// Clears the other panel's window again, puts its own frame back and draws the separator
// above its counters.
void clear_state_window(const Panel& panel);

}  // namespace vx
