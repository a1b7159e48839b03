// The tree scan's box, counter, break-in question and messages.
#include "tree/tree_scan_dialog.h"

#include <memory>
#include <string>

#include "ui/message_box.h"
#include "ui/window.h"

namespace vx {

TreeHooks screen_tree_hooks() {
    // The box's window slot is shared through a shared pointer by begin, progress and end, so it
    // outlives this call, and progress prints the counter only while the box is open.
    auto slot = std::make_shared<WindowSlot>();
    TreeHooks h;
    h.begin = [slot] { openInfoBox(*slot, " Reading directory tree"); };
    h.progress = [slot](int n) {
        if (*slot) windowPrintf(1, 1, " Reading directory nr. %d", n);
    };
    h.cancel = [] { return breakIn(); };
    h.end = [slot] { closeInfoBox(*slot); };
    h.message = [](const std::string& text) { showMessage(text); };
    return h;
}

}  // namespace vx
