// The file commands of the main loop: copy, move, delete, rename, make directory and
// attributes, for the entry under the cursor and for the selected entries.
#pragma once

#include "panels/panel.h"
#include "shell/command_table.h"

namespace vx {

// What a file command changed, for the loop's refresh.
enum class FileChange {
    Nothing,     // nothing on disk changed (or the command was left)
    Entry,       // only the entry under the cursor changed
    ThisList,    // the active list changed; its entries were updated in place
    ReadThis,    // the active list must be read again
    ReadBoth,    // both lists must be read again (a copy or move target)
};

// Runs one of the file commands on the active panel.
FileChange run_file_command(CommandId id, Panel& active);

}  // namespace vx
