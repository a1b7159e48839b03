// Editing Vormix's own files from the settings: the association, archiver and user
// menu files open in the internal editor; one that is missing is first written from
// the built-in text Vormix uses while it is missing.
#pragma once

#include <functional>
#include <string>

namespace vx {

// The built-in texts of Vormix's own files, installed by the components that read them
// (an empty one: the file starts empty).
struct BuiltinDefaults {
    std::function<std::string()> associations;
    std::function<std::string()> archivers;
    std::function<std::string()> user_menu;
};
BuiltinDefaults& builtin_defaults();

// Opens `path` in the editor; a missing file is first written from `builtin`.
void edit_own_file(const std::string& path, const std::function<std::string()>& builtin);

// The " Se^tup" entries that edit a file: " ^Preferences" (associations), " Arc^hiver"
// and " ^Define userpulldown" (a "*.dat" file picked in the configuration directory).
void edit_setup_own_file(int settings_action_number);

}  // namespace vx
