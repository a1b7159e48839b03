#include "editor/open_editor.h"

#include "editor/editor_commands.h"
#include "editor/editor_screen.h"

namespace vx::editor {

// The search text the editor starts with is the shared one (" Define Textsearch "), so
// a file opened from a match searches the same text again.
int open_editor(const std::string& name, KeyCode initial_key, bool restore) {
    install_load_preview();
    const LoadOutcome loaded = load_named(name);
    if (!loaded.buffer || loaded.result == kLoadCancelled) return kLoadCancelled;
    run_editor(*loaded.buffer, initial_key, restore);
    return loaded.result;
}

}  // namespace vx::editor
