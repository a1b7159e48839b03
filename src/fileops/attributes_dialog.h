// The attribute, time and date dialog for one entry.
#pragma once

#include <cstdint>
#include <string>

namespace vx {

// The dialog for one entry: its name, time, date and attribute letters; A, H, R and S
// flip an attribute, T edits the time and then the date (files only), Enter or Esc end
// it. `attributes` is shown when the entry can no longer be looked up.
void attribute_dialog(const std::string& path, std::uint8_t attributes);

}  // namespace vx
