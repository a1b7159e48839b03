// The tree cache file: one file per drive in the cache directory, holding one record
// per node in tree order, root first, with no header:
//   2 bytes  name size n (little-endian): the name's length plus one, at most 262
//   2 bytes  level (little-endian)
//   n bytes  the name and its terminating zero byte
// The root's name is the drive's mount point, so a cache of another mount is told apart.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "tree/tree_node.h"

namespace vx {

inline constexpr std::size_t kMaxTreeNameSize = 262;  // a record's name size, zero included

// The cache file of the drive mounted at `mount_point`: the mount point with "%" written
// as "%25" and "/" as "%2F" (so "/" gives "%2F"). Empty when there is no cache directory
// or the name would be too long for the file system.
std::string tree_cache_file(std::string_view cache_dir, std::string_view mount_point);

// Reads the file into `root` and new nodes after it. True when every byte of the file
// formed a record; false (and the tree freed) when it cannot be opened, is empty, ends
// inside a record or has bytes after the last one, or holds a record that no scan could
// have made: a name size of 0 or above 262, a name without its zero byte or with a "/"
// or a zero inside, a root that is not at level 0, a node that is not one level below
// an earlier one or one deeper than kMaxTreeLevel.
bool read_tree_file(const std::string& file, TreeNode& root);

enum class CacheWrite {
    written,
    skipped,  // a name does not fit a record; the old file stays as it was
    failed,   // the file could not be written; the old file stays as it was
};
// Writes the whole tree through a temporary name in the same directory, readable and
// writable by the owner only, and renames it into place.
CacheWrite write_tree_file(const std::string& file, const TreeNode& root);

}  // namespace vx
