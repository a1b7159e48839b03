// Writing a panel's list as a text file (" ^Write filelist      [ALT_Y]"): one line per
// entry with the name and what the panel's form shows of it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "panels/panel.h"
#include "panels/panel_view.h"

namespace vx {

// The root of the file system `path` lies on: its highest ancestor on the same device.
std::string drive_root_of(const std::string& path);

// The text of the list from position `first` on: each entry starts with a line feed.
std::string file_list_text(const Panel& panel, std::size_t first, const ViewOptions& options);

// Asks " Filename : " preset to the drive root of panel.path and `default_name`, and
// writes the text there. False when the input was not confirmed with Enter or the file
// could not be created (then "File open error" says so).
bool write_file_list(const Panel& panel, std::size_t first, std::string_view default_name,
                     const ViewOptions& options);

}  // namespace vx
