// The program's drive table, without the drive screens: what engines may use.
#pragma once

#include <memory>

#include "platform/drives.h"

namespace vx {

// The drive table of the run, made and read on first use.
DriveTable& drive_table();
// Tests put a table over a fixture mount table here; nullptr drops it, so the next
// drive_table() makes the real one again. Free-space readings of the old table are
// forgotten.
void install_drive_table(std::unique_ptr<DriveTable> table);

}  // namespace vx
