// The search text shared by the viewer, the text search commands and the editor: what
// " Define Textsearch " sets is what the editor searches for when it starts.
#pragma once

#include <string>

namespace vx::editor {

std::string& shared_search_text();

}  // namespace vx::editor
