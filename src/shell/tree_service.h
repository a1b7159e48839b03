// The directory tree as the main loop and the copy commands use it: one tree of the
// drive last shown (its window reloads it when the drive changes), the options it is
// read with, and the chooser that picks a directory from it.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/screen_image.h"
#include "shell/start_options.h"
#include "tree/tree_node.h"
#include "tree/tree_window.h"

namespace vx {

// Where the tree cache files go (set at start; empty: no cache files).
void set_tree_cache_directory(std::string dir);

// The program's tree and the options it is read with.
TreeNode& program_tree();
TreeOptions& tree_options();

// The window's view of the program for a key layout: drive services, the subtree delete,
// the preferences that concern the tree.
TreeWindowEnv tree_environment(KeyLayout layout);

// The deletion of every directory below a directory, for the tree window's Del.
void set_subtree_delete(std::function<bool(const std::string& dir)> remove);

// The chooser: the tree of the drive of `start_dir` in a window at `place` (a whole
// panel window, 0-based as Window::left and top count); the directory chosen with
// Enter, or nothing.
std::optional<std::string> pick_directory(const std::string& start_dir, const Rect& place,
                                          KeyLayout layout);

// A directory deleted or made elsewhere: the tree in memory follows (when it holds that
// drive), and its cache file is rewritten.
void tree_directory_removed(const std::string& path);
void tree_directory_added(const std::string& path);

// For tests: forgets the tree and the settings.
void reset_tree_service_for_tests();

}  // namespace vx
