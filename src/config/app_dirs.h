// Where Vormix keeps its own files: one directory named by $VORMIX, or the XDG
// configuration, state and cache directories, each created when first needed.
#pragma once

#include <functional>
#include <string>

namespace vx {

struct AppDirs {
    std::string config;  // setup, associations, archivers, user menus, keyword colours, help
    std::string state;   // last directories, histories, editor positions, key log
    std::string cache;   // tree cache files
    bool single = false; // all three are the $VORMIX directory
};

using EnvLookup = std::function<const char*(const char*)>;

// Works the directories out from the environment (VORMIX, XDG_*_HOME, HOME).
AppDirs find_app_dirs(const EnvLookup& env);
// The same from the process environment.
AppDirs find_app_dirs();

// Creates `dir` and its missing parents (mode 0700 for new ones). True when it exists.
bool ensure_directory(const std::string& dir);

}  // namespace vx
