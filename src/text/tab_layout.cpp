/*
 * Measures the screen columns of each unit of a line and expands its tabs. layout_columns counts
 * any ASCII byte as one column and otherwise decodes one sequence, using the character's width or
 * one column when the sequence is invalid. expand_tabs walks the line unit by unit with it,
 * keeping a running column so that each tab reaches the next stop, and carries an optional byte
 * cursor into the expanded text.
 */
#include "text/tab_layout.h"

#include <algorithm>

#include "text/utf8.h"
#include "text/width.h"

namespace vx::text {

int layout_columns(std::string_view s, std::size_t i, std::size_t& length) {
    if (static_cast<unsigned char>(s[i]) < 0x80) {
        length = 1;
        return 1;
    }
    const Decoded d = decode(s.substr(i));
    // A length of at least one keeps the caller's loop moving forward.
    length = std::max<std::size_t>(d.length, 1);
    return d.valid ? char_width(d.cp) : 1;
}

std::string expand_tabs(std::string_view raw, bool keep_tabs, int tab_size, std::size_t* cursor) {
    // A tab size below one falls back to 4, which also avoids dividing by zero.
    if (tab_size < 1) tab_size = 4;
    std::string out;
    out.reserve(raw.size() + 16);
    std::size_t mapped = std::string::npos;
    long column = 0;
    for (std::size_t i = 0; i < raw.size();) {
        if (cursor && i == *cursor) mapped = out.size();
        if (raw[i] == '\t') {
            // Example: with tab size 4 at column 6 the stop is 8; with keep_tabs the tab itself
            // fills column 6 and one blank fills column 7.
            const long stop = (column / tab_size + 1) * tab_size;
            if (keep_tabs) {
                out.push_back('\t');
                ++column;
            }
            out.append(static_cast<std::size_t>(stop - column), ' ');
            column = stop;
            ++i;
            continue;
        }
        std::size_t length = 1;
        column += layout_columns(raw, i, length);
        out.append(raw.substr(i, length));
        i += length;
    }
    // A cursor at or past the end keeps its distance from the end. Example: with 5 raw bytes and 8
    // output bytes, cursor 7 maps to 10 and cursor 5 maps to 8.
    if (cursor) *cursor = mapped != std::string::npos ? mapped : out.size() + (*cursor - std::min(*cursor, raw.size()));
    return out;
}

}  // namespace vx::text
