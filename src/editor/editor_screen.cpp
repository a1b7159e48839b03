// The editor's screen on the modal loop. Three windows: the top row, the text window
// (rows 2 to the row above the last) and the bottom row. A pass of the loop takes the
// pending key (the initial key, then the key that ended the line editor or the command
// line), lets the menu bar see it, carries it out, and then edits the cursor line (edit
// mode) or reads the command line (command mode) for the next key.
#include "editor/editor_screen.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "config/setup_file.h"
#include "editor/edit_buffer.h"
#include "editor/edit_file_dialogs.h"
#include "editor/editor_commands.h"
#include "platform/file_services.h"
#include "platform/key_reader.h"
#include "platform/mouse_zone.h"
#include "platform/screen.h"
#include "text/tab_layout.h"
#include "text/width.h"
#include "ui/clock_field.h"
#include "ui/colors.h"
#include "ui/history.h"
#include "ui/input_dialogs.h"
#include "ui/line_editor.h"
#include "ui/menu_bar.h"
#include "ui/menu_tables.h"
#include "ui/message_box.h"
#include "ui/modal_loop.h"
#include "ui/window.h"

namespace vx::editor {

namespace {

using text::Column;
using text::ByteOffset;

constexpr std::string_view kNotAvailable = " Not available yet ";

// The line editor takes lines of at most this many bytes (its field holds one less
// than the maximum it is given).
constexpr int kLineEditorMax = static_cast<int>(kMaxEditLine) + 1;
// The command line holds up to 8,000 bytes.
constexpr int kCommandLineMax = 8000;
// The farthest column the cursor and the sideways scroll go (lines of any length are
// shown whole).
constexpr int kMaxLeftColumn = 1 << 30;

constexpr KeyCode kCtrlHome{keys::kCtrl | 0x47}, kCtrlEnd{keys::kCtrl | 0x4F},
    kCtrlLeft{keys::kCtrl | 0x4B},
    kCtrlRight{keys::kCtrl | 0x4D};
constexpr KeyCode kClick{kClickKey}, kRightClick{kRightClickKey};

constexpr const char* kCommanderBar =
    " ^1Help   ^2Save   ^3Mark  ^4Unmark^5Copy  ^6Move    ^7Search ^8Delete  ^9Pulldown^1^0Quit";

struct ScreenState {
    EditorHooks hooks;
    long start_line = 0;
    int start_column = 0;
    bool start_pending = false;
    std::size_t saves = 0;
    bool running = false;
    // The editor's insert mode, kept apart from the dialogs, which switch the line
    // editor's flag on and off around their fields. The editor starts inserting.
    bool insert = true;
};

ScreenState& state() {
    static ScreenState s;
    return s;
}

// The COMMANDER key layout (1): status on top, function-key bar, translated keys.
bool commander() { return setup().keyLayout == kCommanderLayout; }

MouseZone zone(int x1, int y1, int x2, int y2, KeyCode left, KeyCode right = KeyCode()) {
    return MouseZone::cells(x1, y1, x2, y2, left, right);
}

int status_column(int columns) { return std::max(columns - 36, 0); }

// The editor's clickable places: the menu titles and the close corner on the top row,
// the name (load), the insert mode and the four scroll targets on the bottom row (the
// function keys in the COMMANDER layout), the text rows.
std::vector<MouseZone> editor_zones(int columns, bool cmdr) {
    const int right = columns - 1;
    std::vector<MouseZone> z;
    if (!cmdr) {
        z.push_back(zone(1, 0, 5, 0, keys::Alt('f')));
        z.push_back(zone(7, 0, 13, 0, keys::Alt('b')));
        z.push_back(zone(16, 0, 20, 0, keys::Alt('i')));
        z.push_back(zone(23, 0, 28, 0, keys::Alt('s')));
        z.push_back(zone(0, 0, 1, 0, keys::F(3), keys::F(4)));
        const int mode = status_column(columns) + 20;
        z.push_back(zone(mode, -1, mode + 6, -1, keys::Ins, keys::Alt('p')));
        z.push_back(zone(0, -1, 20, -1, keys::F(8), keys::F(10)));
        z.push_back(zone(right - 3, -1, right - 3, -1, keys::PgUp, keys::Up));
        z.push_back(zone(right - 2, -1, right - 2, -1, keys::PgDn, keys::Down));
        z.push_back(zone(right - 1, -1, right - 1, -1, kCtrlHome));
        z.push_back(zone(right, -1, right, -1, kCtrlEnd, keys::Ctrl('f')));
    } else {
        // The function-key bar: eight cells a key, F10 to the end of the row.
        for (int n = 1; n <= 10; ++n)
            z.push_back(zone((n - 1) * 8, -1, n == 10 ? right : n * 8 - 1, -1, keys::F(n)));
    }
    z.push_back(zone(0, 1, right, -2, kClick, kRightClick));
    z.push_back(MouseZone::end());
    return z;
}

// The leading blanks and tabs of a text.
std::size_t indent_bytes(std::string_view s) {
    const std::size_t n = s.find_first_not_of(" \t");
    return n == std::string_view::npos ? s.size() : n;
}

int width_of(std::string_view s) { return text::display_width(s); }

// The byte offset where display column `col` starts; past the end: the text's size.
std::size_t byte_at(std::string_view s, int col) {
    return text::byte_of_column(s, Column(std::max(col, 0))).value();
}

void strip_trailing(std::string& s) {
    const std::size_t end = s.find_last_not_of(" \t");
    s.erase(end == std::string::npos ? 0 : end + 1);
}

// The display column of byte offset `at` of a line; an offset past its end stands in
// the line editor's padding.
int column_at(std::string_view s, std::size_t at) {
    return width_of(s.substr(0, std::min(at, s.size()))) + static_cast<int>(at > s.size() ? at - s.size() : 0);
}

// `s` padded with blanks so that column `col` is inside or just after it.
void pad_to(std::string& s, int col) {
    const int w = width_of(s);
    if (w < col) s.append(static_cast<std::size_t>(col - w), ' ');
}

void not_available() { showMessage(kNotAvailable); }

class EditorScreen final : public ModalLoop {
public:
    EditorScreen(EditBuffer& buffer, KeyCode initial) : buf_(&buffer), pending_(initial) {}

