#include "editor/open_editor.h"

#include "ui/message_box.h"

namespace vx::editor {

// Until the editor's screen is wired in, the callers learn that it is not there.
int open_editor(const std::string&, KeyCode, bool) {
    showMessage(" Not available yet ");
    return kLoadCancelled;
}

}  // namespace vx::editor
