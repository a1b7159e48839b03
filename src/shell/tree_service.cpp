// The program's tree and the chooser built on the tree window.
#include "shell/tree_service.h"

#include <memory>

#include "config/setup_file.h"
#include "platform/file_services.h"
#include "tree/tree_scan.h"
#include "tree/tree_scan_dialog.h"
#include "ui/window.h"

namespace vx {

namespace {

// Process-wide state behind every function here, reached only through service(). Both change
// functions return at once while root's name is empty.
struct TreeService {
    std::unique_ptr<TreeNode> root = std::make_unique<TreeNode>();
    TreeOptions options;
    // Handed to tree windows as delete_subtrees. tree_environment copies it, so a later
    // set_subtree_delete does not reach an environment already built.
    std::function<bool(const std::string&)> remove;
    bool hooks_set = false;
};

TreeService& service() {
    static TreeService s;
    return s;
}

TreeKeyLayout tree_layout(KeyLayout layout) {
    switch (layout) {
        case KeyLayout::Commander: return TreeKeyLayout::commander;
        case KeyLayout::Arbor: return TreeKeyLayout::arbor;
        default: return TreeKeyLayout::vormix;
    }
}

}  // namespace

void set_tree_cache_directory(std::string dir) { service().options.cache_dir = std::move(dir); }

TreeNode& program_tree() { return *service().root; }

TreeOptions& tree_options() {
    TreeService& s = service();
    if (!s.hooks_set) {
        s.options.hooks = screen_tree_hooks();
        s.hooks_set = true;
    }
    // Unlike the hooks, which are fetched once, the ASCII switch is read again on every call, so a
    // changed frame setting reaches the next tree window.
    s.options.ascii = asciiFrames();
    return s.options;
}

void set_subtree_delete(std::function<bool(const std::string& dir)> remove) {
    service().remove = std::move(remove);
}

TreeWindowEnv tree_environment(KeyLayout layout) {
    TreeWindowEnv env;
    env.options = &tree_options();
    env.layout = tree_layout(layout);
    env.key_bar = setup().commandWindowMode == 0;
    env.ask_before_reading = preference(Pref::RefreshTreeSilently) != 0;
    env.delete_subtrees = service().remove;
    return env;
}

std::optional<std::string> pick_directory(const std::string& start_dir, const Rect& place,
                                          KeyLayout layout) {
    TreeWindowEnv env = tree_environment(layout);
    WindowSlot slot;
    const TreeResult r = open_tree_window(start_dir, TreeMode::pick, place, slot, program_tree(), env);
    // The slot is destroyed whatever the window returned; its path is passed back as it is.
    destroyWindow(slot);
    return r.path;
}

namespace {

// Parents are linked before the prefixes are built, and only then does load_tree run in save_only
// mode on root's name.
void rebuild_and_save(TreeNode& root) {
    link_parents(root);
    build_prefixes(root, tree_options().ascii);
    load_tree(root, root.name, TreeLoad::save_only, tree_options());
}

}  // namespace

void tree_directory_removed(const std::string& path) {
    TreeNode& root = program_tree();
    if (root.name.empty()) return;
    TreeNode* node = find_node_by_path(path, &root);
    // The root and a node without a predecessor stay, since unlinking goes through prev.
    if (!node || node == &root || !node->prev) return;
    remove_subtree(*node);
    // Unlink the node itself: its predecessor takes over the rest of the chain.
    TreeNode* before = node->prev;
    std::unique_ptr<TreeNode> gone = std::move(before->next);
    before->next = std::move(gone->next);
    if (before->next) before->next->prev = before;
    gone.reset();
    rebuild_and_save(root);
}

void tree_directory_added(const std::string& path) {
    TreeNode& root = program_tree();
    if (root.name.empty() || find_node_by_path(path, &root)) return;
    if (path.find('/') == std::string::npos) return;
    const std::string parent = fs::parent_path(path);
    TreeNode* at = find_node_by_path(parent, &root);
    if (!at || at->level >= kMaxTreeLevel) return;
    // The new directory goes after the parent's whole subtree, as its last child.
    TreeNode* last = at;
    while (last->next && last->next->level > at->level) last = last->next.get();
    insert_after(*last, std::string(fs::base_name(path)),
                 static_cast<std::uint16_t>(at->level + 1));
    rebuild_and_save(root);
}

void reset_tree_service_for_tests() {
    TreeService& s = service();
    s.root = std::make_unique<TreeNode>();
    s.options = TreeOptions{};
    s.remove = {};
    s.hooks_set = false;
}

}  // namespace vx