    void start(bool restore);
    // The first screen of a buffer still being read, without the key reader's zones;
    // close_preview takes it away again.
    void preview();
    void close_preview() { end(); }

private:
    // In the COMMANDER layout the first row holds the name and status: no clock over it.
    void begin() override { set_commander_clock_visible(!commander()); }
    void lay_out() override;
    KeyCode read_key() override;
    void dispatch(KeyCode key) override;
    void end() override;

    // ---- geometry and drawing
    int height() const { return text_ ? text_->height : 1; }
    int width() const { return text_ ? text_->width : 80; }
    std::size_t top_line() const;
    void draw();
    void draw_rows();
    void paint_current(std::string_view text);
    void draw_status();
    void draw_status_text(std::string_view line_text);
    void write_status_figures();
    void place_cursor(bool send = true);
    bool keep_column_visible();
    void snap_column();

    // ---- the two modes
    KeyCode edit_line();
    KeyCode edit_long_line();
    KeyCode command_line();
    void on_line_redraw(const std::string& line, std::size_t cursor);
    void run_command_text(std::string text);

    // ---- commands
    KeyCode translate(KeyCode key);
    void carry_out(KeyCode key);
    void go_to_line(std::size_t line, int row);
    void move_to(const SearchMove& m);
    void line_down(std::size_t n);
    void line_up(std::size_t n);
    void enter();
    void tab_forward();
    void tab_back();
    int tab_size_shown() const { return buf_->keep_tabs ? std::max(buf_->load_tab_size, 1) : tab_size(); }
    void left_over_tab();
    void delete_line();
    void join();
    void goto_line_box();
    void click(bool right);
    void save(bool then_exit);
    void exit_file();
    void rename();
    void show_buffer(EditBuffer* b, std::size_t line = 0);
    void load(LoadKind kind);
    void edit_file_in_line();
    void current_word_help();
    void execute_line();
    std::string current_text() const { return std::string(buf_->text(buf_->current)); }
    void set_current_text(std::string text);

    EditBuffer* buf_;
    KeyCode pending_;
    bool command_mode_ = false;
    bool editing_ = false;       // the line editor is running on the cursor line
    bool in_command_ = false;    // the command line is being edited
    bool command_relaid_ = false;  // ... and the screen was laid out again meanwhile
    std::string command_text_;   // the command line's text until Enter
    bool line_comment_ = false;   // the cursor line starts inside a block comment
    std::uint8_t edit_flags_ = 0; // the comment flags of the cursor line as last drawn
    int edit_column_ = 0;        // the cursor column while the line editor runs
    WindowSlot top_, text_, bottom_;
};

// ---------------------------------------------------------------- start

void EditorScreen::start(bool restore) {
    EditBuffer& b = *buf_;
    if (b.line_count() < 2) {
        b.insert_after(0, std::string());
        b.modified = false;
    }
    b.current = 1;
    b.cursorColumn = 0;
    b.windowRow = 1;
    b.leftColumn = 0;
    if (!restore) return;
    ScreenState& s = state();
    long line = 0;
    int column = 0, row = 1;
    bool found = false;
    if (s.start_pending) {
        s.start_pending = false;
        line = s.start_line;
        column = std::max(s.start_column - 1, 0);
        row = 1;
        found = true;
    } else if (const auto pos = restore_position(b)) {
        line = pos->line;
        column = pos->column;
        row = pos->row;
        found = true;
    }
    if (found && line >= 1 && static_cast<std::size_t>(line) < b.line_count()) {
        b.current = static_cast<std::size_t>(line);
        b.cursorColumn = std::clamp(column, 0, kMaxLeftColumn);
        // The row is limited to the window when the screen is laid out.
        b.windowRow = std::max(row, 1);
    }
}

// ---------------------------------------------------------------- layout and drawing

void EditorScreen::preview() {
    EditBuffer& b = *buf_;
    b.current = std::min<std::size_t>(1, b.line_count() - 1);
    b.cursorColumn = 0;
    b.leftColumn = 0;
    b.windowRow = 1;
    lay_out();
    key_reader().clear_mouse_zones();
    screen().flush_screen();
}

void EditorScreen::lay_out() {
    forgetWindow(bottom_);
    forgetWindow(text_);
    forgetWindow(top_);
    // The command line is closed here unless it is being edited: then it goes on in
    // its old place and moves when the key that ends it has come.
    if (in_command_) command_relaid_ = true;
    else closeCommandInputLine();
    Screen& s = screen();
    // Nothing reaches the terminal before the whole screen is drawn (draw() flushes it):
    // only the cells that differ from what it shows are sent.
    s.begin_hold(2);
    const int columns = s.columns(), rows = s.rows();
    const std::uint8_t bar = colour(ColorRole::Pulldown), body = colour(ColorRole::LineEditor);
    openWindow(top_, 1, 1, columns, 1, 0x30, 0x30, ClearOnOpen | ScreenPart);
    openWindow(text_, 1, 2, columns, std::max(rows - 2, 1), body, body, ClearOnOpen | ScreenPart);
    openWindow(bottom_, 1, rows, columns, 1, bar, bar, ClearOnOpen | ScreenPart);
    buf_->windowRow = std::clamp(buf_->windowRow, 1, height());
    // No more rows above the cursor line than there are lines.
    buf_->windowRow = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(buf_->windowRow),
                                                             buf_->current + 1));
    keep_column_visible();
    if (!commander()) runMenuBar(editorMenuBar(), true);
    key_reader().install_mouse_zones(editor_zones(columns, commander()));
    draw();
    // The line editor works on the old geometry: it ends with the wake-up key and edits
    // again in the new one.
    if (editing_) key_reader().inject_wakeup();
}

