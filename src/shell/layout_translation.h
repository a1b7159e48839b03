// The COMMANDER key layout: its keys turned into the codes of the shared command table
// before the loop dispatches them. The VORMIX and ARBOR layouts pass keys unchanged.
#pragma once

#include <string_view>

#include "platform/key_code.h"
#include "shell/start_options.h"

namespace vx {

// What the entry under the cursor is, as far as the translation cares.
enum class CursorEntry { Nothing, Directory, File };

// The state of the loop the translation depends on.
struct TranslationContext {
    bool user_keys_active = false;   // a user function-key set is active
    bool command_line_text = false;  // the command line holds text
    bool user_screen = false;        // the output of the last command is shown
    bool ctrl_held = false;          // Ctrl is held down (the shift state of the key)
    int selected = 0;                // selected entries of the active panel
    CursorEntry cursor = CursorEntry::Nothing;
    std::string_view cursor_name;  // the name of the entry under the cursor
};

// The code the loop dispatches for a key it read: in the COMMANDER layout the translated
// key, menu code or command code, in the other layouts `key` itself. What a menu hands
// back is dispatched as it is; it never comes through here.
KeyCode translate(KeyLayout layout, KeyCode key, const TranslationContext& context);

// Makes the line editor follow the key layout in force (the setup's, read at each key):
// under COMMANDER the grey keypad keys "+", "-" and "*" end an edit and go back to the
// caller, so that the command line hands them to the loop, which selects with them.
void install_line_editor_layout_hook();

// Whether a name ends in one of the archive extensions Enter opens as an archive panel.
bool has_archive_extension(std::string_view name);

}  // namespace vx
