// The names of Vormix's own files beside the setup file, each in the configuration or
// state directory it belongs to, and the one way Vormix replaces such a file on disk.
#pragma once

#include <string>
#include <string_view>

#include "config/app_dirs.h"

namespace vx {

enum class SiblingFile {
    Associations,        // quick-start associations
    Archivers,           // archiver definitions
    UserMenu,            // the user pulldown menu
    KeywordColours,      // the editor's keyword colours
    Help,                // the help text
    LastDirectories,     // the panels' directories between runs
    TextHistory,         // history list 0: texts and commands
    DirectoryHistory,    // history list 1: directories
    HistoryExport,       // a history list written out as text
    EditorPositions,     // where each edited file was left
    EditorPositionsNew,  // the positions file while it is rewritten
    Metrics,             // lines-of-code metrics
    KeyLog,              // the key log of a test run
};

// The file's full name. It depends only on the directories, never on the setupPath
// field, which cannot hold every path.
std::string siblingFileName(const AppDirs& dirs, SiblingFile kind);
// The directory searched for "*.dat" user menus.
std::string userMenuDirectory(const AppDirs& dirs);

// Writes `bytes` to a temporary name in the file's directory (creating the directory
// when needed) and renames it into place, so the file is always either the old or the
// whole new one. A link is followed, so the file it names is replaced, not the link.
// False when nothing was replaced.
bool replaceFileContents(const std::string& path, std::string_view bytes);

}  // namespace vx