void EditorScreen::end() {
    set_commander_clock_visible(true);
    key_reader().clear_mouse_zones();
    closeCommandInputLine();
    destroyWindow(bottom_);
    destroyWindow(text_);
    destroyWindow(top_);
    screen().cursor_shape(CursorShape::Hidden);
}

std::size_t EditorScreen::top_line() const {
    const std::size_t above = static_cast<std::size_t>(std::max(buf_->windowRow - 1, 0));
    return buf_->current >= above ? buf_->current - above : 0;
}

void EditorScreen::draw() {
    Screen& s = screen();
    // One flush for the whole screen (the window calls inside keep a strong hold).
    s.begin_hold(2);
    draw_rows();
    draw_status();
    s.end_hold(2);
    // The cursor goes with the flush: no hiding and showing around it.
    place_cursor(false);
    s.flush_screen();
}

// The rows from the top line down, the comment state carried from row to row.
void EditorScreen::draw_rows() {
    std::size_t line = top_line();
    bool comment = line_starts_in_comment(*buf_, line);
    for (int row = 1; row <= height(); ++row, ++line) {
        if (line < buf_->line_count()) {
            const std::string_view t = line == 0 ? std::string_view(kTopOfFileText) : buf_->text(line);
            const bool ends = paint_line(text_.get(), row, t, buf_->leftColumn, buf_->flags(line), comment && line > 0);
            comment = line > 0 && ends;
        } else {
            paint_line(text_.get(), row, {}, 0, 0, false);
        }
    }
}

// The cursor line as it is being edited, in its colours.
void EditorScreen::paint_current(std::string_view text) {
    paint_line(text_.get(), buf_->windowRow, text, buf_->leftColumn, buf_->flags(buf_->current),
               buf_->current > 0 && line_comment_);
}

void EditorScreen::draw_status() { draw_status_text(buf_->text(buf_->current)); }

void EditorScreen::draw_status_text(std::string_view) {
    const int columns = screen().columns();
    char status[96];
    std::snprintf(status, sizeof status, "Line %-5ld Row %-3d  %s", static_cast<long>(buf_->current),
                  buf_->cursorColumn + 1, state().insert ? "INSERT" : "REPLACE");
    Window* here = currentWindow();
    if (commander()) {
        selectWindow(top_.get());
        writeField(shortenLeft(buf_->name, 43), 1, 1, std::min(43, columns) - 1, FieldPad);
        if (columns > 44) writeField(std::string(static_cast<std::size_t>(std::max(status_column(columns) - 44, 0)), ' '), 45, 1, 0, 0);
        writeField(status, status_column(columns) + 1, 1, 35, FieldPad);
        selectWindow(bottom_.get());
        printHotText(1, 1, kCommanderBar, columns, 1);
    } else {
        selectWindow(top_.get());
        writeField("\xfe", 1, 1, 0, 0);
        if (columns > 42) writeField(showTabs() ? "[T]" : "   ", 40, 1, 2, 0);
        selectWindow(bottom_.get());
        writeField(shortenLeft(buf_->name, 40), 1, 1, std::min(40, columns) - 1, FieldPad);
        const int gap_from = std::min(41, columns), gap_to = status_column(columns);
        if (gap_to > gap_from) writeField("", gap_from, 1, gap_to - gap_from - 1, FieldPad);
        writeField(status, status_column(columns) + 1, 1, 31, FieldPad);
        writeField("\u25b2\u25bc\u2580\u2584", columns - 3, 1, 3, 0);
    }
    selectWindow(here);
}

// The status figures alone, into the cells the status line already has, without
// switching windows (each switch would move the terminal's cursor): what a typed
// character changes.
void EditorScreen::write_status_figures() {
    const int columns = screen().columns();
    char status[96];
    std::snprintf(status, sizeof status, "Line %-5ld Row %-3d  %s", static_cast<long>(buf_->current),
                  buf_->cursorColumn + 1, state().insert ? "INSERT" : "REPLACE");
    writeField(status, status_column(columns) + 1, commander() ? 0 : screen().rows() - 1, commander() ? 35 : 31,
               FieldAbsolute | FieldCharsOnly | FieldPad);
}

// The terminal cursor on the cursor line's column, in the shape of the insert mode.
void EditorScreen::place_cursor(bool send) {
    if (command_mode_) return;
    // Not sent: under the strong hold nothing below (the window selections place the
    // cursor too) reaches the terminal before the next flush.
    Screen& s = screen();
    const bool hold = !send && s.hold() == 0;
    if (hold) s.begin_hold(2);
    Window* here = currentWindow();
    selectWindow(text_.get());
    gotoWindowXY(buf_->cursorColumn - buf_->leftColumn + 1, buf_->windowRow);
    selectWindow(here);
    s.cursor_shape(state().insert ? CursorShape::Large : CursorShape::Normal);
    if (hold) s.end_hold(2);
}

// The cursor column stays within leftColumn ... leftColumn + width - 2; true when the
// window had to scroll sideways.
bool EditorScreen::keep_column_visible() {
    const int before = buf_->leftColumn;
    const int span = std::max(width() - 2, 0);
    if (buf_->cursorColumn < buf_->leftColumn) buf_->leftColumn = buf_->cursorColumn;
    if (buf_->cursorColumn > buf_->leftColumn + span) buf_->leftColumn = buf_->cursorColumn - span;
    buf_->leftColumn = std::clamp(buf_->leftColumn, 0, kMaxLeftColumn - 1);
    return buf_->leftColumn != before;
}

