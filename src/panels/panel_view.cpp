// Panel drawing: entry lines in three forms, the list's columns, the counter blocks and
// the byte-count formatting. Everything is drawn through the window toolkit's field
// writer, so names are measured and cut by display cells.
#include "panels/panel_view.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "config/setup_file.h"
#include "panels/drives_ui.h"
#include "platform/file_services.h"
#include "platform/screen.h"
#include "text/cp437.h"
#include "text/date_time.h"
#include "text/format.h"
#include "text/utf8.h"
#include "text/width.h"
#include "ui/colors.h"
#include "ui/line_editor.h"
#include "ui/window.h"

namespace vx {

// Compilation fails unless the two commander layout constants hold the same value.
static_assert(kKeyLayoutCommander == kCommanderLayout);

namespace {

// The field writer draws in the window's body colour; a line in another colour borrows
// it for its fields.
class ColourScope {
public:
    // The colour is saved at construction and restored at destruction. Copying is deleted so the
    // restore happens exactly once.
    ColourScope(Window* w, std::uint8_t c) : window_(w), saved_(w->colour) { w->colour = c; }
    ~ColourScope() { window_->colour = saved_; }
    ColourScope(const ColourScope&) = delete;
    ColourScope& operator=(const ColourScope&) = delete;

private:
    Window* window_;
    std::uint8_t saved_;
};

// Writes `text` cut or blank-padded to exactly `cells` cells.
void put(std::string_view text, int x, int y, int cells) {
    // A zero or negative cell count writes nothing.
    if (cells > 0) writeField(text, x, y, cells - 1, FieldPad);
}

// Right-aligned in `cells` cells, as "%*s" would do by cells.
std::string right_aligned(std::string_view text, int cells) {
    // The padding is counted in display cells, so multi-byte names align. Text already wider than
    // `cells` gets no padding and is not cut here.
    const int pad = cells - text::display_width(text);
    return std::string(static_cast<std::size_t>(std::max(pad, 0)), ' ') + std::string(text);
}

// --- byte counts -------------------------------------------------------------------

// Compares digit strings without leading zeros as numbers.
bool at_least(std::string_view digits, std::string_view threshold) {
    // A longer digit string is the larger number. Equal lengths compare by character, which for
    // digits is numeric order: "999" against "1024" is false.
    if (digits.size() != threshold.size()) return digits.size() > threshold.size();
    return digits >= threshold;
}

// The grouping is counted on the full length even when digits were dropped for a unit,
// which is what leaves one decimal in "12.3 MB".
std::string group_digits(std::string_view digits, int width, std::string_view mb_from) {
    const int n = static_cast<int>(digits.size());
    if (n <= 3) return std::string(digits);
    int keep = n;
    std::string_view unit;
    // The grouped length is n plus one dot per three digits. For 1234567890 in width 12, that is
    // 10 + 3 = 13 > 12. It is at least 1024000000, so keep = 2 and the result is "1.2 GB".
    if (n + (n - 1) / 3 > width) {
        if (at_least(digits, "1024000000")) {
            keep = n - 8, unit = " GB";
        } else if (at_least(digits, mb_from)) {
            keep = n - 5, unit = " MB";
        } else if (at_least(digits, "1024")) {
            keep = n - 2, unit = " kB";
        }
    }
    // `first` is the length of the leading group, and a dot goes before each index that starts a
    // further group. For 1234567 (first = 1) this gives "1.234.567". When first is 0, the i > 0
    // test keeps a dot from leading.
    const int first = n % 3;
    std::string out;
    for (int i = 0; i < keep; ++i) {
        if (i > 0 && (i - first) % 3 == 0) out += '.';
        out += digits[static_cast<std::size_t>(i)];
    }
    return out + std::string(unit);
}

// --- entry lines -------------------------------------------------------------------

struct MarkerRow {
    std::uint32_t mark;
    unsigned char glyph;  // the code page 437 byte of the one-character form
    std::string_view text;
};
// In order of precedence: the first bit set wins.
constexpr std::array<MarkerRow, 6> kMarkers{{
    {kMarkOlder, 0xAE, " OLD"},
    {kMarkNewer, 0xAF, " NEW"},
    {kMarkMissing, '-', " ---"},
    {kMarkSmaller, '<', " <<<"},
    {kMarkLarger, '>', " >>>"},
    {kMarkDiffers, '!', " !!!"},
}};

// The result is the first table row whose bit is set in `marks`, or null when none is.
const MarkerRow* marker_of(std::uint32_t marks) {
    for (const MarkerRow& row : kMarkers) {
        if (marks & row.mark) return &row;
    }
    return nullptr;
}

// On the cursor line a directory always takes SelectDirectory, whether or not it is selected.
// Elsewhere, selection outranks directory, and directory outranks executable.
std::uint8_t line_colour(const EntryNode& node, std::uint8_t normal, bool cursor) {
    const bool directory = node.is_directory();
    if (cursor) {
        if (directory) return colour(ColorRole::SelectDirectory);
        return colour(node.selected() ? ColorRole::Question : ColorRole::FileCursor);
    }
    std::uint8_t c = normal;
    if (node.selected())
        c = colour(ColorRole::SelectFiles);
    else if (directory)
        c = colour(ColorRole::Directories);
    else if (node.entry.executable)
        c = colour(ColorRole::Executable);
    // Hidden, system and read-only entries stand out by intensity alone.
    const bool faint =
        (node.entry.attributes & (kEntryHidden | kEntrySystem | kEntryReadOnly)) != 0;
    // The 0x08 bit of the colour is flipped for any flagged directory, even a selected one, but
    // for flagged files only when they are unselected.
    if (faint && (directory || !node.selected())) c ^= 0x08;
    return c;
}

std::string cursor_mark(const EntryNode& node) {
    if (node.is_directory()) return "+";
    // Files get "#" with ASCII frames, otherwise a code page 437 glyph.
    return asciiFrames() ? "#" : text::encode(text::cp437_glyph(0x11));
}

// The size column of the Full form: 8 cells, or the directory mark.
std::string size_field(const EntryNode& node) {
    // A directory shows "<DIR>" unless its size has been computed. Sizes above 2048000000 go
    // through format_size, which may add a unit. Smaller ones go through format_count in 7 cells,
    // and "%8s" then right-aligns the result.
    if (shows_directory_mark(node)) return "   <DIR>";
    const std::uint64_t size = node.entry.size;
    const std::string shown =
        size > 2048000000 ? format_size(static_cast<double>(size), 8) : format_count(size, 7);
    return sformat("%8s", shown.c_str());
}

std::string full_info(const EntryNode& node) {
    return size_field(node) + entry_date_time(node.entry) +
           attribute_letters(node.entry.attributes) + " " + marker_text(node.marks);
}

std::string long_info(const EntryNode& node) {
    // A file's kind is a single blank, so its info is shorter and the name gets more room in the
    // Long form.
    std::string kind = " ";
    if (shows_directory_mark(node))
        kind = " <D>";
    else if (node.is_directory())
        kind = size_field(node);  // a computed directory size takes the mark's place
    return kind + " " + attribute_letters(node.entry.attributes) + " " +
           text::encode(marker_char(node.marks));
}

void draw_short(const EntryNode& node, const std::string& name, int x, int y, int cw, int W,
                bool cursor) {
    // When the column ends at the window width, the name loses one more cell so the mark cell
    // stays off the frame.
    const bool last_column = x + cw == W;  // keeps the last column off the frame
    put(name, x, y, cw - 1 - (last_column ? 1 : 0));
    const int mark_x = std::min(x + cw - 1, W - 2);
    std::string cell = " ";
    if (cursor)
        cell = cursor_mark(node);
    else if (x + cw < W - 3)
        cell = text::encode(marker_char(node.marks));
    put(cell, mark_x, y, 1);
}

void draw_full(const Panel& panel, const EntryNode& node, const std::string& name, int x, int y,
               int cw, int W, bool cursor, const ViewOptions& options) {
    // Only the single layout under the Vormix key layout starts the info at x + 26 instead of x +
    // 14. The info width then shrinks by the same 12 cells.
    const bool wide_info = panel.layout == kLayoutSingle && options.key_layout == kKeyLayoutVormix;
    const int info_x = x + (wide_info ? 26 : 14);
    // The name gets at most the cells up to the info, and never more than cw - 1.
    put(name, x, y, std::min(cw - 1, info_x - x));
    put(full_info(node), info_x, y, W - (wide_info ? 29 : 17));
    put(cursor ? cursor_mark(node) : " ", W - 2, y, 1);
}

void draw_long(const EntryNode& node, const std::string& name, int x, int y, int cw, int W,
               bool cursor) {
    const std::string info = long_info(node);
    const int info_cells = text::display_width(info);
    // For a directory the info is " <D>", a blank, four attribute letters, a blank and a one-cell
    // marker, 11 cells in all. With W = 40 it starts at 27.
    const int info_x = W - 2 - info_cells;  // ends two cells before the right edge
    put(name, x, y, std::min(cw - 1, info_x - x));
    put(info, info_x, y, info_cells);
    put(cursor ? cursor_mark(node) : " ", W - 2, y, 1);
}

// The cells a blank line of a column takes: up to its mark cell, or the whole line.
int blank_cells(std::uint32_t form, int x, int cw, int right_limit) {
    // In the Short form a blank stops at the column's mark cell, capped two cells before the
    // limit. Other forms blank up to one cell before the limit.
    if (form == kDisplayShort) return std::min(x + cw - 1, right_limit - 2) - x + 1;
    return right_limit - 1 - x;
}

// --- counters ----------------------------------------------------------------------

int interior_rows(const Window& w) {
    // A frame takes one row at the top and one at the bottom.
    return w.framed() ? w.height - 2 : w.height;
}

bool compact_column(const Window& w) {
    // Below 19 interior rows the compact table is used, whose last row is 15.
    return interior_rows(w) < 19;
}

// With no cursor node the file size shows as 0.
std::uint64_t cursor_size(const EntryNode* cursor) {
    return cursor ? cursor->entry.size : 0;
}

struct InfoColumnRows {
    std::array<int, 6> labels;
    int volume;
    int depth;
    bool separators;
};
// In the full table each label is followed by its value one row below and a separator two rows
// below. The compact table puts labels two rows apart and drops the separators.
constexpr InfoColumnRows kInfoRows{{1, 4, 7, 10, 13, 16}, 18, 19, true};
constexpr InfoColumnRows kCompactInfoRows{{1, 3, 5, 7, 9, 11}, 14, 15, false};
constexpr std::array<std::string_view, 6> kInfoLabels{
    "TOTAL  FILES", " TOTAL  SIZE", "SELECT FILES", "SELECT  SIZE", "  FILESIZE", "  DISKFREE"};
constexpr int kInfoCells = 12;

struct Label {
    int column;
    int row_from_bottom;  // the row is the window height minus this
    std::string_view text;
};
constexpr std::array<Label, 7> kBottomLabels{{
    {1, 4, " FILES   :"},
    {23, 4, "\u2502 T-SIZE  :"},
    {1, 3, " SELECT  :"},
    {23, 3, "\u2502 S-SIZE  :"},
    {1, 2, " FILESIZE:"},
    {23, 2, "\u2502 FREE    :"},
    {25, 1, "LABEL : "},  // the blank keeps the value apart on the frame line
}};
constexpr std::array<Label, 6> kCommanderLabels{{
    {1, 4, "TOTAL : "},
    {20, 4, "TSIZE : "},
    {1, 3, "SELECT: "},
    {20, 3, "S-SIZE: "},
    {1, 2, "F-SIZE: "},
    {20, 2, "FREE  : "},
}};

// Where a bottom block puts its values: counts in one column, sizes in another.
struct BottomValues {
    int count_column, count_cells;
    int size_column, size_cells;
    int volume_column;
};
// Block B's counts end one cell before its "│" so the bar stays; its label value
// follows "LABEL :" instead of covering it.
constexpr BottomValues kBottomValues{14, 9, 34, 12, 33};
// The counts occupy columns 9 to 18, before "TSIZE : " at 20. The sizes start at 28, right after
// that eight-cell label.
constexpr BottomValues kCommanderValues{9, 10, 28, 10, 20};

// With ASCII frames each code point is replaced by its ASCII fallback, so the "│" bars still draw.
// Otherwise the text passes through unchanged.
std::string bar_text(std::string_view text) {
    if (!asciiFrames()) return std::string(text);
    std::string out;
    for (const char32_t ch : text::decode_for_display(text))
        text::append(out, text::ascii_fallback(ch));
    return out;
}

void draw_info_labels(Window& w) {
    // Rows are chosen with the same test as draw_info_values, so labels and values stay aligned.
    const InfoColumnRows& rows = compact_column(w) ? kCompactInfoRows : kInfoRows;
    for (std::size_t i = 0; i < kInfoLabels.size(); ++i) {
        put(kInfoLabels[i], 1, rows.labels[i], kInfoCells);
        // No separator is drawn after the last label.
        if (rows.separators && i + 1 < kInfoLabels.size()) drawSeparator(&w, 1, rows.labels[i] + 2);
    }
}

void draw_info_values(Window& w, const EntryNode* cursor, const Panel& panel,
                      const ViewOptions& options) {
    const InfoColumnRows& rows = compact_column(w) ? kCompactInfoRows : kInfoRows;
    // The values follow the order of kInfoLabels. Byte totals go through format_size and the
    // cursor file through format_count, all in 12 cells.
    const std::array<std::string, 6> values{
        sformat("%d", panel.entry_count),
        format_size(static_cast<double>(panel.total_bytes), kInfoCells),
        sformat("%d", panel.selected_count),
        format_size(static_cast<double>(panel.selected_bytes), kInfoCells),
        format_count(cursor_size(cursor), kInfoCells),
        format_size(shown_free_bytes(panel), kInfoCells),
    };
    for (std::size_t i = 0; i < values.size(); ++i)
        put(right_aligned(values[i], kInfoCells), 1, rows.labels[i] + 1, kInfoCells);
    // The volume label is cut to 11 cells. The loop depth is drawn as "[n]".
    put(panel.volume_label, 1, rows.volume, 11);
    put(sformat("[%d]", options.loop_depth), 1, rows.depth, kInfoCells);
}

void draw_bottom_values(Window& w, const EntryNode* cursor, const Panel& panel,
                        const ViewOptions& options, const BottomValues& at) {
    const int H = w.height;
    const std::array<std::string, 3> counts{sformat("%d", panel.entry_count),
                                            sformat("%d", panel.selected_count),
                                            format_count(cursor_size(cursor), at.count_cells)};
    const std::array<std::string, 3> sizes{
        format_size(static_cast<double>(panel.total_bytes), at.size_cells),
        format_size(static_cast<double>(panel.selected_bytes), at.size_cells),
        format_size(shown_free_bytes(panel), at.size_cells)};
    for (int i = 0; i < 3; ++i) {
        // Rows H-4, H-3 and H-2 match the labels' row_from_bottom of 4, 3 and 2. Each row pairs a
        // count with a size: entries with total bytes, selected with selected bytes, file size
        // with free space.
        const int row = H - 4 + i;
        put(right_aligned(counts[static_cast<std::size_t>(i)], at.count_cells), at.count_column,
            row, at.count_cells);
        put(right_aligned(sizes[static_cast<std::size_t>(i)], at.size_cells), at.size_column, row,
            at.size_cells);
    }
    // The volume label goes on the bottom frame line. The depth is sized to its own text at column
    // 1.
    put(panel.volume_label, at.volume_column, H - 1, 11);
    const std::string depth = sformat("[%d]", options.loop_depth);
    put(depth, 1, H - 1, static_cast<int>(depth.size()));
}

}  // namespace

// --- public ------------------------------------------------------------------------

WindowDrawScope::WindowDrawScope(Window* w)
    : previous_(currentWindow()), window_(w ? w : previous_) {
    // A null `w` means the current window, and a window is selected only when it differs.
    if (window_ != previous_) selectWindow(window_);
    // The hold starts only when none is active, so nested scopes leave the flush to the outermost
    // one.
    holding_ = screen().hold() == 0;
    if (holding_) screen().begin_hold(1);
}

WindowDrawScope::~WindowDrawScope() {
    // The flush happens only if this scope began the hold and end_hold reports 0. It comes before
    // the previous window is selected again.
    if (holding_ && screen().end_hold(0) == 0 && window_)
        screen().flush_rect(window_->left, window_->top, window_->height, window_->width);
    if (window_ != previous_) selectWindow(previous_);
}

std::uint32_t display_form(const Panel& panel) {
    // When several form bits are set, Full beats Long and Long beats Short. With no bit set the
    // form is Short.
    const std::uint32_t bits = panel.display_flags & kDisplayFormMask;
    if (bits & kDisplayFull) return kDisplayFull;
    if (bits & kDisplayLong) return kDisplayLong;
    return kDisplayShort;
}

// The Full and Long forms use one column spanning the window less 3 cells, or 5 on a wide screen.
int column_width(const Panel& panel, int window_width, const ViewOptions& options) {
    const int extra = options.wide_screen ? 3 : 0;
    if (display_form(panel) != kDisplayShort) return window_width - (options.wide_screen ? 5 : 3);
    const bool find = panel.source->many_directories();
    // For two lists the width is a third of the usable width: W = 40 gives (40 - 1) / 3 = 13.
    if (panel.layout == kLayoutTwoLists && !find) return (window_width - 1) / 3;
    if (panel.layout == kLayoutBesideTree || (panel.layout == kLayoutArbor && !find))
        return 16 + extra;
    return (options.key_layout == kKeyLayoutCommander ? 13 : 15) + extra;
}

int visible_columns(int column_width, int right_limit) {
    if (column_width <= 0) return 1;
    // At least one column is always reported. For example, cw = 13 and right_limit = 40 give 39 /
    // 13 = 3.
    return std::max(1, (right_limit - 1) / column_width);
}

char32_t marker_char(std::uint32_t marks) {
    const MarkerRow* row = marker_of(marks);
    // With no mark set the result is a blank.
    return row ? text::cp437_glyph(row->glyph) : U' ';
}

std::string marker_text(std::uint32_t marks) {
    const MarkerRow* row = marker_of(marks);
    // Four blanks keep the column as wide as " OLD" and the other marker texts.
    return row ? std::string(row->text) : "    ";
}

std::string attribute_letters(std::uint8_t attributes) {
    std::string out;
    out += (attributes & kEntryHidden) ? 'H' : '.';
    out += (attributes & kEntrySystem) ? 'S' : '.';
    out += (attributes & kEntryReadOnly) ? 'R' : '.';
    out += (attributes & kEntryArchive) ? 'A' : '.';
    return out;
}

std::string shown_name(const Panel& panel, const std::string& name) {
    // Only name_case 0 upper-cases, and only ASCII letters. Bytes of multi-byte UTF-8 are
    // untouched.
    if (panel.name_case != 0) return name;
    std::string out = name;
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

std::string entry_path(const Panel& panel, const EntryNode& node, const ViewOptions& options) {
    std::string dir = panel.path;
    // Entries from many directories carry their own directory, which options.directory_path turns
    // into a path when it is set. Otherwise the panel's path is used.
    if (node.directory && options.directory_path) dir = options.directory_path(*node.directory);
    return fs::join(dir, shown_name(panel, node.name()));
}

bool shows_full_path(const Panel& panel) {
    // Full paths are shown only for many-directory lists in the Long form.
    return panel.source->many_directories() && display_form(panel) == kDisplayLong;
}

bool shows_directory_mark(const EntryNode& node) {
    // A directory whose size has been computed shows that size instead of the mark.
    return node.is_directory() && !(node.marks & kMarkSizeComputed);
}

std::string entry_date_time(const FileEntry& entry, bool wide) {
    // Bit 1 of the setup's clock flags selects the 24-hour clock.
    const bool clock_24h = (setup().clockFlags & 1) != 0;
    return text::list_date_time(text::dos_date_time_fields(entry.date, entry.time), clock_24h,
                                wide);
}

std::string format_count(std::uint64_t value, int width) {
    // Counts switch to MB from 1000000 upward. Byte sizes in format_size switch from 1024000
    // upward.
    return group_digits(std::to_string(value), width, "1000000");
}

std::string format_size(double value, int width) {
    // Negative values are clamped to 0 before being written without decimals.
    std::string digits = sformat("%.0f", std::max(value, 0.0));
    digits = digits.substr(0, digits.find(' '));
    return group_digits(digits, width, "1024000");
}

void draw_entry(const Panel& panel, const EntryNode& node, int x, int y, int cw,
                std::uint8_t normal_colour, bool cursor, const ViewOptions& options) {
    // The draw scope is declared before the colour scope, so the colour is restored before the
    // hold ends and the window is flushed.
    WindowDrawScope target(panel.window);
    Window* w = target.window();
    if (!w) return;
    ColourScope paint(w, line_colour(node, normal_colour, cursor));
    const std::string name =
        shows_full_path(panel) ? entry_path(panel, node, options) : shown_name(panel, node.name());
    switch (display_form(panel)) {
        case kDisplayFull:
            draw_full(panel, node, name, x, y, cw, w->width, cursor, options);
            break;
        case kDisplayLong:
            draw_long(node, name, x, y, cw, w->width, cursor);
            break;
        default:
            draw_short(node, name, x, y, cw, w->width, cursor);
            break;
    }
}

namespace {

// The list's columns, from position `first`, then blank rows and columns to the end.
void draw_columns(const Panel& panel, std::size_t first, int x, int y, int cw, int right_limit,
                  int bottom_limit, const ViewOptions& options) {
    WindowDrawScope target(panel.window);
    Window* w = target.window();
    if (!w) return;
    // The width is kept at least 1 so each further column moves right.
    cw = std::max(cw, 1);
    const std::uint32_t form = display_form(panel);
    int row = y;
    bool room = true;
    // Advancing past bottom_limit - 2 moves to row 1 of the next column, but only when another
    // whole column fits before right_limit. Otherwise drawing stops. With bottom_limit = 22, rows
    // 1 to 20 are drawn.
    const auto next_row = [&] {
        if (++row < bottom_limit - 1) return;
        room = right_limit >= x + 2 * cw;  // only a whole further column
        x += cw;
        row = 1;
    };
    for (std::size_t i = first; i < panel.entries.size() && room; ++i) {
        const EntryNode& node = panel.entries[i];
        // A placeholder is skipped, so its row is filled blank below.
        if (node.is_placeholder()) continue;
        draw_entry(panel, node, x, row, cw, w->colour, false, options);
        next_row();
    }
    // The rest of the current column and each further whole column are blanked, clearing lines
    // left by an earlier draw.
    while (room) {
        put("", x, row, blank_cells(form, x, cw, right_limit));
        next_row();
    }
}

// The cursor entry's full path in the command window's first row. Drawn outside the
// panel's update hold, which flushes the panel window only.
void draw_path_line(const Panel& panel, Window* command_window, const ViewOptions& options) {
    // The path line is drawn only under the Vormix key layout, and not during a wake-up redraw.
    if (!command_window || options.key_layout != kKeyLayoutVormix || options.wake_up_redraw) return;
    const auto at = static_cast<std::size_t>(std::max(panel.cursor_index, 0));
    if (at >= panel.entries.size()) return;
    const EntryNode& node = panel.entries[at];
    // An empty listing shows the panel's directory instead.
    const std::string path = node.is_placeholder() ? panel.path : entry_path(panel, node, options);
    showPathLine(command_window, path, false, 1, 1, {});
}

}  // namespace

void draw_list(const Panel& panel, std::size_t first, int x, int y, int cw, int right_limit,
               int bottom_limit, Window* command_window, const ViewOptions& options) {
    draw_columns(panel, first, x, y, cw, right_limit, bottom_limit, options);
    draw_path_line(panel, command_window, options);
}

void draw_panel(const Panel& panel, Window* command_window, const ViewOptions& options) {
    {
        WindowDrawScope target(panel.window);
        Window* w = target.window();
        if (!w || panel.entries.empty()) return;
        const int cw = std::max(panel.column_width, 1);
        const int rows = std::max(panel.rows, 1);
        const auto cursor = static_cast<std::size_t>(
            std::clamp(panel.cursor_index, 0, static_cast<int>(panel.entries.size()) - 1));
        // `back` counts the nodes on screen before the cursor: whole columns to its left times
        // rows, plus the rows above it. With cw = 13, cursor_x = 27, rows = 20 and cursor_row = 5,
        // that is 2 × 20 + 4 = 44. step_back stops at position 0.
        const std::size_t back = static_cast<std::size_t>(
            std::max((panel.cursor_x / cw) * rows + panel.cursor_row - 1, 0));
        const Step top = step_back(panel.entries, cursor, back);
        draw_columns(panel, top.index, 1, 1, cw, panel.width, rows + 2, options);
        const EntryNode& node = panel.entries[cursor];
        // The cursor line is drawn again over the plain one, with cursor colours and mark. A
        // placeholder gets no cursor line.
        if (!node.is_placeholder())
            draw_entry(panel, node, panel.cursor_x, panel.cursor_row, cw, w->colour, true, options);
    }
    draw_path_line(panel, command_window, options);
}

CounterBlock counter_block(const Panel& panel, const ViewOptions& options) {
    const bool commander = options.key_layout == kKeyLayoutCommander;
    // Beside the tree (the ARBOR arrangement) there is no room for the information
    // column at 80 columns: the counters go to the bottom of the list there.
    const bool beside_tree = is_tree_layout(panel.layout);
    // The info column is used for the single layout outside the commander key layout, for any
    // many-directory list, and for the Arbor key layout when no tree is beside the list.
    if ((panel.layout == kLayoutSingle && !commander) || panel.source->many_directories() ||
        (options.key_layout == kKeyLayoutArbor && !beside_tree))
        return CounterBlock::InfoColumn;
    // Otherwise two lists or the commander key layout use the commander block, and the rest use
    // the bottom block.
    if (panel.layout == kLayoutTwoLists || commander) return CounterBlock::Commander;
    return CounterBlock::Bottom;
}

void draw_counter_labels(Window* window, const Panel& panel, const ViewOptions& options) {
    // A null `window` means the panel's own window.
    WindowDrawScope target(window ? window : panel.window);
    Window* w = target.window();
    if (!w) return;
    const auto draw = [&](const auto& labels) {
        for (const Label& l : labels) {
            const std::string text = bar_text(l.text);
            // Each label is placed at the window height minus row_from_bottom and measured by
            // display cells after bar_text.
            put(text, l.column, w->height - l.row_from_bottom, text::display_width(text));
        }
    };
    switch (counter_block(panel, options)) {
        case CounterBlock::InfoColumn:
            draw_info_labels(*w);
            break;
        case CounterBlock::Bottom:
            draw(kBottomLabels);
            break;
        case CounterBlock::Commander:
            draw(kCommanderLabels);
            break;
    }
}

void draw_counters(Window* window, const EntryNode* cursor, const Panel& panel,
                   const ViewOptions& options) {
    WindowDrawScope target(window ? window : panel.window);
    Window* w = target.window();
    if (!w) return;
    // The block is chosen by counter_block, as for draw_counter_labels, so each value lands beside
    // its label.
    switch (counter_block(panel, options)) {
        case CounterBlock::InfoColumn:
            draw_info_values(*w, cursor, panel, options);
            break;
        case CounterBlock::Bottom:
            draw_bottom_values(*w, cursor, panel, options, kBottomValues);
            break;
        case CounterBlock::Commander:
            draw_bottom_values(*w, cursor, panel, options, kCommanderValues);
            break;
    }
}

}  // namespace vx
