// Small panel helpers the panel screen and its command components share: the read
// options a list is read with, new panels on a start directory, the display forms.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "panels/directory_reader.h"
#include "panels/panel.h"

namespace vx {

// How a list is read: its sort (the panel's own, else the setup's), hidden files, drives.
ReadOptions read_options(const Panel& panel);

// The program's working directory ("/" when it cannot be told).
std::string current_directory();

// A start directory that exists is entered; anything else leaves the panel where the
// program is, without a word. The list is read when `read` says so.
void enter_start_directory(Panel& panel, const std::string& dir, bool read = true);

// A new panel in `layout` on `dir` (see enter_start_directory).
std::unique_ptr<Panel> make_panel(std::uint32_t layout, const std::string& dir, bool read = true);

// The display form of a display-mode number (0 short, 1 full, 2 long).
std::uint32_t display_form_for(int mode);
// Space: short, full, long and round again.
std::uint32_t next_display_form(const Panel& panel);

// "C:" for the third drive: change_panel_directory takes it to the directory last shown
// on that drive.
std::string drive_path(int index);

}  // namespace vx