// ---------------------------------------------------------------- the modes

KeyCode EditorScreen::read_key() {
    if (pending_) return std::exchange(pending_, KeyCode());
    key_reader().install_mouse_zones(editor_zones(screen().columns(), commander()));
    return command_mode_ ? command_line() : edit_line();
}

// The line editor on the cursor line. It draws through on_line_redraw; what it returns
// is stored when it differs from the line (the header never changes).
KeyCode EditorScreen::edit_line() {
    const std::string stored = current_text();
    if (stored.size() > kMaxEditLine) return edit_long_line();
    // The line editor's field ends before its limit: a cursor beyond it comes back.
    buf_->cursorColumn = std::min(buf_->cursorColumn, static_cast<int>(kMaxEditLine) - 1);
    if (keep_column_visible()) draw();
    std::string line = stored;
    pad_to(line, buf_->cursorColumn);
    std::size_t cursor = byte_at(line, buf_->cursorColumn);
    // A cursor beyond the text stands in the line editor's padding.
    if (cursor >= line.size())
        cursor = line.size() + static_cast<std::size_t>(std::max(buf_->cursorColumn - width_of(line), 0));
    EditorLine el;
    el.redraw = [this](const std::string& l, std::size_t c) { on_line_redraw(l, c); };
    el.keepTabs = false;  // the Tab key is carried out by the command table
    el.tabSize = buf_->keep_tabs ? tab_size_shown() : 0;
    line_comment_ = line_starts_in_comment(*buf_, buf_->current);
    edit_flags_ = comment_flags_of(stored);
    edit_column_ = buf_->cursorColumn;
    selectWindow(text_.get());
    editing_ = true;
    setInsertMode(state().insert);
    const KeyCode key = editLine(1, buf_->windowRow, line, std::max(width() - 1, 1), kLineEditorMax,
                                 EditEditorLine | EditStartAt | EditKeepText, cursor, &el);
    editing_ = false;
    state().insert = insertMode();
    buf_->cursorColumn = edit_column_;
    // Backspace and Del come back after removing a whole tab: the cursor stands where
    // the tab stood.
    if (key == keys::Backspace || key == keys::Del) buf_->cursorColumn = column_at(line, cursor);
    strip_trailing(line);
    if (key == keys::Alt('j')) pad_to(line, buf_->cursorColumn);
    if (buf_->current > 0 && line != stored) set_current_text(std::move(line));
    return key;
}

// A line longer than the line editor takes is shown and moved over, never cut: keys
// that would change it say why they cannot.
KeyCode EditorScreen::edit_long_line() {
    draw_status();
    place_cursor();
    const KeyCode k = key_reader().get_key();
    const bool types = k.typed_char() || k == keys::Backspace || k == keys::Del ||
                       k == keys::Ctrl('e') || k == keys::Alt('d');
    if (types) {
        showMessagef(" Line too long to edit (%zu bytes, at most %zu) ",
                     buf_->text(buf_->current).size(), kMaxEditLine);
        return KeyCode();
    }
    if (k == keys::Left || k == keys::Right) {
        const std::string_view t = buf_->text(buf_->current);
        const std::size_t at = byte_at(t, buf_->cursorColumn);
        if (k == keys::Left && buf_->cursorColumn > 0) {
            // The start of the character before the cursor.
            const std::size_t before = at > 0 && at <= t.size() ? byte_at(t, width_of(t.substr(0, at)) - 1) : t.size();
            buf_->cursorColumn = at < t.size() || buf_->cursorColumn <= width_of(t) ? width_of(t.substr(0, before))
                                                                                      : buf_->cursorColumn - 1;
        } else if (k == keys::Right) {
            if (at < t.size()) {
                std::size_t next = at + 1;
                while (next < t.size() && width_of(t.substr(0, next)) == width_of(t.substr(0, at))) ++next;
                buf_->cursorColumn = width_of(t.substr(0, next));
            } else {
                buf_->cursorColumn = std::min(buf_->cursorColumn + 1, kMaxLeftColumn);
            }
        }
        if (keep_column_visible()) draw();
        return KeyCode();
    }
    if (k == keys::Ins) {
        state().insert = !state().insert;
        return KeyCode();
    }
    return k;
}

// Before each key of the line editor: the sideways scroll, the cursor line in its
// colours (the whole window when its comment state changed), the status and the cursor.
void EditorScreen::on_line_redraw(const std::string& line, std::size_t cursor) {
    state().insert = insertMode();  // Ins toggles it inside the line editor
    std::size_t end = line.find_last_not_of(' ');
    end = end == std::string::npos ? 0 : end + 1;
    const std::string_view shown = std::string_view(line).substr(0, std::max(end, std::min(cursor, line.size())));
    edit_column_ = column_at(line, cursor);
    buf_->cursorColumn = edit_column_;
    Screen& s = screen();
    // One flush at the end, the cursor's new place with it: the terminal gets the changed
    // cells (the typed character and the status digits) and one move back to the cursor.
    s.begin_hold(2);
    bool whole = keep_column_visible();
    // A comment opened or closed on this line changes the colours of the lines below.
    const std::uint8_t now = comment_flags_of(shown);
    if (now != edit_flags_) {
        edit_flags_ = now;
        whole = true;
    }
    if (whole) {
        draw_rows();
        draw_status();
    }
    paint_current(shown);
    write_status_figures();
    place_cursor(false);
    s.end_hold(2);
    s.flush_screen();
}

