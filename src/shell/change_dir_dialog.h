// The quick directories: thirty paths kept in the setup record in three pages of ten, the
// first page bound to CTRL_F1 ... CTRL_F10, with the dialogs that edit them and choose one.
#pragma once

#include <optional>
#include <string>

#include "platform/key_code.h"

namespace vx {

inline constexpr int kQuickDirectoriesPerPage = 10;
inline constexpr int kQuickDirectoryPages = 3;
inline constexpr int kQuickDirectoryCount = kQuickDirectoriesPerPage * kQuickDirectoryPages;
// The bytes a quick directory may hold: its setup field less the terminating NUL.
inline constexpr int kQuickDirectoryMaxBytes = 80;

// Quick directory n (1..30, page by page; 1..10 are CTRL_F1 ... CTRL_F10). Nothing when
// n is out of range or the directory is not set.
std::optional<std::string> quickDirectory(int n);
// The quick directory bound to `key` (CTRL_F1 ... CTRL_F10); nothing for any other key.
std::optional<std::string> quickDirectoryForKey(KeyCode key);
// Stores `path` as quick directory n (an empty path clears it). A path longer than
// kQuickDirectoryMaxBytes is refused with a message and the old value stays; false then,
// and for n out of range.
bool storeQuickDirectory(int n, const std::string& path);

// " Define Directories ": ten fields "CTRL-F01  : " ... and the button "More Directories"
// stepping through the three pages. Edits are kept as typed, also after ESC, as in every
// settings form. Returns the form's result (Enter, ESC, or 0 when it could not open).
KeyCode runDefineDirectoriesDialog();

// " Change Directory ": the set directories of a page as buttons, starting on the first
// page; "More Directories" steps the page. Returns the directory chosen, nothing after ESC.
// The caller changes to it (change_panel_directory).
std::optional<std::string> runChangeDirectoryDialog();

}  // namespace vx
