// The start options: what the command line, the environment and the kernel tell
// Vormix when it starts. Filled once, kept for the whole run.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "config/app_dirs.h"

namespace vx {

enum class KeyLayout : int { Vormix = 0, Commander = 1, Arbor = 2 };

// What the program is asked to do besides running the file manager.
enum class StartAction { Run, Keys, Help, Version, Error };

struct StartOptions {
    StartAction action = StartAction::Run;
    std::string error;                 // for StartAction::Error

    bool ascii_frames = false;         // /ASC
    bool dir_diagnostics = false;      // /FS
    bool key_log = false;              // /TST
    bool user_menu_first = false;      // /MEN
    int trace = 0;                     // /VXTn
    std::optional<KeyLayout> layout;   // /VX, /NC, /AR
    int screen_rows = 0;               // /Zn
    int screen_columns = 0;            // /Sn
    bool screen_from_command_line = false;
    int editor_line = 0;               // /ELn
    int editor_column = 0;             // /ERn
    std::string first_dir, second_dir; // /1path, /2path, or existing directories given
    std::string file_argument;         // a file to edit instead of the panels
    std::string print_last_dir;        // --print-last-dir FILE: the active directory at the end
};

// Parses the arguments after the program name. Arguments keep their case.
StartOptions parse_command_line(const std::vector<std::string>& args);
StartOptions parse_command_line(int argc, char** argv);

// The screen size a setup screen mode stands for (columns, rows); any other mode 80 x 25.
std::pair<int, int> screen_mode_size(int mode);

// The size to ask the terminal for at a console start, if any: the command line's
// /Z and /S (0 meaning 80 columns or 25 rows), remembered from the first call, or the
// setup mode when the user picked one in this run. nullopt: keep the terminal's size.
class ScreenSizeRule {
public:
    std::optional<std::pair<int, int>> decide(const StartOptions& opts, int setup_mode,
                                              bool mode_picked_by_user);

private:
    std::optional<std::pair<int, int>> remembered_;
};

// The setup file's path and the tree cache directory, from Vormix's directories.
std::string setup_file_name(const AppDirs& dirs);
// Derives the tree cache directory and creates it (silently, if it cannot).
std::string make_tree_cache_directory(const AppDirs& dirs);

// "LINUX %d.%d" from a kernel release such as "6.1.0-18-amd64"; at most 200 bytes.
std::string os_text(const std::string& kernel_release);
std::string os_text();

// The usage text of --help.
std::string usage_text();

}  // namespace vx