// The command line in the status line's place; a key other than Enter goes back to the
// loop.
// The command line in the status line's place; a key other than Enter goes back to the
// loop. What was typed stays until Enter.
KeyCode EditorScreen::command_line() {
    draw_status();
    const int columns = screen().columns();
    const int row = commander() ? 1 : screen().rows();
    in_command_ = true;
    const KeyCode k = commandInputLine(command_text_, "", 1, row, std::max(status_column(columns), 10),
                                       kCommandLineMax, 2);
    in_command_ = false;
    if (command_relaid_) {
        command_relaid_ = false;
        closeCommandInputLine();
        setCommandInputLineCursor(command_text_.size());
        draw();
    }
    if (k != keys::Enter) return k;
    std::string text = std::exchange(command_text_, std::string());
    setCommandInputLineCursor(0);
    run_command_text(std::move(text));
    return KeyCode();
}

// "/text" searches case-sensitively, "\text" ignoring case, a number goes to that line,
// anything else runs as a shell command.
void EditorScreen::run_command_text(std::string text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return draw();
    text.erase(0, first);
    if (text[0] == '/' || text[0] == '\\') {
        if (text.size() > 1) {
            move_to(search_from_command(*buf_, text.substr(1), text[0] == '\\'));
        }
        keep_column_visible();
        return draw();
    }
    if (text.find_first_not_of("0123456789") == std::string::npos) {
        const unsigned long long n = std::strtoull(text.c_str(), nullptr, 10);
        if (n < buf_->line_count()) go_to_line(static_cast<std::size_t>(n), buf_->windowRow);
        return draw();
    }
    addHistory(text, 0, 0);
    bool resident = false;
    const std::size_t tilde = text.rfind('~');
    if (tilde != std::string::npos && text.compare(tilde + 1, 4, "NSWP") == 0) {
        text.erase(tilde);
        resident = true;
    }
    if (const auto& run = state().hooks.run_command) {
        run(text, resident);
        screen().invalidate();
        lay_out();
    } else {
        not_available();
    }
}

// ---------------------------------------------------------------- keys

KeyCode commander_key(KeyCode k) {
    if (k == keys::F(3)) return keys::Alt('l');
    if (k == keys::F(4)) return keys::Alt('u');
    if (k == keys::F(5)) return keys::Alt('c');
    if (k == keys::F(6)) return keys::Alt('m');
    if (k == keys::F(7) || k == keys::AltF(7)) return keys::Ctrl('i');
    if (k == keys::F(8)) return keys::Alt('d');
    if (k == keys::F(9)) return kOpenMenuBar;
    if (k == keys::F(10) || k == keys::Esc || k == keys::AltF(4)) return keys::F(3);
    if (k == keys::AltF(3)) return keys::F(8);
    if (k == keys::AltF(6)) return keys::Alt('g');
    if (k == keys::AltF(8)) return menu_code::EditorPrintBlock;
    if (k == keys::AltF(10)) return keys::F(10);
    if (k == keys::CtrlF(3)) return keys::Alt('p');
    if (k == keys::CtrlF(7)) return keys::Alt('k');
    if (k == keys::CtrlF(8)) return menu_code::Print;
    if (k == keys::CtrlF(10)) return keys::ShiftF(10);
    return k;
}

KeyCode EditorScreen::translate(KeyCode key) {
    if (commander()) {
        key = commander_key(key);
        if (key == kOpenMenuBar) {
            const KeyCode chosen = runMenuBar(editorMenuBar(), false, keys::Alt('f'));
            draw_status();
            return chosen;
        }
        return key;
    }
    return runMenuBar(editorMenuBar(), false, key);
}

void EditorScreen::dispatch(KeyCode key) {
    if (key.none() || key == keys::WakeUp) {
        return;
    }
    key = translate(key);
    carry_out(key);
    if (leaving()) return;
    // Commands that take lines away (block moves and deletes) may leave fewer lines
    // above the cursor line than rows above its row.
    buf_->windowRow = std::clamp(buf_->windowRow, 1, height());
    buf_->windowRow = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(buf_->windowRow),
                                                             buf_->current + 1));
    snap_column();
    keep_column_visible();
    draw();
}

// The cursor never stands inside a character: on a wide character's right half it goes
// to its left half.
void EditorScreen::snap_column() {
    const std::string_view t = buf_->text(buf_->current);
    if (buf_->cursorColumn >= width_of(t)) return;
    buf_->cursorColumn = text::column_of_byte(t, ByteOffset(byte_at(t, buf_->cursorColumn))).value();
}

