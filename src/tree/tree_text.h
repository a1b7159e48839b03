// The tree export: the tree as a text file, one line per directory with its line-drawing
// prefix, for reading or printing outside Vormix.
#pragma once

#include <string>
#include <string_view>

#include "tree/tree_node.h"

namespace vx {

// Writes one line "<prefix><name>\n" per node, root first. False when the file could not
// be created or written.
bool write_tree_text_file(const std::string& file, const TreeNode& root);

// Asks " Filename : " (preset to `default_name` in the current directory) and writes the
// tree there; "File open error %s \n" when that fails. Nothing happens after Esc.
void write_tree_text(const TreeNode& root, std::string_view default_name);

}  // namespace vx
