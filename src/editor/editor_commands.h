// The editor's commands over the buffer, file, block, search and keyword engines, in the
// form the editor's screen calls them: each shows its own questions and messages and
// says where the cursor goes; the screen draws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "editor/edit_buffer.h"

namespace vx {
struct Window;
}

namespace vx::editor {

// ---- files
enum class LoadKind : std::uint8_t {
    Pick,      // F8: the file selection dialog
    Name,      // F6: " Filename : "
    History,   // F5, Alt+P: a name from the position file
    Keywords,  // the keyword colour file
};
struct LoadOutcome {
    EditBuffer* buffer = nullptr;  // the buffer to show, if any
    bool already_loaded = false;   // the file was in the list before
    int result = 27;               // 13 loaded, 27 cancelled, 1 could not be opened
};
// Asks for a file the way `kind` says and loads it.
LoadOutcome load_for_editor(LoadKind kind, EditBuffer& current);
// Loads `path` (Ctrl+Y, the start).
LoadOutcome load_named(const std::string& path);
// F2: " Filename : ", then the save; true when it was saved.
bool save_buffer(EditBuffer& b);
// The position file: the record of a saved buffer, and where a file was left.
void save_position(const EditBuffer& b);
struct Position {
    long line = 0;
    int column = 0;
    int row = 1;
};
std::optional<Position> restore_position(EditBuffer& b);
// Alt+F2: the attribute and date dialog for the file.
void change_attributes(const EditBuffer& b);

// ---- the marked block (Alt+L, right click, Alt+U, Alt+C, Alt+M, Alt+D, Alt+W,
// Ctrl+Right / Ctrl+Left, printing)
void block_mark(EditBuffer& current);
void block_mark_by_mouse(EditBuffer& current);
void block_unmark(EditBuffer& current);
void block_copy(EditBuffer& current);
void block_move(EditBuffer& current);
void block_delete(EditBuffer& current);
void block_write(EditBuffer& current);
void block_shift(EditBuffer& current, bool right);
void print_block(EditBuffer& current);
void print_buffer(EditBuffer& current);

// ---- search
struct SearchMove {
    bool found = false;
    std::size_t line = 0;
    int column = 0;
};
SearchMove search_form(EditBuffer& b, bool ignore_case);  // Ctrl+S, Ctrl+I
SearchMove search_again(EditBuffer& b);                  // Ctrl+F, Ctrl+N
SearchMove search_word(EditBuffer& b);                   // Ctrl+W
SearchMove match_bracket(EditBuffer& b);                 // Alt+K
// The command line's "/text" (case-sensitive) and "\text" (ignoring case).
SearchMove search_from_command(EditBuffer& b, const std::string& text, bool ignore_case);
// The word at a display column and the first number after it (Ctrl+Y, help).
struct WordAtCursor {
    std::string word;
    long number = 0;
};
WordAtCursor word_and_number(std::string_view text, int column);

// ---- keywords and drawing
void load_keywords_for(const std::string& name);
void free_keywords();
// Draws `text` (a line with its flags) into row `row` of window `w` from display
// column `left`: keywords, comments, search hits and the marked block in their colours.
// Returns whether a block comment is still open at the line's end.
bool paint_line(Window* w, int row, std::string_view text, int left, std::uint8_t flags,
                bool starts_in_comment);
// Whether line `line` starts inside a block comment (only where comments are followed).
bool line_starts_in_comment(const EditBuffer& b, std::size_t line);
// The comment flags a line's text gives under the keywords in force.
std::uint8_t comment_flags_of(std::string_view text);

}  // namespace vx::editor