void EditorScreen::carry_out(KeyCode key) {
    EditBuffer& b = *buf_;
    const bool edit = !command_mode_;
    if (key.none()) return;
    if (key == keys::Esc) {
        command_mode_ = !command_mode_;
        if (!command_mode_) {
            closeCommandInputLine();
            command_text_.clear();
        }
    } else if (key == keys::Enter) {
        enter();
    } else if (key == keys::Up) {
        line_up(1);
    } else if (key == keys::Down) {
        line_down(1);
    } else if (key == keys::PgUp) {
        line_up(static_cast<std::size_t>(std::max(height() - 1, 1)));
    } else if (key == keys::PgDn) {
        line_down(static_cast<std::size_t>(std::max(height() - 1, 1)));
    } else if (key == keys::Home) {
        b.cursorColumn = 0;
        b.leftColumn = 0;
    } else if (key == keys::End) {
        b.cursorColumn = std::min(width_of(b.text(b.current)), kMaxLeftColumn);
    } else if (key == kCtrlHome) {
        b.current = 0;
        b.cursorColumn = 0;
        b.windowRow = 1;
        b.leftColumn = 0;
    } else if (key == kCtrlEnd) {
        b.current = b.line_count() - 1;
        b.cursorColumn = 0;
        b.windowRow = 1;
        b.leftColumn = 0;
    } else if (key == keys::Tab) {
        if (edit) tab_forward();
        else b.cursorColumn = std::min((b.cursorColumn / tab_size() + 1) * tab_size(), kMaxLeftColumn);
    } else if (key == keys::ShiftTab) {
        tab_back();
    } else if (key == keys::Right && edit) {
        // The line editor gave it back on a tab: over the tab to its stop.
        b.cursorColumn = std::min((b.cursorColumn / tab_size_shown() + 1) * tab_size_shown(), kMaxLeftColumn);
    } else if (key == keys::Left && edit) {
        left_over_tab();
    } else if (key == keys::CtrlBs) {
        delete_line();
    } else if (key == keys::Alt('j')) {
        join();
    } else if (key == keys::Alt('g')) {
        goto_line_box();
    } else if (key == keys::Ctrl('t')) {
        setShowTabs(!showTabs());
    } else if (key == keys::Alt('l')) {
        block_mark(b);
    } else if (key == keys::Alt('u')) {
        block_unmark(b);
    } else if (key == keys::Alt('c')) {
        block_copy(b);
    } else if (key == keys::Alt('m')) {
        block_move(b);
    } else if (key == keys::Alt('d')) {
        block_delete(b);
    } else if (key == keys::Alt('w')) {
        block_write(b);
    } else if (key == kCtrlRight || key == kCtrlLeft) {
        block_shift(b, key == kCtrlRight);
    } else if (key == menu_code::EditorPrintBlock) {
        print_block(b);
    } else if (key == menu_code::Print) {
        print_buffer(b);
    } else if (key == keys::F(2)) {
        save(false);
    } else if (key == keys::F(4)) {
        save(true);
    } else if (key == keys::F(3)) {
        exit_file();
    } else if (key == keys::F(7)) {
        rename();
    } else if (key == keys::F(8)) {
        load(LoadKind::Pick);
    } else if (key == keys::F(6)) {
        load(LoadKind::Name);
    } else if (key == keys::F(5) || key == keys::Alt('p')) {
        load(LoadKind::History);
    } else if (key == menu_code::EditorKeywords) {
        load(LoadKind::Keywords);
    } else if (key == keys::Ctrl('y')) {
        edit_file_in_line();
    } else if (key == keys::F(10)) {
        show_buffer(edited_files().next(b));
    } else if (key == keys::ShiftF(10)) {
        show_buffer(edited_files().previous(b));
    } else if (key == keys::Ctrl('s') || key == keys::Ctrl('i')) {
        move_to(search_form(b, key == keys::Ctrl('i')));
    } else if (key == keys::Ctrl('f') || key == keys::Ctrl('n')) {
        move_to(search_again(b));
    } else if (key == keys::Ctrl('w')) {
        move_to(search_word(b));
    } else if (key == keys::Alt('k')) {
        move_to(match_bracket(b));
    } else if (key == keys::CtrlF(1) || key == keys::Alt('h')) {
        current_word_help();
    } else if (key == keys::Alt('x')) {
        execute_line();
    } else if (key == menu_code::EditorShell) {
        if (const auto& shell = state().hooks.run_shell) {
            shell();
            screen().invalidate();
            lay_out();
        } else {
            not_available();
        }
    } else if (key == keys::AltF(2)) {
        change_attributes(b);
    } else if (key == kClick || key == kRightClick) {
        click(key == kRightClick);
    } else if (key == keys::Ins) {
        state().insert = !state().insert;
    } else if (key == keys::F(12)) {
        screen().invalidate();
    }
    // Ctrl+PgUp, Ctrl+PgDn, the shift state and any other key: nothing.
}

// The cursor to `line`, on `row` when the line is far enough down, else as near as
// the lines above allow.
void EditorScreen::go_to_line(std::size_t line, int row) {
    EditBuffer& b = *buf_;
    b.current = std::min(line, b.line_count() - 1);
    row = std::clamp(row, 1, height());
    b.windowRow = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(row), b.current + 1));
}

// Where a search or the bracket match put the cursor: a line inside the window keeps
// the window, any other comes to the cursor's row.
void EditorScreen::move_to(const SearchMove& m) {
    if (!m.found) return;
    EditBuffer& b = *buf_;
    const std::size_t top = top_line();
    if (m.line >= top && m.line < top + static_cast<std::size_t>(height()) && m.line < b.line_count()) {
        b.current = m.line;
        b.windowRow = static_cast<int>(m.line - top) + 1;
    } else {
        go_to_line(m.line, b.windowRow);
    }
    b.cursorColumn = m.column;
}

void EditorScreen::line_down(std::size_t n) {
    EditBuffer& b = *buf_;
    const std::size_t last = b.line_count() - 1;
    const std::size_t moved = std::min(n, last - b.current);
    b.current += moved;
    if (n == 1) b.windowRow = std::min(b.windowRow + static_cast<int>(moved), height());
}

void EditorScreen::line_up(std::size_t n) {
    EditBuffer& b = *buf_;
    const std::size_t moved = std::min(n, b.current);
    b.current -= moved;
    if (n == 1) b.windowRow = std::max(b.windowRow - static_cast<int>(moved), 1);
    else if (moved < n) b.windowRow = 1;
    b.windowRow = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(b.windowRow), b.current + 1));
}

void EditorScreen::set_current_text(std::string text) {
    buf_->replace(buf_->current, std::move(text));
}

