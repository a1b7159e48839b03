/*
 * Implements the editor's search and replace, bracket matching and the word and number lookups at
 * a display column. Columns are converted to byte offsets and back through text::byte_of_column
 * and column_of_byte, so display width is handled before any text is scanned. find_in_buffer does
 * the searching and replacing on the buffer and reports through SearchOutcome. SearchText and
 * MatchBracket wrap find_in_buffer and find_bracket and add the messages. The replace text, the
 * "All matches" switch and the editor's case switch live in one function-local SearchSettings
 * shared by the whole program, while the search text itself comes from shared_search_text.
 */
#include "editor/edit_search.h"

#include <climits>

#include "editor/edit_buffer.h"
#include "editor/search_state.h"
#include "text/utf8.h"
#include "text/width.h"
#include "ui/form.h"
#include "ui/message_box.h"

namespace vx::editor {

namespace {

constexpr int kSearchHelp = 250;

std::size_t byte_at_column(std::string_view text, int column) {
    // Columns at or left of 0 map to the line's first byte.
    if (column <= 0) return 0;
    return text::byte_of_column(text, text::Column(column)).value();
}

int column_at_byte(std::string_view text, std::size_t pos) {
    return text::column_of_byte(text, text::ByteOffset(pos)).value();
}

// The byte after the character at `pos` (the line's size at or past its end).
std::size_t after_character(std::string_view text, std::size_t pos) {
    if (pos >= text.size()) return text.size();
    // UTF-8 aware: steps over the whole multi-byte character at `pos`, not a single byte.
    return pos + text::decode(text.substr(pos)).length;
}

// Every occurrence from `from` on replaced; `count` gets how many.
std::string replace_all_in(std::string_view text, std::size_t from, const TextMatcher& m, const std::string& with,
                           std::size_t& count) {
    std::string out;
    out.reserve(text.size() + with.size());
    std::size_t copied = 0;
    count = 0;
    // Relies on find_all returning hits in increasing, non-overlapping order, since `copied` only
    // moves forward. For example, text "a-a-a" with `from` 2, matching "a" and replacing with "b",
    // gives "a-b-b" and count 2; bytes before `from` are copied unchanged.
    for (const TextHit& h : m.find_all(text, from)) {
        out.append(text.substr(copied, h.pos - copied));
        out.append(with);
        copied = h.pos + h.length;
        ++count;
    }
    out.append(text.substr(copied));
    return out;
}

bool is_bracket(char c) {
    return c == '(' || c == ')' || c == '[' || c == ']' || c == '{' || c == '}';
}

char partner_of(char c) {
    switch (c) {
        case '(': return ')';
        case ')': return '(';
        case '[': return ']';
        case ']': return '[';
        case '{': return '}';
        // Callers pass only bracket characters, so the default case stands for '}'.
        default: return '{';
    }
}

}  // namespace

SearchSettings& search_settings() {
    // Built on first use and shared by the form, the search commands and the highlighter.
    static SearchSettings s;
    return s;
}

void reset_search_settings() {
    search_settings() = SearchSettings{};
}

void reset_text_services() {
    reset_search_settings();
    reset_keywords();
}

bool search_replace_form(bool case_sensitive) {
    SearchSettings& s = search_settings();
    std::string& text = shared_search_text();
    // The form edits a local "case sensitive" flag, which is stored back as its inverse.
    bool sensitive = case_sensitive;
    Form form;
    form.x = 15;
    form.y = 10;
    form.innerWidth = 50;
    form.valueColumn = 9;
    form.title = " Search / Replace ";
    const auto item = [](const char* label, FormItemType type) {
        FormItem i;
        i.label = label;
        i.type = type;
        i.helpTopic = kSearchHelp;
        return i;
    };
    FormItem search = item(" Search         : ", FormItemType::Text);
    search.text = &text;
    search.maxLength = static_cast<int>(kMaxSearchText);
    FormItem replace = item(" Replace        : ", FormItemType::Text);
    replace.text = &s.replace_text;
    replace.maxLength = static_cast<int>(kMaxReplaceText);
    FormItem all = item(" All matches    : ", FormItemType::Switch);
    all.yes = &s.all_matches;
    FormItem cases = item(" Case sensitiv  : ", FormItemType::Switch);
    cases.yes = &sensitive;
    form.items = {search, replace, all, cases};
    const KeyCode key = runForm(form);
    // Written back whatever key closed the form, so the case switch keeps its new value even after
    // Escape.
    s.ignore_case = !sensitive;
    return key == keys::Enter && !text.empty();
}

TextMatcher search_highlight() {
    return TextMatcher(shared_search_text(), search_settings().ignore_case);
}

SearchOutcome find_in_buffer(EditBuffer& buffer, std::size_t line, int column, const SearchRequest& request) {
    SearchOutcome out;
    out.line = line;
    out.column = column;
    if (request.text.empty() || line == 0 || line >= buffer.line_count()) return out;
    const TextMatcher matcher(request.text, request.ignore_case);
    for (std::size_t n = line; n < buffer.line_count(); ++n) {
        const std::string_view text = buffer.text(n);
        std::size_t from = 0;
        // On the starting line the search begins after the character under the cursor, so a
        // repeated search moves on from the current hit instead of finding it again.
        if (n == line) from = after_character(text, byte_at_column(text, column));
        const TextHit hit = matcher.find(text, from);
        if (!hit.found()) continue;
        if (!out.found) {
            out.found = true;
            // When replacing all matches, the cursor stays where the search started; otherwise it
            // moves to the first hit.
            if (!request.replace || !request.all) {
                out.line = n;
                out.column = column_at_byte(text, hit.pos);
            }
        }
        if (!request.replace) return out;
        std::size_t count = 1;
        std::string changed;
        if (request.all) {
            // Every occurrence from the first hit to the line's end is replaced at once, and count
            // tells how many.
            changed = replace_all_in(text, hit.pos, matcher, *request.replace, count);
        } else {
            changed.reserve(text.size() - hit.length + request.replace->size());
            changed.append(text.substr(0, hit.pos)).append(*request.replace).append(text.substr(hit.pos + hit.length));
        }
        if (changed.size() > kEditableLineBytes) {
            // Never cut: the line stays as it was.
            if (out.refused_lines++ == 0) out.first_refused = n;
        } else {
            buffer.replace(n, std::move(changed));
            out.replaced += count;
        }
        if (!request.all) return out;
    }
    return out;
}

std::size_t SearchText(EditBuffer& buffer, std::size_t line, int& column, std::string_view text, bool ignore_case,
                       const std::string* replace, bool all, bool& modified) {
    SearchRequest req;
    req.text = text;
    req.ignore_case = ignore_case;
    req.replace = replace;
    req.all = all;
    const SearchOutcome out = find_in_buffer(buffer, line, column, req);
    // `modified` is set even when nothing was found, so it is false in that case.
    modified = out.replaced > 0;
    if (!out.found) {
        showMessagef("String '%s' not found ! ", std::string(text).c_str());
        // When nothing is found, the line is returned unchanged and `column` is left as it was.
        return line;
    }
    if (out.refused_lines > 0) {
        if (out.refused_lines == 1)
            showMessagef(" Line %zu would grow past %zu bytes: not replaced ", out.first_refused, kEditableLineBytes);
        else
            showMessagef(" %zu lines would grow past %zu bytes (the first is line %zu): not replaced ",
                         out.refused_lines, kEditableLineBytes, out.first_refused);
    }
    column = out.column;
    return out.line;
}

std::optional<TextPosition> find_bracket(const EditBuffer& buffer, std::size_t line, int column) {
    if (line == 0 || line >= buffer.line_count()) return std::nullopt;
    const std::string_view start = buffer.text(line);
    const std::size_t at = byte_at_column(start, column);
    if (at >= start.size() || !is_bracket(start[at])) return std::nullopt;
    const char same = start[at];
    const char partner = partner_of(same);
    const bool forward = same == '(' || same == '[' || same == '{';
    long depth = 0;
    // The starting bracket is visited first and makes depth 1. Each further bracket of the same
    // kind adds 1 and each partner subtracts 1, and the scan ends where depth returns to 0. Other
    // bracket kinds are ignored. For example, in "(a(b))" from the first '(' depth goes 1, 2, 1, 0
    // at the final ')'.
    const auto visit = [&](std::string_view text, std::size_t i) {
        if (text[i] == same) ++depth;
        else if (text[i] == partner) --depth;
        return depth == 0;
    };
    if (forward) {
        for (std::size_t n = line; n < buffer.line_count(); ++n) {
            const std::string_view text = buffer.text(n);
            for (std::size_t i = n == line ? at : 0; i < text.size(); ++i)
                if (visit(text, i)) return TextPosition{n, column_at_byte(text, i)};
        }
    } else {
        for (std::size_t n = line; n >= 1; --n) {
            const std::string_view text = buffer.text(n);
            // Starting at at + 1 and decrementing before use makes the first visited byte the
            // starting bracket itself, which sets depth to 1.
            for (std::size_t i = n == line ? at + 1 : text.size(); i-- > 0;)
                if (visit(text, i)) return TextPosition{n, column_at_byte(text, i)};
        }
    }
    return std::nullopt;
}

std::optional<TextPosition> MatchBracket(const EditBuffer& buffer, std::size_t line, int column) {
    if (line == 0 || line >= buffer.line_count()) return std::nullopt;
    const std::string_view text = buffer.text(line);
    const std::size_t at = byte_at_column(text, column);
    // The same checks as find_bracket are repeated so that the message appears only when a bracket
    // was actually under the cursor.
    if (at >= text.size() || !is_bracket(text[at])) return std::nullopt;
    std::optional<TextPosition> found = find_bracket(buffer, line, column);
    if (!found) {
        // The partner is made into a NUL-terminated one-character string for the %s in the
        // message.
        const char partner[2] = {partner_of(text[at]), '\0'};
        showMessagef("String '%s' not found ! ", partner);
    }
    return found;
}

std::string_view WordAt(std::string_view text, int column, const KeywordTable& table) {
    const std::size_t at = byte_at_column(text, column);
    if (at >= text.size() || table.is_delimiter(static_cast<unsigned char>(text[at]))) return {};
    // Grows in both directions over non-delimiters. For example, with space as a delimiter, "foo
    // bar" at the column of 'a' gives "bar".
    std::size_t first = at, last = at;
    while (first > 0 && !table.is_delimiter(static_cast<unsigned char>(text[first - 1]))) --first;
    while (last < text.size() && !table.is_delimiter(static_cast<unsigned char>(text[last]))) ++last;
    return text.substr(first, last - first);
}

std::string_view WordAt(std::string_view text, int column) {
    return WordAt(text, column, keywords());
}

long NumberAfter(std::string_view text, int column) {
    std::size_t i = byte_at_column(text, column);
    while (i < text.size() && !(text[i] >= '0' && text[i] <= '9')) ++i;
    long value = 0;
    for (int digits = 0; i < text.size() && digits < 49 && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) {
        const int d = text[i] - '0';
        // This check comes before the multiply, so overflow is caught before it happens and the
        // largest long is returned.
        if (value > (LONG_MAX - d) / 10) return LONG_MAX;
        value = value * 10 + d;
    }
    return value;
}

}  // namespace vx::editor
