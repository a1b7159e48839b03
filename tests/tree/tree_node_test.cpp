// The tree chain in memory: structure edits, parents, paths, look-ups and steps.
#include "tree/tree_node.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace vx {
namespace {

// /data
//   docs
//     old
//     new
//   src
//     lib
//   tmp
struct SmallTree : ::testing::Test {
    TreeNode root;
    TreeNode *docs, *old, *newer, *src, *lib, *tmp;

    SmallTree() {
        root.name = "/data";
        docs = &insert_after(root, "docs", 1);
        old = &insert_after(*docs, "old", 2);
        newer = &insert_after(*old, "new", 2);
        src = &insert_after(*newer, "src", 1);
        lib = &insert_after(*src, "lib", 2);
        tmp = &insert_after(*lib, "tmp", 1);
        link_parents(root);
        build_prefixes(root, false);
    }
};

TEST_F(SmallTree, ParentsPathsAndPrefixes) {
    const std::vector<std::pair<TreeNode*, TreeNode*>> parents{
        {&root, &root}, {docs, &root}, {old, docs}, {newer, docs},
        {src, &root},   {lib, src},    {tmp, &root}};
    for (const auto& [n, p] : parents) EXPECT_EQ(n->parent, p) << n->name;

    EXPECT_EQ(node_path(&root), "/data");
    EXPECT_EQ(node_path(newer), "/data/docs/new");
    EXPECT_EQ(node_path(nullptr), "/");

    std::vector<std::string> prefixes;
    for (TreeNode* n = &root; n; n = n->next.get()) prefixes.push_back(n->prefix);
    EXPECT_EQ(prefixes, (std::vector<std::string>{"──", "  ├─", "  │ ├─", "  │ └─", "  ├─",
                                                  "  │ └─", "  └─"}));

    TreeNode slash;
    slash.name = "/";
    insert_after(slash, "etc", 1);
    link_parents(slash);
    EXPECT_EQ(node_path(slash.next.get()), "/etc");
}

TEST_F(SmallTree, FindOperations) {
    EXPECT_EQ(find_node_by_path("/data/src/lib", &root), lib);
    EXPECT_EQ(find_node_by_path("/data/src/lib", src), lib);    // from inside the tree
    EXPECT_EQ(find_node_by_path("/data/SRC", &root), nullptr);  // names are exact
    EXPECT_EQ(find_node_by_path("/data", &root), &root);

    EXPECT_EQ(find_nearest_node("/data/src/lib/a/b", &root), lib);
    EXPECT_EQ(find_nearest_node("/data/docs/gone", &root), docs);
    EXPECT_EQ(find_nearest_node("/data/src", &root), &root);  // the path itself is not tried
    EXPECT_EQ(find_nearest_node("/elsewhere/x", &root), nullptr);

    EXPECT_EQ(find_node_by_mask(&root, "S*"), src);
    EXPECT_EQ(find_node_by_mask(lib, "?ld*|t*"), tmp);
    EXPECT_EQ(find_node_by_mask(&root, "x*"), nullptr);
}

TEST_F(SmallTree, NavigationSteps) {
    EXPECT_EQ(last_node(docs), tmp);
    EXPECT_EQ(tree_root(lib), &root);
    EXPECT_EQ(next_same_level(docs), src);
    EXPECT_EQ(next_same_level(newer), lib);  // the next node of that level, further on
    EXPECT_EQ(next_same_level(lib), tmp);    // none left: the last node
    EXPECT_EQ(prev_with_level(lib, 1), src);
    EXPECT_EQ(prev_with_level(src, 1), docs);
    EXPECT_EQ(prev_with_level(docs, 1), nullptr);

    const TreeStep fwd = step_forward(src, 5);
    EXPECT_EQ(fwd.node, tmp);
    EXPECT_EQ(fwd.not_taken, 3u);
    const TreeStep back = step_back(old, 1);
    EXPECT_EQ(back.node, docs);
    EXPECT_EQ(back.not_taken, 0u);
    EXPECT_EQ(node_index(lib), 5u);

    EXPECT_TRUE(has_later_sibling(docs));
    EXPECT_TRUE(has_later_sibling(old));
    EXPECT_FALSE(has_later_sibling(newer));
    EXPECT_FALSE(has_later_sibling(lib));
    EXPECT_FALSE(has_later_sibling(tmp));
}

TEST_F(SmallTree, RemoveSubtreeAndFree) {
    remove_subtree(*docs);
    EXPECT_EQ(docs->next.get(), src);
    EXPECT_EQ(src->prev, docs);
    remove_subtree(*tmp);  // no subtree: nothing changes
    EXPECT_EQ(node_index(tmp), 4u);
    remove_subtree(root);
    EXPECT_EQ(root.next, nullptr);

    // A chain far longer than the stack could unwind recursively frees node by node.
    TreeNode* at = &root;
    for (int i = 0; i < 300000; ++i) at = &insert_after(*at, "d", 1);
    free_tree(root);
    EXPECT_EQ(root.next, nullptr);
    EXPECT_TRUE(root.name.empty());
}

// The deepest tree a scan makes: a chain down to level 254 of 255-byte names (a path
// of some 64 KiB), then many directories at level 255. Finding a node and building the
// prefixes cost each node about its own name and level; copying each node's whole path
// or prefix state instead would move gigabytes here.
TEST(DeepTree, PathsAndPrefixesAtTheDeepestLevel) {
    TreeNode root;
    root.name = "/deep";
    std::string path = root.name;
    TreeNode* at = &root;
    for (int level = 1; level < kMaxTreeLevel; ++level) {
        const std::string name(255, static_cast<char>('a' + level % 26));
        path += "/" + name;
        at = &insert_after(*at, name, static_cast<std::uint16_t>(level));
    }
    constexpr int kBottom = 40000;
    for (int i = 0; i < kBottom; ++i) {
        at = &insert_after(*at, std::string(240, 'z') + std::to_string(i), kMaxTreeLevel);
    }
    link_parents(root);
    build_prefixes(root, true);

    const std::string last = path + "/" + at->name;
    EXPECT_EQ(find_node_by_path(last, &root), at);
    EXPECT_EQ(find_node_by_path(path + "/missing", &root), nullptr);
    EXPECT_EQ(node_path(at), last);
    // Every ancestor is the last of its level: blank columns all the way down.
    const std::string blank(2 * kMaxTreeLevel, ' ');
    EXPECT_EQ(at->prefix, blank + "`-");
    EXPECT_EQ(at->prev->prefix, blank + "+-");
    EXPECT_EQ(root.next->prefix, "  `-");
}

}  // namespace
}  // namespace vx
