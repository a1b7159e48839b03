// The panel's rename command: the two-line input on the screen around the rename engine.
#pragma once

#include <cstddef>

#include "panels/panel.h"

namespace vx {

// The rename command for the entry at `cursor` (not in archive panels or find lists):
// " Rename File : %-13s\n New Name    : " at column 10, ten rows below the current
// window's top; after Enter the entry is renamed, or "Rename Error  %s -> %s " shows and
// nothing changes. The entry keeps its place in the list with its new name (an entry
// moved into another directory leaves the list). True when the list changed.
bool rename_entry(Panel& panel, std::size_t cursor);

}  // namespace vx
