// The editor's full screen: the edited files one at a time in a window between a top
// row (menu bar, or the name and status in the COMMANDER layout) and a bottom row (name
// and status, or the function-key bar), the line editor on the cursor line, the command
// line, and every key of the editor. It runs on the shared modal loop and ends when the
// last file is closed.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "platform/key_code.h"

namespace vx::editor {

class EditBuffer;

// The calls into the layers above the editor (installed by the shell; each may be
// empty, and the editor then says the command is not available yet).
struct EditorHooks {
    // Runs a command line through the shell. `keep_resident`: the "~NSWP" form, which
    // keeps Vormix as it is while the command runs.
    std::function<void(const std::string& command, bool keep_resident)> run_command;
    // " S^hell": an interactive shell.
    std::function<void()> run_shell;
    // The help command for a word ("_vxhelp" with the word quoted for the shell).
    std::function<void(const std::string& word)> help_on_word;
};
EditorHooks& editor_hooks();

// Where the next editor start puts the cursor (the start-up's /EL and /ER): a line
// (1-based) and a column counted from 1, 0 meaning the first. Used once.
void set_start_position(long line, int column);

// Runs the editor on `buffer` (already in the list of edited files) until the last
// file is closed. `initial_key` is handled as if typed first (0: none); `restore` puts
// the cursor at the pending start position or where the file was left last time.
void run_editor(EditBuffer& buffer, KeyCode initial_key, bool restore);

// Long files show their first screen while they are read (see set_load_preview); a
// hook already set stays.
void install_load_preview();

// The editor's key translation of the COMMANDER layout (keys it does not translate come
// back unchanged).
KeyCode commander_editor_key(KeyCode key);

// How many saves succeeded in this run (the panels re-read their lists after one).
std::size_t saved_files();

// Forgets the hooks, the pending start position and the tab display (tests).
void reset_editor_screen();

}  // namespace vx::editor
