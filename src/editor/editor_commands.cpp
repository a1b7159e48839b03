// The editor's commands over the engines: the screen calls these and draws what they
// leave.
#include "editor/editor_commands.h"

#include <algorithm>
#include <cctype>

#include "config/setup_file.h"
#include "config/sibling_files.h"
#include "editor/edit_file_dialogs.h"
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

namespace {

constexpr std::string_view kNotAvailable = " Not available yet ";

}  // namespace

// ---------------------------------------------------------------- files

namespace {

// A load through the file layer; a buffer the list already held is shown as found.
LoadOutcome load_through(std::string name) {
    LoadOutcome r;
    EditBuffer* b = nullptr;
    const std::size_t before = edited_files().size();
    r.result = load_edit_file(name, b);
    r.buffer = b;
    r.already_loaded = b && edited_files().size() == before;
    return r;
}

}  // namespace

LoadOutcome load_named(const std::string& path) { return load_through(path); }

LoadOutcome load_for_editor(LoadKind kind, EditBuffer&) {
    switch (kind) {
        case LoadKind::Pick:
            return load_through(std::string(1, kPickMarker));
        case LoadKind::Name: {
            std::string name;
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
    return save_edit_file(b, name) == 0;
}

void save_position(const EditBuffer& b) { save_edit_position(b); }

std::optional<Position> restore_position(EditBuffer& b) {
    if (!restore_edit_position(b)) return std::nullopt;
    return Position{b.lineNumber, b.cursorColumn, b.windowRow};
}

void change_attributes(const EditBuffer& b) {
    if (b.name.empty()) return;
    const auto a = fs::get_attributes(b.name);
    attribute_dialog(b.name, a ? a.value.attr : 0);
}

// ---------------------------------------------------------------- block

void block_mark(EditBuffer&) { showMessage(kNotAvailable); }
void block_mark_by_mouse(EditBuffer&) { showMessage(kNotAvailable); }
void block_unmark() { showMessage(kNotAvailable); }
void block_copy(EditBuffer&) { showMessage(kNotAvailable); }
void block_move(EditBuffer&) { showMessage(kNotAvailable); }
void block_delete(EditBuffer&) { showMessage(kNotAvailable); }
void block_write() { showMessage(kNotAvailable); }
void block_shift(EditBuffer&, bool) { showMessage(kNotAvailable); }
void block_forget(EditBuffer&) {}
void print_block(EditBuffer&) { showMessage(kNotAvailable); }
void print_buffer(EditBuffer&) { showMessage(kNotAvailable); }

// ---------------------------------------------------------------- search

SearchMove search_form(EditBuffer&, bool) {
    showMessage(kNotAvailable);
    return {};
}
SearchMove search_again(EditBuffer&) {
    showMessage(kNotAvailable);
    return {};
}
SearchMove search_word(EditBuffer&) {
    showMessage(kNotAvailable);
    return {};
}
SearchMove match_bracket(EditBuffer&) {
    showMessage(kNotAvailable);
    return {};
}
SearchMove search_from_command(EditBuffer&, const std::string&, bool) {
    showMessage(kNotAvailable);
    return {};
}

WordAtCursor word_and_number(std::string_view text, int column) {
    static constexpr std::string_view kDelimiters = "{}()[]; ,*<>=|';?%\t";
    WordAtCursor w;
    std::size_t at = text::byte_of_column(text, text::Column(std::max(column, 0))).value();
    if (at >= text.size() || kDelimiters.find(text[at]) != std::string_view::npos) return w;
    std::size_t from = at, to = at;
    while (from > 0 && kDelimiters.find(text[from - 1]) == std::string_view::npos) --from;
    while (to < text.size() && kDelimiters.find(text[to]) == std::string_view::npos) ++to;
    w.word = std::string(text.substr(from, to - from));
    std::size_t d = to;
    while (d < text.size() && !std::isdigit(static_cast<unsigned char>(text[d]))) ++d;
    for (int n = 0; d < text.size() && n < 49 && std::isdigit(static_cast<unsigned char>(text[d])); ++d, ++n)
        w.number = std::min(w.number * 10 + (text[d] - '0'), 999999999L);
    return w;
}

// ---------------------------------------------------------------- drawing

void load_keywords_for(const std::string& name) { LoadKeywords(name); }
void free_keywords() { FreeKeywords(); }

namespace {

// The search text's hits are shown in every line; the matcher is made again only when
// the text changes.
const TextMatcher* search_matcher() {
    static TextMatcher matcher;
    static std::string text;
    const std::string& now = shared_search_text();
    if (now.empty()) return nullptr;
    if (now != text || matcher.empty()) {
        text = now;
        matcher = TextMatcher(text, false);
    }
    return &matcher;
}

}  // namespace

bool paint_line(Window* w, int row, std::string_view line, int left, std::uint8_t flags,
                bool starts_in_comment) {
    if (!w) return false;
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
