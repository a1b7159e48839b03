// Listing archive members in an archive panel: members of the shown archive directory
// as files, deeper members as the subdirectory they lie in, each listed once.
#pragma once

#include "panels/panel.h"
#include "panels/sort.h"

namespace vx {

// Adds one member (its name is the full path inside the archive, "/" or "\" separated)
// to the panel; `member.name` is shortened to what is listed. True when it was added.
bool insert_archive_member(Panel& panel, FileEntry& member, SortMode mode);

}  // namespace vx