// Enter: with insert on in edit mode the line is split at the cursor (the new line
// keeps the indentation); then the cursor goes to the next line under the indentation.
void EditorScreen::enter() {
    EditBuffer& b = *buf_;
    const std::size_t here = b.current;
    const std::string t = current_text();
    const std::size_t indent = indent_bytes(t);
    const int indent_cols = width_of(std::string_view(t).substr(0, indent));
    if (!command_mode_ && state().insert) {
        const std::size_t at = byte_at(t, b.cursorColumn);
        std::string next;
        if (here > 0 && at < t.size() && at >= indent) {
            next = t.substr(0, indent) + t.substr(at);
            std::string keep = t.substr(0, at);
            strip_trailing(keep);
            set_current_text(std::move(keep));
        } else if (here > 0 && at < t.size()) {
            // The cursor inside the indentation: the text moves down as it stands.
            next = t.substr(at);
            set_current_text(t.substr(0, at));
        }
        const bool marked = here > 0 && (b.flags(here) & kLineMarked) && here + 1 < b.line_count() &&
                            (b.flags(here + 1) & kLineMarked);
        const std::size_t added = b.insert_after(here, std::move(next));
        if (marked) {
            b.set_flags(added, static_cast<std::uint8_t>(b.flags(added) | kLineMarked));
            if (b.block_last == here) b.block_last = added;
        }
        b.modified = true;
    }
    if (b.current + 1 < b.line_count()) line_down(1);
    b.cursorColumn = here == 0 ? 0 : indent_cols;
    b.leftColumn = std::min(b.leftColumn, b.cursorColumn);
}

// Tab: to the next stop; in edit mode with insert on the gap is filled (a tab character
// and its blanks while tabs are kept, else blanks).
void EditorScreen::tab_forward() {
    EditBuffer& b = *buf_;
    const int ts = tab_size();
    const int c = b.cursorColumn;
    const int stop = std::min((c / ts + 1) * ts, kMaxLeftColumn);
    if (state().insert && b.current > 0) {
        std::string t = current_text();
        pad_to(t, c);
        const std::size_t at = byte_at(t, c);
        const std::string gap = change_tabs() ? std::string(static_cast<std::size_t>(stop - c), ' ')
                                              : "\t" + std::string(static_cast<std::size_t>(stop - c - 1), ' ');
        if (t.size() + gap.size() > kMaxEditLine) {
            screen().beep();
            return;
        }
        t.insert(at, gap);
        // A tab at the end of the line stays (its blanks show where the text goes on).
        if (change_tabs() || at < t.size() - gap.size()) strip_trailing(t);
        set_current_text(std::move(t));
    }
    b.cursorColumn = stop;
}

void EditorScreen::tab_back() {
    const int ts = tab_size();
    const int c = buf_->cursorColumn;
    buf_->cursorColumn = c == 0 ? 0 : ((c - 1) / ts) * ts;
}

// Left given back by the line editor in a tab's blanks or just after them: onto the tab.
void EditorScreen::left_over_tab() {
    const std::string_view t = buf_->text(buf_->current);
    const int c = buf_->cursorColumn;
    const int ts = tab_size_shown();
    int column = 0, tab = -1;
    for (std::size_t i = 0; i < t.size() && column < c;) {
        if (t[i] == '\t') {
            const int stop = (column / ts + 1) * ts;
            if (c <= stop) tab = column;
            ++column;
            ++i;
            for (; column < stop && i < t.size() && t[i] == ' '; ++i) ++column;
            continue;
        }
        std::size_t len = 1;
        column += text::layout_columns(t, i, len);
        i += len;
    }
    buf_->cursorColumn = tab >= 0 ? tab : std::max(c - 1, 0);
}

void EditorScreen::delete_line() {
    EditBuffer& b = *buf_;
    if (b.current == 0) return;
    const std::size_t line = b.current;
    if (b.line_count() == 2) {
        // The last line of the file: it is emptied, the buffer always has one.
        b.replace(1, std::string());
        b.set_flags(1, static_cast<std::uint8_t>(b.flags(1) & ~(kLineCommentStart | kLineCommentEnd)));
        return;
    }
    const bool was_last = line + 1 == b.line_count();
    b.erase(line, line);
    b.modified = true;
    if (was_last) b.windowRow = std::max(b.windowRow - 1, 1);
    b.windowRow = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(b.windowRow), b.current + 1));
}

void EditorScreen::join() {
    EditBuffer& b = *buf_;
    if (b.current == 0 || b.current + 1 >= b.line_count()) return;
    std::string t = current_text();
    pad_to(t, b.cursorColumn);
    const std::string_view next = b.text(b.current + 1);
    const std::string_view rest = next.substr(indent_bytes(next));
    if (t.size() + rest.size() > kMaxEditLine - 1) {
        showMessage("Join Error");
        return;
    }
    t += rest;
    strip_trailing(t);
    set_current_text(std::move(t));
    b.erase(b.current + 1, b.current + 1);
    b.modified = true;
}

void EditorScreen::goto_line_box() {
    std::string number;
    if (inputBox(number, "Goto line :", 20, 15, 45, 20) != keys::Enter) return;
    const std::size_t first = number.find_first_not_of(' ');
    if (first == std::string::npos || number[first] < '0' || number[first] > '9') return;
    const unsigned long long n = std::strtoull(number.c_str() + first, nullptr, 10);
    if (n < buf_->line_count()) go_to_line(static_cast<std::size_t>(n), buf_->windowRow);
}

// A click in the text: the cursor to the clicked row and column (the last line when
// the click is below it); a right click marks that line.
void EditorScreen::click(bool right) {
    EditBuffer& b = *buf_;
    const int row = key_reader().mouse_y() - text_->top + 1;
    if (row < 1 || row > height()) return;
    const std::size_t line = std::min(top_line() + static_cast<std::size_t>(row - 1), b.line_count() - 1);
    b.windowRow = static_cast<int>(line - top_line()) + 1;
    b.current = line;
    const int col = b.leftColumn + key_reader().mouse_x() - text_->left;
    const std::string_view t = b.text(line);
    const std::size_t at = byte_at(t, col);
    b.cursorColumn = at < t.size() ? width_of(t.substr(0, at)) : std::min(col, kMaxLeftColumn);
    if (right) block_mark_by_mouse(b);
}

