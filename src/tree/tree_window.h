// The tree window: a drive's directory tree one directory per row, to move through,
// search, expand and collapse, re-read, make and delete directories in, switch drives,
// and finally choose a directory. It runs as a chooser, as the tree beside a file list
// (handing keys back to the main loop) or as a view drawn once.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/key_code.h"
#include "platform/screen_image.h"
#include "tree/tree_node.h"
#include "tree/tree_scan.h"
#include "ui/window.h"

namespace vx {

enum class TreeMode : int {
    view = 0,         // interactive view: Enter and Esc go back to the starting directory
    pick = 2,         // choose a directory: Enter changes to it and returns its path
    draw_once = 5,    // draw and return at once with Esc
    beside_list = 6,  // the tree beside a file list: keys it does not use go to the loop
};

enum class TreeKeyLayout { vormix, commander, arbor };

// The key of a left click on the tree's rows (a double click on the same cell arrives as
// Enter). The chooser and the view install a mouse zone for their rows; beside a list the
// main loop's zone over the tree window delivers it.
inline constexpr KeyCode kTreeClickKey{kZoneKeyBase};

// What the window needs from the rest of the program. Empty callbacks fall back to the
// panels' drive services; delete_subtrees has no fallback (Del then does nothing).
struct TreeWindowEnv {
    TreeOptions* options = nullptr;  // cache directory, ASCII prefixes, hooks, recursion
    TreeKeyLayout layout = TreeKeyLayout::vormix;
    bool key_bar = true;  // the command window is on
    // The preference " Refresh tree automatic without question": when on, a directory
    // that cannot be found or entered asks " %s, Read Tree  ? " first.
    bool ask_before_reading = false;
    // The drive root (mount point) of a directory.
    std::function<std::string(const std::string& dir)> drive_root;
    // Deletes every directory below `dir`; true when that was done.
    std::function<bool(const std::string& dir)> delete_subtrees;
    // Ctrl+letter: makes drive 1..26 current; false when it is not ready (the callback
    // has then told the user).
    std::function<bool(int drive)> change_drive;
    std::function<void()> pick_drive;         // ","
    std::function<void()> drive_information;  // "?"
};

struct TreeResult {
    std::optional<std::string> path;  // the chosen directory, if any
    KeyCode key;                      // the key that ended the window
};

// Maps a key for the current key layout. `ends` is set when the window should end with
// the (translated) key.
KeyCode translate_tree_key(KeyCode key, bool& ends, TreeKeyLayout layout);

// One row inside the current window: the node's prefix at x, its name at x + 2 * level
// + 2, cut to the space left or to its own length + 1, in the "Select files" colour
// when highlighted.
void draw_tree_row(const TreeNode& node, int x, int y, int name_width, std::uint8_t colour,
                   bool highlight);
// Rows 1 .. height - 2 of the window from `first` on, the rest blank.
void draw_tree_rows(const TreeNode* first, Window& window);

// Runs the tree in an open window. `start_dir` is where the cursor starts and what the
// view modes go back to (the current directory when empty).
TreeResult run_tree_window(Window& window, TreeMode mode, TreeNode& root,
                           const std::string& start_dir, TreeWindowEnv& env);

// Opens the window at `place` (0-based cells with its frame, as Window::left and top
// count) in `slot` (unless it is open already) and runs it. The
// chooser and the view close it afterwards; the tree beside a list and the drawn view
// leave it open.
TreeResult open_tree_window(const std::string& start_dir, TreeMode mode, Rect place,
                            WindowSlot& slot, TreeNode& root, TreeWindowEnv& env);

}  // namespace vx
