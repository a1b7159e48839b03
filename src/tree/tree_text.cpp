// Writing the tree as text, and the file-name question in front of it.
#include "tree/tree_text.h"

#include <string>

#include "platform/file_services.h"
#include "platform/key_code.h"
#include "ui/input_dialogs.h"
#include "ui/message_box.h"

namespace vx {

bool write_tree_text_file(const std::string& file, const TreeNode& root) {
    std::string text;
    // The whole text is built in memory first by walking the node list through next from the root,
    // so the file gets a single write of known length.
    for (const TreeNode* n = &root; n; n = n->next.get()) {
        text += n->prefix;
        text += n->name;
        text += '\n';
    }
    auto created = fs::create_file(file);
    if (!created) return false;
    // A write shorter than the text counts as a failure.
    if (created.value.write(text.data(), text.size()) != static_cast<std::int64_t>(text.size())) {
        return false;
    }
    return created.value.close().ok();
}

void write_tree_text(const TreeNode& root, std::string_view default_name) {
    const auto cwd = fs::current_directory();
    // When the current directory cannot be read, the default name is joined to an empty string.
    std::string name = fs::join(cwd ? cwd.value : std::string(), default_name);
    // Any key but Enter, or a name emptied in the box, ends without writing anything.
    if (inputBox(name, " Filename : ", 20, 15, 45, 261) != keys::Enter) return;
    if (name.empty()) return;
    if (!write_tree_text_file(name, root)) showMessagef("File open error %s \n", name.c_str());
}

}  // namespace vx
