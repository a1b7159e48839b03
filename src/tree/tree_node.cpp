// The tree chain's structure operations, derived fields, look-ups and steps.
#include "tree/tree_node.h"

#include <utility>
#include <vector>

#include "panels/mask.h"

namespace vx {

TreeNode::~TreeNode() {
    // Unlink one node at a time so a chain of any length frees without recursion.
    std::unique_ptr<TreeNode> rest = std::move(next);
    while (rest) rest = std::move(rest->next);
}

void free_tree(TreeNode& root) {
    root.next.reset();
    root.name.clear();
    root.prefix.clear();
    root.parent = nullptr;
}

TreeNode& insert_after(TreeNode& at, std::string name, std::uint16_t level) {
    auto node = std::make_unique<TreeNode>();
    node->name = std::move(name);
    node->level = level;
    node->prev = &at;
    node->next = std::move(at.next);
    if (node->next) node->next->prev = node.get();
    at.next = std::move(node);
    return *at.next;
}

void remove_subtree(TreeNode& node) {
    TreeNode* end = &node;
    while (end->next && end->next->level > node.level) end = end->next.get();
    if (end == &node) return;
    std::unique_ptr<TreeNode> removed = std::move(node.next);
    node.next = std::move(end->next);
    if (node.next) node.next->prev = &node;
    // `removed` frees the detached run here.
}

void link_parents(TreeNode& root) {
    root.parent = &root;
    // latest[L]: the most recent node of level L, whose parent a later sibling shares.
    std::vector<TreeNode*> latest{&root};
    for (TreeNode* n = root.next.get(); n; n = n->next.get()) {
        TreeNode* before = n->prev;
        if (n->level > before->level) {
            n->parent = before;
        } else if (n->level < latest.size() && latest[n->level]) {
            n->parent = latest[n->level]->parent;
        } else {
            n->parent = &root;
        }
        if (latest.size() <= n->level) latest.resize(n->level + 1u, nullptr);
        latest[n->level] = n;
    }
}

namespace {

struct PrefixGlyphs {
    const char* line;   // ─
    const char* tee;    // ├
    const char* elbow;  // └
    const char* bar;    // │
};
constexpr PrefixGlyphs kUnicodeGlyphs{"─", "├", "└", "│"};
constexpr PrefixGlyphs kAsciiGlyphs{"-", "+", "`", "|"};

}  // namespace

void build_prefixes(TreeNode& root, bool ascii) {
    const PrefixGlyphs& g = ascii ? kAsciiGlyphs : kUnicodeGlyphs;

    // Walking backward, seen[L] says whether a node of level L follows before the tree
    // returns above L: exactly "has a later sibling" for the next node of level L met.
    TreeNode* last = last_node(&root);
    std::vector<char> later;  // per node, in reverse order
    std::vector<char> seen;
    for (TreeNode* n = last; n; n = n->prev) {
        const std::size_t level = n->level;
        if (seen.size() <= level + 1) seen.resize(level + 2, 0);
        later.push_back(level != 0 && seen[level]);
        seen[level] = 1;
        for (std::size_t k = level + 1; k < seen.size(); ++k) seen[k] = 0;
    }

    // Walking forward, open[L] says whether the latest node of level L has a later
    // sibling, so its column carries the bar for every node in its subtree.
    std::vector<char> open;
    std::size_t i = later.size();
    for (TreeNode* n = &root; n; n = n->next.get()) {
        const bool has_later = later[--i] != 0;
        const std::size_t level = n->level;
        std::string p;
        p.reserve(4 * level + 6);
        for (std::size_t k = 0; k < level; ++k) {
            if (k < open.size() && open[k]) {
                p += g.bar;
                p += ' ';
            } else {
                p += "  ";
            }
        }
        p += level == 0 ? g.line : (has_later ? g.tee : g.elbow);
        p += g.line;
        n->prefix = std::move(p);
        if (open.size() <= level) open.resize(level + 1, 0);
        open[level] = has_later;
    }
}

namespace {

void append_name(std::string& path, std::string_view name) {
    if (path.empty() || path.back() != '/') path += '/';
    path += name;
}

// Deeper than any tree a scan builds; stops a damaged parent chain from looping.
constexpr std::size_t kMaxPathLevels = 1024;

}  // namespace

std::string node_path(const TreeNode* node) {
    if (!node) return "/";
    std::vector<const TreeNode*> chain;
    for (const TreeNode* n = node; n && chain.size() < kMaxPathLevels; n = n->parent) {
        chain.push_back(n);
        if (n->level == 0 || n->parent == n) break;
    }
    std::string path = chain.back()->name;
    for (auto it = chain.rbegin() + 1; it != chain.rend(); ++it) append_name(path, (*it)->name);
    return path;
}

TreeNode* find_node_by_path(std::string_view path, TreeNode* first) {
    if (!first) return nullptr;
    // paths[L]: the full path of the latest node of level L, built as the walk goes.
    std::vector<std::string> paths;
    if (first->level > 0) {
        paths.resize(first->level);
        const TreeNode* p = first->parent;
        for (std::size_t l = first->level; l-- > 0 && p;) {
            paths[l] = node_path(p);
            p = p->parent;
        }
    }
    for (TreeNode* n = first; n; n = n->next.get()) {
        const std::size_t level = n->level;
        if (paths.size() <= level) paths.resize(level + 1);
        std::string& mine = paths[level];
        if (level == 0) {
            mine = n->name;
        } else {
            mine = paths[level - 1];
            append_name(mine, n->name);
        }
        if (mine == path) return n;
    }
    return nullptr;
}

TreeNode* find_nearest_node(std::string_view path, TreeNode* first) {
    while (!path.empty()) {
        const std::size_t cut = path.rfind('/');
        if (cut == std::string_view::npos) return nullptr;
        if (cut == 0) return path.size() > 1 ? find_node_by_path("/", first) : nullptr;
        path = path.substr(0, cut);
        if (TreeNode* n = find_node_by_path(path, first)) return n;
    }
    return nullptr;
}

TreeNode* find_node_by_mask(TreeNode* first, std::string_view mask) {
    const Mask m(mask);
    for (TreeNode* n = first; n; n = n->next.get()) {
        if (m.matches(n->name)) return n;
    }
    return nullptr;
}

TreeNode* last_node(TreeNode* node) {
    if (!node) return nullptr;
    while (node->next) node = node->next.get();
    return node;
}

TreeNode* tree_root(TreeNode* node) {
    if (!node) return nullptr;
    while (node->prev) node = node->prev;
    return node;
}

TreeNode* next_same_level(TreeNode* node) {
    if (!node) return nullptr;
    TreeNode* n = node->next.get();
    for (; n; n = n->next.get()) {
        if (n->level == node->level) return n;
        if (!n->next) return n;
    }
    return node;
}

TreeNode* prev_with_level(TreeNode* node, int level) {
    for (TreeNode* n = node ? node->prev : nullptr; n; n = n->prev) {
        if (n->level == level) return n;
    }
    return nullptr;
}

TreeStep step_forward(TreeNode* node, std::size_t n) {
    while (n > 0 && node && node->next) {
        node = node->next.get();
        --n;
    }
    return {node, n};
}

TreeStep step_back(TreeNode* node, std::size_t n) {
    while (n > 0 && node && node->prev) {
        node = node->prev;
        --n;
    }
    return {node, n};
}

std::size_t node_index(const TreeNode* node) {
    std::size_t i = 0;
    for (const TreeNode* n = node ? node->prev : nullptr; n; n = n->prev) ++i;
    return i;
}

bool has_later_sibling(const TreeNode* node) {
    if (!node) return false;
    for (const TreeNode* n = node->next.get(); n; n = n->next.get()) {
        if (n->level == node->level) return true;
        if (n->level < node->level) return false;
    }
    return false;
}

}  // namespace vx
