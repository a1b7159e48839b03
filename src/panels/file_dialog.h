// The file selection dialog: a small file list in a framed window with a path line and
// a key help line, for picking a file to edit or a user menu file; fed by a callback
// instead of a directory, it picks one of the editor's open files.
#pragma once

#include <optional>
#include <string>

#include "panels/directory_reader.h"
#include "panels/sort.h"

namespace vx {

// Modes of pickFile: these two browse the file system; any other lists the callback's
// entries (the editor's open files use kFileDialogList).
inline constexpr int kFileDialogBrowse = 0;
inline constexpr int kFileDialogBrowseUnsorted = 2;
inline constexpr int kFileDialogList = 20;

// The narrow list format: columns this wide.
inline constexpr int kFileDialogNarrowColumn = 15;

// What the dialog takes from the program's settings.
struct FileDialogOptions {
    SortMode sort = SortMode::name;  // the sort mode in force
    bool show_hidden = true;         // " Show also hidden files"
    int key_layout = 0;              // the key layout, for drawing the entries
};

// Shows the dialog and returns the chosen file, or nothing after ESC.
//
// `columnWidth` picks the format it opens in: a positive width the narrow columns, 0
// full-width lines. `start` is a directory followed by the mask as its last component
// ("/home/u/.config/vormix/*.dat"; no directory: the current one). The browsing modes
// change to that directory, return the chosen file's full path (or, after Tab, the text
// typed, exactly) and go back to the program's directory at the end; they list with the
// sort mode in force (mode 0) or unsorted (other modes, "#" re-reads with the sort mode
// in force). Other modes list what `source` supplies and return the bare name.
std::optional<std::string> pickFile(int columnWidth, const std::string& start, int mode,
                                    const EntrySource& source = {},
                                    const FileDialogOptions& options = {});

}  // namespace vx
