// The tree chain's structure operations, derived fields, look-ups and steps.
#include "tree/tree_node.h"

#include <utility>
#include <vector>

#include "panels/mask.h"
#include "platform/file_services.h"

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
    // Every level below a node's own is forgotten by cutting the vector, so each node
    // costs as much as its level changes from the one before, not the tree's depth.
    TreeNode* last = last_node(&root);
    std::vector<char> later;  // per node, in reverse order
    std::vector<char> seen;
    for (TreeNode* n = last; n; n = n->prev) {
        const std::size_t level = n->level;
        seen.resize(level + 1, 0);
        later.push_back(level != 0 && seen[level]);
        seen[level] = 1;
    }

    // Walking forward, `columns` holds the columns left of the latest node's children:
    // per level a bar when the latest node of that level has a later sibling, else
    // blanks; ends[L] is its length in bytes in front of level L. A node takes the part
    // in front of its own level and adds its own two cells.
    std::string columns;
    std::vector<std::size_t> ends{0};
    std::size_t i = later.size();
    for (TreeNode* n = &root; n; n = n->next.get()) {
        const bool has_later = later[--i] != 0;
        const std::size_t level = n->level;
        // A node at most one level below the one before it (as every scan makes) finds
        // its columns ready; a damaged chain gets blank columns for the missing levels.
        while (ends.size() <= level) {
            columns.resize(ends.back());
            columns += "  ";
            ends.push_back(columns.size());
        }
        columns.resize(ends[level]);
        ends.resize(level + 1);

        const char* own = level == 0 ? g.line : (has_later ? g.tee : g.elbow);
        n->prefix.reserve(columns.size() + std::char_traits<char>::length(own) +
                          std::char_traits<char>::length(g.line));
        n->prefix.assign(columns);
        n->prefix += own;
        n->prefix += g.line;

        if (has_later) {
            columns += g.bar;
            columns += ' ';
        } else {
            columns += "  ";
        }
        ends.push_back(columns.size());
    }
}

namespace {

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
    for (auto it = chain.rbegin() + 1; it != chain.rend(); ++it) fs::append_name(path, (*it)->name);
    return path;
}

TreeNode* find_node_by_path(std::string_view path, TreeNode* first) {
    if (!first) return nullptr;
    // `walk` is the full path of the latest node; ends[L] its length up to the end of
    // the node of level L on the way there. A node cuts it back to its parent's path and
    // adds its own name, so each node costs its name, not its whole path.
    std::string walk;
    std::vector<std::size_t> ends;
    if (first->level > 0) {
        // Starting inside the tree: the paths of the start's ancestors, root first.
        std::vector<const TreeNode*> up;
        for (const TreeNode* p = first->parent; p && up.size() < first->level; p = p->parent) {
            up.push_back(p);
            if (p->level == 0 || p->parent == p) break;
        }
        ends.assign(first->level - up.size(), 0);
        for (auto it = up.rbegin(); it != up.rend(); ++it) {
            if (it == up.rbegin()) {
                walk = (*it)->name;
            } else {
                fs::append_name(walk, (*it)->name);
            }
            ends.push_back(walk.size());
        }
    }
    for (TreeNode* n = first; n; n = n->next.get()) {
        const std::size_t level = n->level;
        if (level == 0) {
            walk = n->name;
            ends.clear();
        } else {
            // A missing level (a damaged chain) joins on to the deepest path known.
            if (ends.size() < level) ends.resize(level, ends.empty() ? 0 : ends.back());
            walk.resize(ends[level - 1]);
            fs::append_name(walk, n->name);
        }
        ends.resize(level);
        ends.push_back(walk.size());
        if (walk == path) return n;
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
