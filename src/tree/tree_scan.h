// Building a drive's tree: the scan of a directory's subtree through directory file
// descriptors, loading a drive's tree from its cache file or by a scan, and re-scanning
// one node's subtree and splicing it back. None of it draws or reads a key; the screen's
// hooks are in tree_scan_dialog.h.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>

#include "tree/tree_node.h"

namespace vx {

// What a scan shows and asks, supplied by the caller; an empty hook does nothing (a
// scan without a screen).
struct TreeHooks {
    std::function<void()> begin;                      // a scan starts
    std::function<void(int directories)> progress;    // one more directory was added
    std::function<bool()> cancel;                     // polled per directory; true stops
    std::function<void()> end;                        // the scan is over
    std::function<void(const std::string&)> message;  // a box with this text
};

struct TreeOptions {
    std::string cache_dir;  // where the cache files live; empty: no cache file
    bool ascii = false;     // prefixes in plain ASCII ("/ASC", a non-UTF-8 locale)
    // Off: the next load reads one level (only the root's subdirectories). A subtree
    // refresh turns it on again, and it stays as the last operation left it.
    bool recursive = true;
    TreeHooks hooks;
};

struct ScanLimits {
    dev_t device = 0;  // the drive's file system; other file systems are not entered
    bool recursive = true;
    int depth_limit = 0;  // levels below the start node, 0 for no limit
};

struct ScanResult {
    int directories = 0;
    int unreadable = 0;            // directories that could not be read
    std::string first_unreadable;  // the full path of the first of them
    int first_error = 0;           // and its errno
    bool cancelled = false;        // the cancel hook stopped the scan
};

// Scans the directory `path`, whose node is `node` (with an empty subtree), and links
// its subdirectories after it in depth-first order, each directory's subdirectories in
// name order. Links are never followed, other file systems never entered, and an
// unreadable directory is counted and passed over.
ScanResult scan_directory(TreeNode& node, const std::string& path, const ScanLimits& limits,
                          const TreeHooks& hooks);

// The text of the one box after a scan that met unreadable directories:
// "Cant change to %s", plus " and %d more" when there were others.
std::string unreadable_text(const ScanResult& result);

enum class TreeLoad {
    cached,     // the cache file when it holds this drive's tree, else a scan
    rescan,     // a scan in any case
    save_only,  // write the tree in memory to the cache file, nothing else
};

// Fills `root` with the tree of the drive mounted at `mount_point`: from its cache file,
// or by a scan (then written to the cache file). A cache file of another mount point is
// not used.
void load_tree(TreeNode& root, const std::string& mount_point, TreeLoad how, TreeOptions& opts);

// Re-scans the node's subtree (depth_limit levels below it, 0 for all), splices it in
// place of the old one, writes the whole tree to the cache file and re-derives parents
// and prefixes. Turns the recursion switch on. Returns the node.
TreeNode& refresh_subtree(TreeNode& node, int depth_limit, TreeOptions& opts);

}  // namespace vx
