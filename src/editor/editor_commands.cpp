// The editor's commands over the engines: the screen calls these and draws what they
// leave.
#include "editor/editor_commands.h"

#include <algorithm>
#include <cctype>

#include "config/setup_file.h"
#include "config/sibling_files.h"
#include "editor/edit_block.h"
#include "editor/edit_file_dialogs.h"
#include "editor/edit_print.h"
#include "editor/edit_search.h"
#include "editor/edit_position.h"
#include "fileops/attributes_dialog.h"
#include "editor/keywords.h"
#include "editor/line_painter.h"
#include "editor/search_state.h"
#include "editor/text_match.h"
#include "platform/file_services.h"
#include "text/width.h"
#include "ui/colors.h"
#include "ui/input_dialogs.h"
#include "ui/line_editor.h"
#include "ui/message_box.h"
#include "ui/window.h"

namespace vx::editor {

// ---------------------------------------------------------------- files

namespace {

// A load through the file layer; a buffer the list already held is shown as found.
LoadOutcome load_through(std::string name) {
    // An outcome with only the file layer's result code when no buffer was returned.
    LoadOutcome r;
    EditBuffer* b = nullptr;
    const std::size_t before = edited_files().size();
    r.result = load_edit_file(name, b);
    r.buffer = b;
    // The file is taken as already loaded when a buffer came back but the edited list did not
    // grow.
    r.already_loaded = b && edited_files().size() == before;
    return r;
}

}  // namespace

LoadOutcome load_named(const std::string& path) { return load_through(path); }

LoadOutcome load_for_editor(LoadKind kind, EditBuffer&) {
    switch (kind) {
        case LoadKind::Pick:
            // The single marker character stands for a name, and load_edit_file is given it
            // instead of a path.
            return load_through(std::string(1, kPickMarker));
        case LoadKind::Name: {
            std::string name;
            // Escape or an empty name loads nothing and returns an empty outcome.
            if (inputBox(name, " Filename : ", 20, 15, 45, 4096) != keys::Enter || name.empty()) return {};
            return load_through(name);
        }
        case LoadKind::History: {
            const std::string name = pick_from_history();
            if (name.empty()) return {};
            return load_through(name);
        }
        case LoadKind::Keywords: {
            // A missing keyword file is written from the built-in text first, so the user
            // edits what Vormix has been colouring with.
            const std::string name = keyword_file_name();
            // The built-in keyword text is written only when no keyword file exists; a write
            // failure shows the access message and loads nothing.
            if (!fs::exists(name) && !replaceFileContents(name, builtin_keyword_text())) {
                showMessage("File Open Error, Access denied");
                return {};
            }
            return load_through(name);
        }
    }
    return {};
}

bool save_buffer(EditBuffer& b) {
    std::string name = b.name;
    // save_edit_file gets a copy of the name, so b.name itself is not passed to it. A result of 0
    // counts as success.
    return save_edit_file(b, name) == 0;
}

// The result is ignored, so a position that cannot be recorded is dropped without a message.
void save_position(const EditBuffer& b) { save_edit_position(b); }

std::optional<Position> restore_position(EditBuffer& b) {
    if (!restore_edit_position(b)) return std::nullopt;
    // The values come back after restore_edit_position's lower bounds have been applied.
    return Position{b.lineNumber, b.cursorColumn, b.windowRow};
}

void change_attributes(const EditBuffer& b) {
    if (b.name.empty()) return;
    const auto a = fs::get_attributes(b.name);
    // When the attributes cannot be read, the dialog starts from 0.
    attribute_dialog(b.name, a ? a.value.attr : 0);
}

// ---------------------------------------------------------------- block

void block_mark(EditBuffer& current) { mark_line(edited_files(), current); }
// Each block command gets the whole edited-files list along with the current buffer.
void block_mark_by_mouse(EditBuffer& current) { mark_line_by_mouse(edited_files(), current); }
void block_unmark(EditBuffer& current) { unmark_block(edited_files(), current); }
void block_copy(EditBuffer& current) { copy_block(edited_files(), current); }
void block_move(EditBuffer& current) { move_block(edited_files(), current); }
void block_delete(EditBuffer& current) { delete_block(edited_files(), current); }
void block_write(EditBuffer& current) { write_block(edited_files(), current); }
void block_shift(EditBuffer& current, bool right) { shift_block(edited_files(), current, right); }
// Printing reads only the current buffer, without the edited-files list.
void print_block(EditBuffer& current) { PrintBlock(current); }
void print_buffer(EditBuffer& current) { PrintBuffer(current); }

// ---------------------------------------------------------------- search

namespace {

// The search from the cursor for the shared text (replacing when `replace` is given).
SearchMove search_on(EditBuffer& b, const std::string* replace, bool all) {
    // Copied, because SearchText may run while the shared text is changed elsewhere.
    const std::string text = shared_search_text();
    // With no search text the result is empty, so the screen does not move the cursor.
    if (text.empty()) return {};
    int column = b.cursorColumn;
    bool modified = false;
    const std::size_t line =
        SearchText(b, b.current, column, text, search_settings().ignore_case, replace, all, modified);
    // The result counts as a move even when nothing was found; SearchText then returns the
    // starting line and column, so the cursor stays put. Whether the buffer changed is not passed
    // on.
    return {true, line, column};
}

}  // namespace

SearchMove search_form(EditBuffer& b, bool ignore_case) {
    // The form's switch means "case sensitive", so the editor's ignore_case is passed in inverted.
    if (!search_replace_form(!ignore_case)) return {};
    const SearchSettings& s = search_settings();
    // An empty replace text makes the form a plain search.
    if (s.replace_text.empty()) return search_on(b, nullptr, false);
    const std::string replace = s.replace_text;
    return search_on(b, &replace, s.all_matches);
}

SearchMove search_again(EditBuffer& b) { return search_on(b, nullptr, false); }

SearchMove search_word(EditBuffer& b) {
    // The line is copied into `t` because `word` is a view into it and must stay valid until it is
    // copied.
    const std::string t(b.text(b.current));
    const std::string_view word = WordAt(t, b.cursorColumn);
    if (word.empty()) return {};
    // The word becomes the shared search text, so a later "search again" keeps looking for it.
    shared_search_text() = std::string(word);
    return search_on(b, nullptr, false);
}

SearchMove match_bracket(EditBuffer& b) {
    const auto at = MatchBracket(b, b.current, b.cursorColumn);
    if (!at) return {};
    return {true, at->line, at->column};
}

SearchMove search_from_command(EditBuffer& b, const std::string& text, bool ignore_case) {
    // Text longer than kMaxSearchText is cut to that length, the same limit the form allows.
    shared_search_text() = text.substr(0, std::min(text.size(), kMaxSearchText));
    // Sets the editor's case switch for later searches and highlighting too.
    search_settings().ignore_case = ignore_case;
    return search_on(b, nullptr, false);
}

WordAtCursor word_and_number(std::string_view text, int column) {
    WordAtCursor w;
    const std::string_view word = WordAt(text, column);
    if (word.empty()) return w;
    w.word = std::string(word);
    // `word` is a view into `text`, so its byte offset is found by pointer difference. For
    // example, in "item 12" the word "item" ends at byte 4, and the number search from that column
    // gives 12.
    const std::size_t end = static_cast<std::size_t>(word.data() - text.data()) + word.size();
    w.number = NumberAfter(text, text::column_of_byte(text, text::ByteOffset(end)).value());
    return w;
}

// ---------------------------------------------------------------- drawing

void load_keywords_for(const std::string& name) { LoadKeywords(name); }
// Unlike the other wrappers, this one needs no argument.
void free_keywords() { FreeKeywords(); }

namespace {

// The search text's hits are shown in every line; the matcher is made again only when
// the text or the case switch changes.
const TextMatcher* search_matcher() {
    // These statics hold the last text and case switch the matcher was built from, and persist
    // across calls.
    static TextMatcher matcher;
    static std::string text;
    static bool ignore = false;
    const std::string& now = shared_search_text();
    // No search text means nothing is highlighted.
    if (now.empty()) return nullptr;
    // An empty matcher is also rebuilt, which covers the first call, when the cached text and
    // switch may already equal the current ones.
    if (now != text || ignore != search_settings().ignore_case || matcher.empty()) {
        text = now;
        ignore = search_settings().ignore_case;
        matcher = search_highlight();
    }
    return &matcher;
}

}  // namespace

bool paint_line(Window* w, int row, std::string_view line, int left, std::uint8_t flags,
                bool starts_in_comment) {
    // With no window nothing is painted and false is returned.
    if (!w) return false;
    // The window is selected first, so PaintLine draws into it.
    selectWindow(w);
    PaintStyle style;
    style.text_colour = w->colour;
    style.search = search_matcher();
    return PaintLine(line, flags, starts_in_comment, left, row, style);
}

bool line_starts_in_comment(const EditBuffer& b, std::size_t line) {
    const KeywordTable& table = keywords();
    if (!table.comment_tracking || line < 2) return false;
    return comment_state_above(
        line, [&](std::size_t i) { return b.text(i); }, [&](std::size_t i) { return b.flags(i); }, table);
}

std::uint8_t comment_flags_of(std::string_view text) { return comment_flags(text, keywords()); }

}  // namespace vx::editor
