// The editor's entry from the rest of the program: the panels' commands, the start-up's
// file argument, the viewer's "E" and the text search's edit answer, the settings
// entries that edit Vormix's own files, and the command runner's editor marker.
#pragma once

#include <string>

#include "platform/key_code.h"

namespace vx::editor {

// What loading the file gave.
inline constexpr int kLoadDone = 13;       // loaded, or found already loaded
inline constexpr int kLoadCancelled = 27;  // stopped by the user or out of memory
inline constexpr int kLoadOpenError = 1;   // could not be opened: an empty buffer of that name

// Loads `name` and runs the editor on it until the last file is closed; `initial_key`
// is handled as if typed first (0: none), `restore` puts the cursor where it stood when
// the file was last saved. Returns what loading the file gave.
int open_editor(const std::string& name, KeyCode initial_key = KeyCode(0), bool restore = true);

}  // namespace vx::editor
