// libFuzzer target for the tree cache reader: any bytes either read back into a sound
// tree that writes out to exactly the same bytes, or are refused with the tree freed.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "tree/tree_cache.h"
#include "tree/tree_node.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

// Reads the file as raw bytes; if it cannot be opened, the result is empty.
std::string read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Creates one directory per process with mkdtemp, under TMPDIR or under /tmp when TMPDIR is unset
// or empty; every run reuses it and overwrites its in and out files.
const std::string& scratch_dir() {
    static const std::string dir = [] {
        const char* base = std::getenv("TMPDIR");
        std::string t = std::string(base && *base ? base : "/tmp") + "/vx-fuzz-tree-XXXXXX";
        // mkdtemp replaces the XXXXXX in t itself, so t holds the name of the created directory.
        check(::mkdtemp(t.data()) != nullptr);
        return t;
    }();
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string in = scratch_dir() + "/in";
    const std::string out = scratch_dir() + "/out";
    {
        std::ofstream f(in, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    vx::TreeNode root;
    if (!vx::read_tree_file(in, root)) {
        // A refused file must leave root as a default node, with no chain and an empty name.
        check(root.next == nullptr && root.name.empty());
        return 0;
    }
    check(root.level == 0 && !root.name.empty());
    // Walks the next chain: each level must be at least 1 and at most one deeper than its
    // predecessor, so 0,1,2,1 passes while 0,2 aborts.
    for (const vx::TreeNode* n = root.next.get(); n; n = n->next.get()) {
        check(n->level >= 1 && n->level <= n->prev->level + 1);
    }
    vx::link_parents(root);
    vx::build_prefixes(root, false);
    const vx::TreeNode* last = vx::last_node(&root);
    // The path built for the last node must lead back to some node from the root.
    check(vx::find_node_by_path(vx::node_path(last), &root) != nullptr);

    check(vx::write_tree_file(out, root) == vx::CacheWrite::written);
    // The written cache must equal the fuzz input byte for byte.
    check(read_all(out) == std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
