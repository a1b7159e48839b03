// The directory tree of one drive: a flat, depth-first chain of TreeNodes, each with its
// depth, plus the operations that derive parents, full paths and line-drawing prefixes,
// the look-ups and the small steps the tree window moves by.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace vx {

// The deepest level a tree holds: a scan lists directories of this level but does not
// enter them, so a deeper node means a damaged cache file.
inline constexpr int kMaxTreeLevel = 255;

// One directory. The root (level 0) is named after the drive's mount point; every other
// node holds the directory's own name. A node's subtree is the run of nodes after it
// whose level is greater than its own. Each node owns the rest of the chain through
// `next`; freeing a chain never recurses, however long it is.
struct TreeNode {
    TreeNode* prev = nullptr;        // null at the root
    std::unique_ptr<TreeNode> next;  // null at the last node
    TreeNode* parent = nullptr;      // the root is its own parent (see link_parents)
    std::string prefix;              // the line drawing shown before the name
    std::uint16_t level = 0;         // 0 for the root, 1 for its subdirectories, ...
    std::string name;

    TreeNode() = default;
    ~TreeNode();
    TreeNode(const TreeNode&) = delete;
    TreeNode& operator=(const TreeNode&) = delete;

    // The name's length plus its terminating zero, as the cache file records it.
    std::size_t name_size() const { return name.size() + 1; }
};

// Frees every node after the root and clears the root's name and prefix.
void free_tree(TreeNode& root);

// Links a new node with this name and level right after `at`; returns it.
TreeNode& insert_after(TreeNode& at, std::string name, std::uint16_t level);

// Removes the node's subtree (every following node with a greater level).
void remove_subtree(TreeNode& node);

// Sets every node's parent: the root is its own parent, a node one level deeper than its
// predecessor gets the predecessor, other nodes the parent of the nearest earlier node
// of their own level.
void link_parents(TreeNode& root);

// Sets every node's prefix: two columns per level, "│ " under an ancestor that has a
// later sibling, then "├─" or "└─" for the node itself ("──" for the root). With
// `ascii` the characters are "|", "+", "`" and "-".
void build_prefixes(TreeNode& root, bool ascii);

// The full path: the root's name, then the names down to the node joined with "/". A
// null node gives "/". Needs link_parents.
std::string node_path(const TreeNode* node);

// The node whose full path equals `path` exactly, searching from `first`; null if none.
TreeNode* find_node_by_path(std::string_view path, TreeNode* first);
// The node of the longest leading part of the path (cut at its "/" again and again,
// the full path itself not tried) that is in the tree; null if none.
TreeNode* find_nearest_node(std::string_view path, TreeNode* first);
// The first node from `first` on whose name passes the mask (case-insensitive).
TreeNode* find_node_by_mask(TreeNode* first, std::string_view mask);

// Navigation over the chain.
TreeNode* last_node(TreeNode* node);
TreeNode* tree_root(TreeNode* node);
// The next node with the same level (the next sibling); the last node when there is none.
TreeNode* next_same_level(TreeNode* node);
// The nearest earlier node with this level (the parent when asked for level - 1); null
// when there is none.
TreeNode* prev_with_level(TreeNode* node, int level);

struct TreeStep {
    TreeNode* node = nullptr;
    std::size_t not_taken = 0;  // steps left when an end of the chain was reached
};
TreeStep step_forward(TreeNode* node, std::size_t n);
TreeStep step_back(TreeNode* node, std::size_t n);

// How many nodes come before this one.
std::size_t node_index(const TreeNode* node);
// Whether a following node of the same level comes before the tree returns above it.
bool has_later_sibling(const TreeNode* node);

}  // namespace vx