// ---------------------------------------------------------------- files

void EditorScreen::save(bool then_exit) {
    EditBuffer& b = *buf_;
    if (save_buffer(b)) {
        ++state().saves;
        b.modified = false;
        b.lineNumber = static_cast<long>(b.current);
        save_position(b);
        load_keywords_for(b.name);
        if (then_exit) exit_file();
        return;
    }
    if (then_exit) exit_file();
}

void EditorScreen::exit_file() {
    EditBuffer& b = *buf_;
    if (b.modified && askYesNo(0, " Throw away changes ? ") != 'Y') return;
    // The next buffer of the list is shown, after the last one the one before it.
    EditedFiles& files = edited_files();
    const std::size_t at = files.index_of(b);
    EditBuffer* next = nullptr;
    if (at + 1 < files.size()) next = files.at(at + 1);
    else if (at > 0 && at < files.size()) next = files.at(at - 1);
    files.remove(b);
    buf_ = nullptr;
    if (!next) return leave(0);
    show_buffer(next);
}

void EditorScreen::rename() {
    EditBuffer& b = *buf_;
    std::string name = b.name;
    {
        HistoryRecordingOff off;
        if (inputBox(name, " Filename : ", 20, 15, 45, 4096) != keys::Enter) return;
    }
    if (name.empty() || name == b.name) return;
    b.name = fs::full_path(name);
    load_keywords_for(b.name);
}

// Shows another buffer: the cursor state stays in the buffer left (it is kept there all
// along), the keywords follow the new name.
void EditorScreen::show_buffer(EditBuffer* b, std::size_t line) {
    if (!b) return;
    buf_ = b;
    if (line >= 1 && line < b->line_count()) {
        b->current = line;
        b->cursorColumn = 0;
        b->leftColumn = 0;
        b->windowRow = 1;
    }
    if (b->current >= b->line_count()) b->current = b->line_count() - 1;
    if (b->line_count() < 2) {
        b->insert_after(0, std::string());
        b->modified = false;
    }
    go_to_line(b->current, b->windowRow);
    load_keywords_for(b->name);
}

void EditorScreen::load(LoadKind kind) {
    const LoadOutcome r = load_for_editor(kind, *buf_);
    if (!r.buffer) return;
    if (r.already_loaded && kind != LoadKind::Pick) return;
    show_buffer(r.buffer);
}

// Ctrl+Y: the word at the cursor as a file name, the first number after it as the line.
void EditorScreen::edit_file_in_line() {
    EditBuffer& b = *buf_;
    const std::string t = current_text();
    const WordAtCursor w = word_and_number(t, b.cursorColumn);
    if (w.word.empty()) return;
    const std::string path = fs::full_path(w.word);
    if (!fs::exists(path)) return;
    const LoadOutcome r = load_named(path);
    if (!r.buffer || r.already_loaded) return;
    show_buffer(r.buffer, static_cast<std::size_t>(std::max(w.number, 0L)));
}

void EditorScreen::current_word_help() {
    const WordAtCursor w = word_and_number(current_text(), buf_->cursorColumn);
    if (w.word.empty()) return;
    if (const auto& help = state().hooks.help_on_word) {
        help(w.word);
        screen().invalidate();
        lay_out();
    } else {
        not_available();
    }
}

void EditorScreen::execute_line() {
    std::string t = current_text();
    const std::size_t first = t.find_first_not_of(" \t");
    if (first == std::string::npos || buf_->current == 0) return;
    run_command_text(t.substr(first));
}

}  // namespace

EditorHooks& editor_hooks() { return state().hooks; }

void set_start_position(long line, int column) {
    ScreenState& s = state();
    s.start_line = line;
    s.start_column = column;
    s.start_pending = line > 0 || column > 0;
}

KeyCode commander_editor_key(KeyCode key) { return commander_key(key); }

namespace {

// The preview of a long file being read: the editor's windows over the screen as it was,
// which comes back, unsent, when the reading ends.
class ScreenPreview final : public LoadPreview {
public:
    explicit ScreenPreview(EditBuffer& b) : before_(screen().read_screen()), loop_(b, KeyCode()) { loop_.preview(); }
    ~ScreenPreview() override {
        Screen& s = screen();
        s.begin_offscreen();
        loop_.close_preview();
        s.end_offscreen();
        if (s.image().columns() == before_.columns() && s.image().rows() == before_.rows()) s.image() = before_;
    }

private:
    ScreenImage before_;
    EditorScreen loop_;
};

std::unique_ptr<LoadPreview> make_preview(EditBuffer& b) {
    if (!has_key_reader()) return nullptr;
    return std::make_unique<ScreenPreview>(b);
}

}  // namespace

void install_load_preview() {
    if (!load_preview()) set_load_preview(&make_preview);
}

void run_editor(EditBuffer& buffer, KeyCode initial_key, bool restore) {
    // A file opened while the editor runs (a command run from it) joins the list of
    // edited files and is reached with F10: a second editor over the same list could
    // close a buffer the first one shows.
    if (state().running) return;
    state().running = true;
    struct Running {
        ~Running() { state().running = false; }
    } running;
    EditorScreen screen_loop(buffer, initial_key);
    screen_loop.start(restore);
    load_keywords_for(buffer.name);
    screen_loop.run();
    free_keywords();
}

std::size_t saved_files() { return state().saves; }

void reset_editor_screen() {
    state() = ScreenState{};
}

}  // namespace vx::editor
