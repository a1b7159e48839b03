// How the text editor lays a line out in columns: the width of each unit (an invalid
// sequence takes one column) and tabs expanded to their stops. Shared by the editor's
// buffers, its screen and the line editor that edits one of its lines.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vx::text {

// The columns of the unit of `s` at byte i and its length in bytes: an ASCII or control
// byte 1, an invalid sequence 1, else the character's width.
int layout_columns(std::string_view s, std::size_t i, std::size_t& length);

// Each tab of `raw` expanded to the next multiple of `tab_size` columns: '\t' plus
// blanks when `keep_tabs`, blanks only otherwise. Nothing else changes (trailing blanks
// stay). With `cursor`, a byte offset into `raw` becomes the same place in the result
// (an offset past the end keeps its distance from the end).
std::string expand_tabs(std::string_view raw, bool keep_tabs, int tab_size, std::size_t* cursor = nullptr);

}  // namespace vx::text
