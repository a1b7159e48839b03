/*
 * One search text for the whole program, made on first use; callers change it through the
 * reference.
 */
#include "editor/search_state.h"

namespace vx::editor {

std::string& shared_search_text() {
    static std::string text;
    return text;
}

}  // namespace vx::editor
