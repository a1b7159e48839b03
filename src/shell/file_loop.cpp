// The file loop: opening one creates the panels and enters the start directories; the
// loop reads keys, offers them to the menu bar, looks their command up in the command
// table of the key layout and carries out what that command asks to refresh.
#include "shell/file_loop.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <map>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "config/last_dirs.h"
#include "config/setup_file.h"
#include "panels/cursor_move.h"
#include "panels/directory_reader.h"
#include "panels/drives_ui.h"
#include "panels/file_list_export.h"
#include "panels/mask.h"
#include "panels/panel.h"
#include "panels/panel_view.h"
#include "panels/selection.h"
#include "panels/sort.h"
#include "panels/state_window.h"
#include "platform/file_services.h"
#include "platform/key_reader.h"
#include "platform/screen.h"
#include "platform/signals.h"
#include "shell/batch_driver.h"
#include "shell/change_dir_dialog.h"
#include "shell/command_table.h"
#include "shell/file_commands.h"
#include "shell/layout_translation.h"
#include "shell/screen_geometry.h"
#include "shell/tree_service.h"
#include "shell/user_keys.h"
#include "text/width.h"
#include "tree/tree_window.h"
#include "ui/colors.h"
#include "ui/history.h"
#include "ui/history_pick.h"
#include "ui/input_dialogs.h"
#include "ui/menu_bar.h"
#include "ui/menu_tables.h"
#include "ui/message_box.h"
#include "ui/pulldown.h"
#include "ui/window.h"

namespace vx {

namespace {

int g_loops = 0;         // every running loop
int g_global_lists = 0;  // the ones showing a search result
std::string g_last_dirs_file;
void (*g_backdrop)() = nullptr;
std::function<void()> g_key_wait_hook;
// A request a settings dialog leaves for the loop (the restart after a new key layout).
KeyCode g_pending_code;


KeyLayout key_layout_in_force() {
    const int k = setup().keyLayout;
    return k == static_cast<int>(KeyLayout::Commander) ? KeyLayout::Commander
           : k == static_cast<int>(KeyLayout::Arbor)   ? KeyLayout::Arbor
                                                       : KeyLayout::Vormix;
}

// The ARBOR layout's two bottom rows.
constexpr std::string_view kArborKeyBar1 =
    " F1=HELP ESC=Quit            *,SPACE,SH_F3, Mas^k, ^Print ,#,.,CTR^L-,    Insert";
constexpr std::string_view kArborKeyBar2 =
    "^Att ^Cop ^Del ^Ed ^Fed ^Go f^Ind ^Move I^nv c^Om ^Qck ^Ren ^Sel ^Tree ^Unsel ^View ^Word e^Xe";

// The key the tree beside a list gives back after it changed the directory: the main
// loop then reads the list of the new directory.
constexpr KeyCode kTreeReadList = keys::F(3);
constexpr KeyCode kTreeReadListCommander{0x0412};
constexpr KeyCode kTreeAccessError{0x00FF};

std::uint32_t display_form_for(int mode) {
    static constexpr std::array<std::uint32_t, 3> kForms{kDisplayShort, kDisplayFull, kDisplayLong};
    return mode >= 0 && mode < 3 ? kForms[static_cast<std::size_t>(mode)] : kDisplayShort;
}

// Space: short, full, long and round again.
std::uint32_t next_display_form(const Panel& panel) {
    switch (display_form(panel)) {
        case kDisplayShort: return kDisplayFull;
        case kDisplayFull: return kDisplayLong;
        default: return kDisplayShort;
    }
}

ReadOptions read_options(const Panel& panel) {
    ReadOptions o;
    const int sort = panel.sort_mode >= 0 ? panel.sort_mode : setup().sortMode;
    o.sort = static_cast<SortMode>(std::clamp<int>(sort, 0, 5));
    o.show_hidden = preference(Pref::ShowHidden) != 0;
    o.drives = &drive_table();
    return o;
}

std::string current_directory() {
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::current_path(ec);
    return ec ? std::string("/") : p.string();
}

// A start directory that exists is entered; anything else leaves the panel where the
// program is, without a word. The list is read when `read` says so.
void enter_start_directory(Panel& panel, const std::string& dir, bool read = true) {
    if (!dir.empty()) {
        std::error_code ec;
        const std::filesystem::path full = std::filesystem::absolute(dir, ec).lexically_normal();
        if (!ec && std::filesystem::is_directory(full, ec)) {
            std::string path = full.string();
            while (path.size() > 1 && path.back() == '/') path.pop_back();
            change_panel_directory(panel, path);
        }
    }
    if (panel.path.empty()) panel.path = current_directory();
    if (read) read_directory(panel, read_options(panel));
}

std::unique_ptr<Panel> make_panel(std::uint32_t layout, const std::string& dir, bool read = true) {
    auto panel = std::make_unique<Panel>();
    panel->layout = layout;
    panel->display_flags = display_form_for(setup().fileDisplay);
    panel->mask = "*.*";
    enter_start_directory(*panel, dir, read);
    return panel;
}

// Puts the cursor on list position `index`, scrolling the way a user's moves would.
void place_cursor_at(Panel& panel, std::size_t index) {
    panel.cursor_index = 0;
    panel.cursor_row = 1;
    panel.cursor_x = 1;
    index = std::min(index, panel.entries.empty() ? 0 : panel.entries.size() - 1);
    for (std::size_t i = 0; i < index; ++i) move_cursor(panel, CursorMove::Down);
}

void place_cursor_on(Panel& panel, std::string_view name) {
    for (std::size_t i = 0; i < panel.entries.size(); ++i) {
        if (panel.entries[i].name() == name) return place_cursor_at(panel, i);
    }
    place_cursor_at(panel, 0);
}

// "C:" for the third drive: change_panel_directory takes it to the directory last shown
// on that drive.
std::string drive_path(int index) { return std::string(1, static_cast<char>('A' + index)) + ":"; }

// Whether `name` starts with `prefix`, both compared by code point with case folded.
bool starts_with_folded(std::string_view name, const GlobText& prefix) {
    return fold_units(name).starts_with(prefix);
}

// The name ALT_Y writes the list to, in the panel's directory.
constexpr std::string_view kFileListName = "_FILES.LST";

// " ^Mask" asks in a box of this width for at most this many bytes.
constexpr int kMaskInputWidth = 20;
constexpr int kMaskInputMax = 80;

// Below 80 x 24 nothing fits: one centred line asks for a larger window.
bool draw_too_small() {
    Screen& s = screen();
    ScreenImage& img = s.image();
    if (img.columns() >= 80 && img.rows() >= 24) return false;
    static constexpr std::string_view kText = "Please make the window at least 80 x 24";
    img.fill({0, 0, img.columns(), img.rows()}, U' ', 0x07);
    const int x = std::max(0, (img.columns() - static_cast<int>(kText.size())) / 2);
    img.put_text(x, img.rows() / 2, kText, 0x0F);
    s.flush_screen();
    return true;
}

void open_at(WindowSlot& slot, const Rect& r, std::uint8_t body, std::uint8_t frame,
             std::int32_t flags, std::string_view title = {}) {
    if (r.w > 0 && r.h > 0)
        openWindow(slot, r.x + 1, r.y + 1, r.w, r.h, body, frame, flags | ScreenPart, title);
}

class FileLoop {
public:
    FileLoop(std::unique_ptr<Panel> first, std::unique_ptr<Panel> second, std::uint32_t layout)
        : layout_(layout) {
        panels_[0] = std::move(first);
        panels_[1] = std::move(second);
    }
    int run();
    Panel& first() { return *panels_[0]; }
    Panel* second() { return panels_[1].get(); }

private:
    bool two_lists() const { return layout_ == kLayoutTwoLists && panels_[1]; }
    bool tree_layout() const { return is_tree_layout(layout_); }
    void draw_tree();
    KeyCode read_tree_key();
    Refresh choose_from_tree(int panel);
    Refresh after_file_command(FileChange change);
    Refresh quick_file_menu();
    Refresh rename_or_move();
    Panel& active() { return *panels_[active_]; }
    void lay_out();
    void open_windows();
    void close_windows();
    void forget_windows();
    void fit_panel(Panel& panel, Window* window, const Rect& frame, const Rect& list);
    void draw_key_bar();
    void draw_command_line();
    void draw_panel_whole(int i);
    void draw_cursor_line(int i, bool cursor);
    void draw_all();
    Window* counters_window(const Panel& p) const;
    void dispatch(KeyCode code);
    void run_code(KeyCode code);
    Refresh run_command(const Command& c, KeyCode code);
    void refresh(Refresh level);
    Refresh set_display_form(Panel& panel, std::uint32_t form);
    void set_sort(int mode);
    void resort_keeping_cursor(Panel& panel);
    bool wake_up_allowed() const;
    void move(CursorMove m);
    void enter();
    void go_up();
    bool change_to(std::string path, std::string_view cursor_name);
    Refresh other_panel();
    void next_layout();
    bool rescue(Panel& panel);
    void reread(Panel& panel);
    void quit();
    Refresh nested_loop();
    Refresh nested_loop_at(const std::string& first_dir, const std::string& second_dir);
    Refresh toggle_half_height();
    void click(bool select);
    void toggle_and_advance();
    int panel_under_mouse() const;
    Refresh run_selection(const Command& c);
    Refresh ask_mask(Panel& panel);
    Refresh choose_drive(int index);
    Refresh change_directory(std::optional<std::string> (*choose)(KeyCode), KeyCode code);
    void show_state_windows();
    Refresh quick_search(char letter);
    bool quick_search_key(KeyCode key);
    bool find_search_text();
    void end_search();
    Panel& panel_at(int index) { return index == 1 && two_lists() ? *panels_[1] : active(); }
    KeyCode read_key();
    std::string command_prompt() {
        return shortenLeft(active().path, std::max(screen().columns() / 2, 10));
    }
    void tell(std::string_view text);
    bool user_screen_key(const Command& c);
    Refresh toggle_user_screen();
    void show_user_screen(bool shown);
    Refresh next_user_key_set();
    std::optional<CommandId> this_or_selected(const Command& c);
    Refresh go_to();
    Refresh go_to_again();
    Refresh go_to_path(const std::string& text);
    bool find_name_from(std::size_t from, std::string_view text);
    Refresh change_drive(char letter);
    void remember_drive(const Panel& p);
    void ask_abort();
    bool command_window_on() const { return setup().commandWindowMode == 0; }

    std::array<std::unique_ptr<Panel>, 2> panels_;
    std::uint32_t layout_;
    int active_ = 0;
    KeyLayout keys_ = key_layout_in_force();
    ViewOptions view_;
    ScreenGeometry geometry_;
    std::vector<MouseZone> zones_;  // the panel screen's mouse zones
    std::array<WindowSlot, 2> panel_slots_;
    WindowSlot info_slot_, command_slot_, key_bar_slot_, tree_slot_;
    bool tree_focus_ = false;  // the tree beside the list reads the keys
    bool leave_ = false;
    int outcome_ = kOutcomeLeave;
    SelectMemory select_memory_;  // the select forms offer their last answers again
    std::array<bool, 2> state_drawn_{};  // a panel's State window is on the screen
    bool searching_ = false;  // COMMANDER quick search: its text replaces the command line
    std::string search_;
    int user_set_ = 0;           // active user function-key set, 0 none
    bool user_screen_ = false;   // COMMANDER: the terminal's own screen is shown
    std::string command_text_;   // COMMANDER: the text of the command input line
    std::string goto_text_;      // the last "Goto :" text
    // Per drive letter: the directory last shown there and the entry the cursor was on.
    struct DriveMemory {
        std::string directory, cursor_name;
    };
    std::map<char, DriveMemory> drive_memory_;
    CommandRecall recall_;  // COMMANDER: previous and next command into the line
    bool global_list_ = false;  // the first panel holds a search result
    int number_ = 1;            // running number among the loops of its kind
};

void FileLoop::fit_panel(Panel& panel, Window* window, const Rect& frame, const Rect& list) {
    panel.window = window;
    panel.layout = layout_;
    panel.x = frame.x + 1;
    panel.y = frame.y + 1;
    panel.width = frame.w;
    panel.height = frame.h;
    panel.rows = std::max(list.h, 1);
    panel.column_width = column_width(panel, frame.w, view_);
    place_cursor_at(panel, static_cast<std::size_t>(std::max(panel.cursor_index, 0)));
}

void FileLoop::open_windows() {
    const std::uint8_t body = colour(ColorRole::Main), frame = colour(ColorRole::MainFrame);
    const std::int32_t flags = FrameDouble | ClearOnOpen;
    open_at(panel_slots_[0], geometry_.panel1, body, frame, flags);
    if (two_lists()) open_at(panel_slots_[1], geometry_.panel2, body, frame, flags);
    // The information window names the loop: " Files Nr. 2", "Global List Nr. 1".
    char title[32];
    std::snprintf(title, sizeof title, "%s Nr. %d", global_list_ ? "Global List" : " Files ", number_);
    open_at(info_slot_, geometry_.info_column, body, frame, flags, title);
    open_at(tree_slot_, geometry_.tree, colour(ColorRole::Tree), colour(ColorRole::TreeFrame), flags);
    const std::uint8_t bar = colour(ColorRole::Pulldown);
    open_at(command_slot_, keys_ == KeyLayout::Commander ? geometry_.command_line : geometry_.command_window,
            body, body, ClearOnOpen);
    open_at(key_bar_slot_, geometry_.key_bar, bar, bar, ClearOnOpen);
}

// Leaving: each window gives back what it covered, the last opened first.
void FileLoop::close_windows() {
    destroyWindow(key_bar_slot_);
    destroyWindow(command_slot_);
    destroyWindow(tree_slot_);
    destroyWindow(info_slot_);
    destroyWindow(panel_slots_[1]);
    destroyWindow(panel_slots_[0]);
    for (auto& p : panels_) {
        if (p) p->window = nullptr;
    }
}

// A new layout draws everything again, so what the old windows covered does not matter.
void FileLoop::forget_windows() {
    for (WindowSlot* s : {&key_bar_slot_, &command_slot_, &tree_slot_, &info_slot_,
                          &panel_slots_[1], &panel_slots_[0]}) {
        forgetWindow(*s);
    }
    for (auto& p : panels_) {
        if (p) p->window = nullptr;
    }
}

// Computes the geometry for the screen as it is now, opens the windows and draws all.
// The panels keep their lists, marks and cursor entries.
void FileLoop::lay_out() {
    // The command line is opened again at its new place; the text and its cursor stay.
    const std::size_t command_cursor = commandInputLineCursor();
    closeCommandInputLine();
    setCommandInputLineCursor(command_cursor);
    forget_windows();
    Screen& s = screen();
    s.image().fill({0, 0, s.columns(), s.rows()}, fillCharacter(), colour(ColorRole::Background));
    if (g_backdrop) g_backdrop();
    if (draw_too_small()) return;
    GeometryInput in;
    in.columns = s.columns();
    in.rows = s.rows();
    in.display_layout = two_lists() ? kLayoutTwoLists : tree_layout() ? layout_ : kLayoutSingle;
    in.tree_key_bar = tree_layout() && tree_focus_ && command_window_on();
    in.key_layout = keys_;
    in.commander_menu_bar = keys_ == KeyLayout::Commander && !user_screen_ &&
                            preference(Pref::PulldownInFirstLine) != 0;
    in.half_height = keys_ == KeyLayout::Commander && setup().halfHeightMode != 0;
    in.command_window = command_window_on();
    in.user_function_keys = user_set_ != 0;
    geometry_ = compute_geometry(in);
    view_.key_layout = static_cast<int>(keys_);
    view_.wide_screen = s.columns() > 80;
    view_.loop_depth = g_loops;
    s.begin_hold(1);
    if (geometry_.menu_bar.w > 0) runMenuBar(mainMenuBar(static_cast<int>(keys_)), true);
    open_windows();
    // The State window of one panel is drawn into its partner's window.
    first().next_panel = two_lists() ? second() : nullptr;
    if (second()) second()->prev_panel = two_lists() ? &first() : nullptr;
    state_drawn_ = {};
    if (two_lists()) {
        fit_panel(first(), panel_slots_[0].get(), geometry_.panel1, geometry_.list1);
        fit_panel(*second(), panel_slots_[1].get(), geometry_.panel2, geometry_.list2);
    } else {
        fit_panel(active(), panel_slots_[0].get(), geometry_.panel1, geometry_.list1);
    }
    // Over the user screen only the command line is Vormix's: no zones.
    zones_ = user_screen_ ? std::vector<MouseZone>() : main_screen_zones(geometry_, in);
    key_reader().install_mouse_zones(zones_);
    draw_key_bar();
    draw_all();
    s.end_hold(1);
    s.cursor_shape(CursorShape::Hidden);
    s.flush_screen();
}

// VORMIX: the labels of the command-window keys that are switched on, each at the first
// column of its mouse zone. COMMANDER: its one fixed line.
void FileLoop::draw_key_bar() {
    Window* w = key_bar_slot_.get();
    if (!w) return;
    selectWindow(w);
    if (keys_ == KeyLayout::Commander) {
        printHotText(1, 1, commander_key_bar(user_set_), w->width, 1);
        return;
    }
    if (user_set_ != 0) return draw_user_key_bar(w, user_set_);
    if (keys_ == KeyLayout::Arbor) {
        printHotText(1, 1, kArborKeyBar1, w->width, 1);
        printHotText(1, 2, kArborKeyBar2, w->width, 1);
        return;
    }
    for (const KeyBarField& f : key_bar_fields()) {
        const auto index = commandWindowKeyIndex(KeyCode(f.left_key));
        if (index && commandWindowKeyState(*index) == WindowKeyState::Off) continue;
        const int width = text::display_width(f.label);
        if (f.x1 + width - 1 > w->width) continue;
        printHotText(f.x1, w->height - f.row + 1, f.label, width, 0);
    }
}

// COMMANDER: the command input row shows the active panel's directory as its prompt.
// VORMIX and ARBOR: the command window's first row shows the cursor entry's full path.
// COMMANDER: the input line draws itself when it reads the next key; a quick search
// shows its text in that row meanwhile.
void FileLoop::draw_command_line() {
    Window* w = command_slot_.get();
    if (!w) return;
    selectWindow(w);
    if (keys_ == KeyLayout::Commander) {
        const std::string line =
            searching_ ? "Search: " + search_ : command_prompt() + ">" + command_text_;
        writeField(line, 1, 1, w->width, FieldPad);
        return;
    }
    const EntryNode* node = active().cursor_node();
    const std::string path = node && !node->is_placeholder() ? entry_path(active(), *node) : active().path;
    writeField(shortenLeft(path, w->width - 1), 1, 1, w->width, FieldPad);
}

void FileLoop::draw_panel_whole(int i) {
    Panel& p = *panels_[i];
    if (!p.window) return;
    draw_panel(p, nullptr, view_);
    if (i != active_) draw_cursor_line(i, false);
    // The directory stands in the top frame line, over whatever the last one left there.
    setFrameStyle(p.window, FrameDouble);
    selectWindow(p.window);
    const std::string title = " " + shortenLeft(p.path, std::max(p.width - 6, 4)) + " ";
    writeField(title, 3, 0, text::display_width(title) - 1, FieldFrameColour);
    Window* counters = counters_window(p);
    if (i == active_ || counters == p.window) {
        draw_counter_labels(counters, p, view_);
        draw_counters(counters, p.cursor_node(), p, view_);
    }
}

// The information column beside a single list, else the panel's own bottom rows.
Window* FileLoop::counters_window(const Panel& p) const {
    const bool column = counter_block(p, view_) == CounterBlock::InfoColumn && info_slot_;
    return column ? info_slot_.get() : p.window;
}

void FileLoop::draw_cursor_line(int i, bool cursor) {
    Panel& p = *panels_[i];
    const EntryNode* node = p.cursor_node();
    if (!p.window || !node || node->is_placeholder()) return;
    draw_entry(p, *node, p.cursor_x, p.cursor_row, std::max(p.column_width, 1), p.window->colour,
               cursor, view_);
}

void FileLoop::draw_all() {
    if (tree_layout()) draw_tree();
    if (two_lists()) draw_panel_whole(1 - active_);
    draw_panel_whole(active_);
    show_state_windows();
    draw_command_line();
}

// The tree beside the list shows the list's directory under its cursor.
void FileLoop::draw_tree() {
    Window* w = tree_slot_.get();
    if (!w || tree_focus_) return;
    TreeWindowEnv env = tree_environment(keys_);
    env.key_bar = false;
    run_tree_window(*w, TreeMode::draw_once, program_tree(), active().path, env);
    // The drawn tree is not the one that reads keys: its frame is the inactive one.
    setFrameStyle(w, FrameSingle);
}

// The tree beside the list reads keys until none is waiting. It hands back the keys it
// does not use; after a move it has changed to the directory under its cursor and asks
// for that directory's list.
KeyCode FileLoop::read_tree_key() {
    Window* w = tree_slot_.get();
    TreeWindowEnv env = tree_environment(keys_);
    env.key_bar = command_window_on();
    setFrameStyle(w, FrameDouble);
    const TreeResult r = run_tree_window(*w, TreeMode::beside_list, program_tree(), active().path, env);
    if (r.key == keys::Tab || r.key == keys::ShiftTab) {
        tree_focus_ = false;
        lay_out();
        return KeyCode();
    }
    if (r.key == kTreeReadList || r.key == kTreeReadListCommander) {
        change_to(current_directory(), "");
        return KeyCode();
    }
    if (r.key == kTreeAccessError) return KeyCode();
    return r.key;
}

// What a file command changed decides what is read again: a copy or move target may be
// the other list, and the tree beside the list may have lost or gained directories.
Refresh FileLoop::after_file_command(FileChange change) {
    switch (change) {
        case FileChange::Nothing: return Refresh::None;
        case FileChange::Entry:
            draw_panel_whole(active_);
            return Refresh::None;
        case FileChange::ThisList:
            recount(active());
            place_cursor_at(active(), static_cast<std::size_t>(std::max(active().cursor_index, 0)));
            return Refresh::Redraw;
        case FileChange::ReadThis: return Refresh::ReRead;
        case FileChange::ReadBoth: return Refresh::BothPanels;
    }
    return Refresh::None;
}

// "0": " ^Copy", " ^Delete", " ^Move" at the cursor; the choice runs like the menu entry.
Refresh FileLoop::quick_file_menu() {
    Panel& p = active();
    Pulldown& menu = quickFileMenu();
    const PopupPlace at = clampPopup(p.x + p.cursor_x + 4, p.y + p.cursor_row + 1, 16, 6);
    menu.x = at.x;
    menu.y = at.y;
    const PulldownResult r = runPulldown(menu);
    if (r.outcome == MenuOutcome::Chosen && !r.command.none()) run_code(r.command);
    return Refresh::None;
}

// COMMANDER F6: " ^Rename" or " ^Move" (the selected files when there are any).
Refresh FileLoop::rename_or_move() {
    Panel& p = active();
    Pulldown& menu = renameOrMoveMenu();
    const PopupPlace at = clampPopup(p.x + p.cursor_x + 4, p.y + p.cursor_row + 1, 16, 5);
    menu.x = at.x;
    menu.y = at.y;
    const PulldownResult r = runPulldown(menu);
    if (r.outcome != MenuOutcome::Chosen) return Refresh::None;
    if (r.command == KeyCode('r')) return after_file_command(run_file_command(CommandId::Rename, p));
    if (r.command == KeyCode('m'))
        return after_file_command(
            run_file_command(p.selected_count > 0 ? CommandId::MoveSelected : CommandId::Move, p));
    return Refresh::None;
}

// "t": the tree of the list's drive over the list; the directory chosen there is shown.
Refresh FileLoop::choose_from_tree(int panel) {
    Panel& p = panel_at(panel);
    if (p.archive_mode != 0 || p.is_find_list() || !p.window) return Refresh::None;
    const Rect frame{p.window->left, p.window->top, p.window->width, p.window->height};
    const std::optional<std::string> dir = pick_directory(p.path, frame, keys_);
    if (!dir) return Refresh::Screen;
    if (&p == &active()) {
        change_to(*dir, "");
    } else {
        std::string path = *dir;
        if (change_panel_directory(p, path) == 0) read_directory(p, read_options(p));
        if (::chdir(active().path.c_str()) != 0) {
            // The active list's directory vanished: its next re-read shows that.
        }
    }
    return Refresh::Screen;
}

// ALT_Q only flips the panel's flag; the State window follows at the next full drawing,
// over the partner panel just drawn, and is cleared there once the flag is off again.
void FileLoop::show_state_windows() {
    for (int i = 0; i < 2; ++i) {
        Panel* p = panels_[i].get();
        if (!p) continue;
        const bool wanted = two_lists() && (p->display_flags & kDisplayStateInOther) != 0;
        if (wanted) show_state_window(*p, drive_table().drive_of(p->path));
        else if (state_drawn_[i]) {
            clear_state_window(*p);
            draw_panel_whole(1 - i);
        }
        state_drawn_[i] = wanted;
    }
}

// One pass of the loop body for a key already read.
void FileLoop::dispatch(KeyCode key) {
    // A screen too small for the panels shows only its request; Esc still leaves.
    if (!active().window) {
        if (key == keys::Esc) quit();
        return;
    }
    if (key == keys::Interrupt) return ask_abort();
    if (key == keys::WheelUp || key == keys::WheelDown) {
        if (!user_screen_) move(key == keys::WheelUp ? CursorMove::Up : CursorMove::Down);
        return;
    }
    if (searching_ && quick_search_key(key)) return;
    // Only an Alt+letter can go on searching; anything else ends the search first.
    if (searching_ && alt_letter(key) == 0) end_search();
    // Over the user screen there is no menu bar to open.
    KeyCode code = user_screen_ ? key : runMenuBar(mainMenuBar(static_cast<int>(keys_)), false, key);
    if (!g_pending_code.none()) code = std::exchange(g_pending_code, KeyCode());
    if (code.none()) return;
    if (keys_ == KeyLayout::Commander) {
        const EntryNode* node = active().cursor_node();
        TranslationContext ctx;
        ctx.selected = active().selected_count;
        ctx.user_keys_active = user_set_ != 0;
        ctx.command_line_text = !command_text_.empty();
        ctx.user_screen = user_screen_;
        ctx.cursor = !node ? CursorEntry::Nothing
                     : node->is_directory() ? CursorEntry::Directory : CursorEntry::File;
        if (node) ctx.cursor_name = node->name();
        code = translate(keys_, code, ctx);
        // F9 opens the bar at its first title, whether the bar is shown or not.
        if (code == kOpenMenuBar && !user_screen_)
            code = runMenuBar(mainMenuBar(static_cast<int>(keys_)), false, code);
        if (code.none()) return;
        // Any key but another search letter ends the search and then does its own work.
        if (searching_ && quick_search_letter(code) == 0) end_search();
    }
    run_code(code);
}

// Looks a code up and runs its command: a key, a menu choice, or the choice of one of
// the small menus ("0", the COMMANDER F6).
void FileLoop::run_code(KeyCode code) {
    const Command* c = lookup(keys_, code);
    if (!c) return;
    if (user_screen_ && !user_screen_key(*c)) return;
    // F5-F10 do something only while a set is active and the key has a command.
    if (c->id == CommandId::UserKey && user_key_command(user_set_, c->index(code)).empty()) return;
    Command chosen = *c;
    if (c->selected) {
        const std::optional<CommandId> id = this_or_selected(*c);
        if (!id) return;
        chosen.id = *id;
    }
    if (chosen.pending) {
        tell(kNotAvailableText);
        return;
    }
    const Refresh level = run_command(chosen, code);
    if (!leave_) refresh(level);
}

// Keys come from the command input line in the COMMANDER layout (over the user screen
// from the last row), else straight from the key reader. A running quick search reads
// plain keys, since its letters must not land in the command line.
KeyCode FileLoop::read_key() {
    KeyReader& reader = key_reader();
    if (tree_layout() && tree_focus_ && !user_screen_ && tree_slot_) return read_tree_key();
    // Whatever ran before (a menu bar, a box) may have left its own zones: the panel
    // screen answers clicks again.
    reader.install_mouse_zones(zones_);
    if (keys_ != KeyLayout::Commander || searching_ || !active().window) return reader.get_key();
    Screen& s = screen();
    const int row = user_screen_ ? s.rows() : s.rows() - 1;
    const KeyCode key = commandInputLine(command_text_, command_prompt(), 1, row, s.columns(), 262,
                                         user_screen_ ? 2 : 3);
    return key.none() ? reader.get_key() : key;
}

// A message box, or over the user screen the same text in the command line's row.
void FileLoop::tell(std::string_view text) {
    if (!user_screen_) {
        showMessage(text);
        return;
    }
    Screen& s = screen();
    const int row = s.rows() - 1;
    s.image().fill({0, row, s.columns(), 1}, U' ', colour(ColorRole::Error));
    s.image().put_text(0, row, text, colour(ColorRole::Error));
    s.flush_screen();
    s.beep();
    readAnswerKey();
    closeCommandInputLine();
}

// Over the user screen only the command line's own keys act; Esc and F10 bring the
// panels back first, so that the exit question can be seen.
bool FileLoop::user_screen_key(const Command& c) {
    switch (c.id) {
        case CommandId::Quit:
            show_user_screen(false);
            lay_out();
            return true;
        case CommandId::ToggleUserScreen:
        case CommandId::ExecuteCommandLine:
        case CommandId::HistoryPrevious:
        case CommandId::HistoryNext:
        case CommandId::AppendFileName:
        case CommandId::WakeUp:
        case CommandId::ShiftState: return true;
        default: return false;
    }
}

// The terminal switches screens; the loop keeps its panels as they are meanwhile.
void FileLoop::show_user_screen(bool shown) {
    user_screen_ = shown;
    setup().userScreenShown = shown ? 1 : 0;
    if (ConsoleBackend* b = screen().backend()) b->set_user_screen(shown);
}

Refresh FileLoop::toggle_user_screen() {
    if (keys_ != KeyLayout::Commander) return Refresh::None;
    show_user_screen(!user_screen_);
    return Refresh::Screen;
}

// Ins: the next set of user function keys; its bar replaces the key bar, or the key bar
// comes back after the third set.
Refresh FileLoop::next_user_key_set() {
    user_set_ = vx::next_user_key_set(user_set_);
    return Refresh::Screen;
}

// A code that stands for this entry or for the selected ones: with entries selected a
// small menu asks which; Esc gives no command.
std::optional<CommandId> FileLoop::this_or_selected(const Command& c) {
    if (active().selected_count == 0) return c.id;
    Pulldown& menu = currentOrSelectedMenu();
    const Panel& p = active();
    const PopupPlace at = clampPopup(p.x + p.cursor_x + 4, p.y + p.cursor_row + 1, 20, 5);
    menu.x = at.x;
    menu.y = at.y;
    const PulldownResult r = runPulldown(menu);
    if (r.outcome != MenuOutcome::Chosen) return std::nullopt;
    if (r.command == KeyCode('A')) return c.id;
    if (r.command == KeyCode('S')) return c.selected;
    return std::nullopt;
}

// "Goto :": a path (anything with a slash, or a drive "X:") is entered; any other text is
// looked for as a name (or mask) in the list, from the top.
Refresh FileLoop::go_to() {
    Panel& p = active();
    std::string text = goto_text_;
    if (p.is_find_list()) {
        if (const EntryNode* node = p.cursor_node(); node && !node->is_placeholder())
            text = fs::parent_path(entry_path(p, *node));
    }
    const KeyCode key = inputBox(text, "Goto :", 10, screen().rows() / 2, 60, 261);
    if (key != keys::Enter || text.empty()) return Refresh::None;
    goto_text_ = text;
    const bool drive = text.size() == 2 && text[1] == ':' && std::isalpha(static_cast<unsigned char>(text[0]));
    if (text.find('/') == std::string::npos && !drive) {
        if (!find_name_from(0, text)) screen().beep();
        return Refresh::Redraw;
    }
    if (drive) return change_drive(text[0]);
    return go_to_path(text);
}

// A path typed to "Goto :" or picked from the directory list: a directory is entered
// (in a find list a new file loop opens there); a file's path goes to its directory with
// the cursor on the file.
Refresh FileLoop::go_to_path(const std::string& text) {
    Panel& p = active();
    std::error_code ec;
    std::filesystem::path target = std::filesystem::absolute(text, ec).lexically_normal();
    std::string path = target.string();
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    if (std::filesystem::is_directory(path, ec)) {
        if (p.is_find_list()) return nested_loop_at(path, "");
        change_to(path, "");
        return Refresh::None;
    }
    // A file's path: its directory, with the cursor on the file.
    const std::string dir = fs::parent_path(path);
    if (!std::filesystem::is_directory(dir, ec)) {
        showMessagef("Path %s not found ", shortenLeft(path, 50).c_str());
        return Refresh::None;
    }
    change_to(dir, fs::base_name(path));
    return Refresh::None;
}

// ALT_G: the last "Goto :" text again, from the entry after the cursor.
Refresh FileLoop::go_to_again() {
    if (goto_text_.empty()) return Refresh::None;
    if (!find_name_from(static_cast<std::size_t>(active().cursor_index) + 1, goto_text_)) screen().beep();
    return Refresh::Redraw;
}

bool FileLoop::find_name_from(std::size_t from, std::string_view text) {
    Panel& p = active();
    const Mask mask(text);
    for (std::size_t i = from; i < p.entries.size(); ++i) {
        const EntryNode& node = p.entries[i];
        if (node.is_placeholder() || !mask.matches(node.name())) continue;
        place_cursor_at(p, i);
        return true;
    }
    return false;
}

// Ctrl and a letter, or "X:" typed to "Goto :": the directory last shown on that drive,
// with the cursor on the entry it was on.
Refresh FileLoop::change_drive(char letter) {
    Panel& p = active();
    if (p.archive_mode != 0 || p.is_find_list()) return Refresh::None;
    letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    if (!drive_ready(drive_number(letter))) {
        showMessage("Drive not ready");
        return Refresh::None;
    }
    remember_drive(p);
    const auto it = drive_memory_.find(letter);
    std::error_code ec;
    if (it != drive_memory_.end() && std::filesystem::is_directory(it->second.directory, ec)) {
        const DriveMemory m = it->second;
        if (change_to(m.directory, m.cursor_name)) return Refresh::None;
    }
    change_to(drive_path(letter - 'A'), "");
    return Refresh::None;
}

void FileLoop::remember_drive(const Panel& p) {
    const Drive* d = drive_table().drive_of(p.path);
    if (!d || d->letter == 0) return;
    const EntryNode* node = p.cursor_node();
    drive_memory_[d->letter] = {p.path, node ? node->name() : std::string()};
}

// An outside SIGINT: "Abort program "; Yes ends the program at once, abnormally.
void FileLoop::ask_abort() {
    signals::take_interrupted();
    if (user_screen_) {
        show_user_screen(false);
        lay_out();
    }
    if (askYesNo(0, "Abort program ") != 'Y') return;
    if (auto& terminate = key_reader().hooks().terminate) terminate(130);
    leave_ = true;
    outcome_ = kOutcomeLeave;
}

// Runs one command and returns the refresh it leaves behind: the table's level, except
// where the command knows better.
Refresh FileLoop::run_command(const Command& c, KeyCode code) {
    switch (c.id) {
        case CommandId::Nothing:
        case CommandId::ShiftState:
        case CommandId::Refresh:
            // Both lists are read again in the sort order set for the program; a list
            // sorted another way is sorted first (a refresh keeps the places of the
            // entries it had).
            for (auto& panel : panels_) {
                if (!panel || panel->sort_mode == setup().sortMode) continue;
                panel->sort_mode = setup().sortMode;
                resort_keeping_cursor(*panel);
            }
            break;
        case CommandId::Quit: quit(); break;
        case CommandId::Restart:
            outcome_ = kOutcomeRestart;
            leave_ = true;
            break;
        case CommandId::WakeUp: return wake_up_allowed() ? Refresh::BothPanels : Refresh::None;
        case CommandId::CursorUp: move(CursorMove::Up); break;
        case CommandId::CursorDown: move(CursorMove::Down); break;
        case CommandId::CursorLeft:
        case CommandId::PageUp: move(CursorMove::ColumnBack); break;
        case CommandId::CursorRight:
        case CommandId::PageDown: move(CursorMove::ColumnForward); break;
        case CommandId::CursorHome: move(CursorMove::Home); break;
        case CommandId::CursorEnd: move(CursorMove::End); break;
        case CommandId::Enter: enter(); break;
        case CommandId::ParentDirectory: go_up(); break;
        case CommandId::RootDirectory: change_to("/", ""); break;
        case CommandId::DriveByLetter: return change_drive(static_cast<char>('A' + c.index(code)));
        case CommandId::ToggleSelect: toggle_and_advance(); break;
        case CommandId::OtherPanel: return other_panel();
        case CommandId::NextLayout: next_layout(); break;
        case CommandId::ToggleTwoLists:
            next_layout();
            setup().startLayout = static_cast<std::int16_t>(layout_);
            break;
        case CommandId::SwapWindows:
            if (!two_lists()) return Refresh::None;
            std::swap(panels_[0], panels_[1]);
            active_ = 1 - active_;
            return Refresh::Screen;
        case CommandId::ToggleHalfHeight: return toggle_half_height();
        case CommandId::NextDisplayMode: return set_display_form(active(), next_display_form(active()));
        case CommandId::DisplayActive: return set_display_form(active(), display_form_for(c.param));
        case CommandId::SortActive: set_sort(c.param); break;
        case CommandId::NextFileList: return nested_loop();
        case CommandId::ListClick: click(false); break;
        case CommandId::ListDoubleClick:
            click(false);
            enter();
            break;
        case CommandId::ListRightClick: click(true); break;
        case CommandId::Select:
        case CommandId::InverseSelect:
        case CommandId::DeselectGroup:
        case CommandId::InvertSelection:
        case CommandId::SelectAll:
        case CommandId::DeselectAll:
        case CommandId::DeselectFromCursor:
        case CommandId::ShowUnselected:
        case CommandId::ShowSelected: return run_selection(c);
        case CommandId::Mask: return ask_mask(active());
        case CommandId::RightMask: return ask_mask(panel_at(1));
        case CommandId::DisplayRight: return set_display_form(panel_at(1), display_form_for(c.param));
        case CommandId::SortRight:
            panel_at(1).sort_mode = c.param;
            resort_keeping_cursor(panel_at(1));
            return Refresh::Redraw;
        case CommandId::StateWindow: active().display_flags ^= kDisplayStateInOther; break;
        case CommandId::WriteFileList:
            write_file_list(active(), 0, kFileListName, view_);
            break;
        case CommandId::DriveInfo:
            if (!active().is_find_list()) show_drive_information();
            break;
        case CommandId::Drive: return choose_drive(active_);
        case CommandId::DriveLeft: return choose_drive(0);
        case CommandId::DriveRight: return choose_drive(two_lists() ? 1 : active_);
        case CommandId::QuickSearch: return quick_search(quick_search_letter(code));
        case CommandId::ChangeDirectoryDialog:
            return change_directory([](KeyCode) { return runChangeDirectoryDialog(); }, code);
        case CommandId::QuickDirectory: return change_directory(quickDirectoryForKey, code);
        case CommandId::Goto: return go_to();
        case CommandId::Attributes:
        case CommandId::AttributesSelected:
        case CommandId::Copy:
        case CommandId::CopySelected:
        case CommandId::CopyWithSubdirs:
        case CommandId::Move:
        case CommandId::MoveSelected:
        case CommandId::Delete:
        case CommandId::DeleteSelected:
        case CommandId::Rename:
        case CommandId::MakeDirectory: return after_file_command(run_file_command(c.id, active()));
        case CommandId::QuickFileMenu: return quick_file_menu();
        case CommandId::RenameOrMoveMenu: return rename_or_move();
        case CommandId::Tree: return choose_from_tree(active_);
        case CommandId::RightTree: return choose_from_tree(1);
        case CommandId::StoreDirectory: storeDirectory(active().path); break;
        case CommandId::RetrieveDirectory: {
            const Panel& p = active();
            if (p.archive_mode != 0) return Refresh::None;
            if (const std::optional<std::string> dir = pickStoredDirectory()) return go_to_path(*dir);
            return Refresh::None;
        }
        case CommandId::HistoryPrevious:
        case CommandId::HistoryNext:
            command_text_ = c.id == CommandId::HistoryPrevious ? recall_.previous() : recall_.next();
            closeCommandInputLine();
            setCommandInputLineCursor(command_text_.size());
            draw_command_line();
            return Refresh::None;
        case CommandId::GotoAgain: return go_to_again();
        case CommandId::ToggleUserScreen: return toggle_user_screen();
        case CommandId::NextUserKeySet: return next_user_key_set();
        default:
            // Commands this loop does not carry out yet say so instead of doing nothing.
            showMessage(kNotAvailableText);
            return Refresh::None;
    }
    return c.refresh;
}

// Carries out a refresh level for the active panel (or both, where the level says so).
void FileLoop::refresh(Refresh level) {
    switch (level) {
        case Refresh::BackAndReRead:
            if (::chdir(active().path.c_str()) != 0) {
                // The directory vanished while the other loop ran: the re-read shows it.
            }
            [[fallthrough]];
        case Refresh::BothPanels:
        case Refresh::TargetPanel:
            reread(first());
            if (second()) reread(*second());
            return level == Refresh::BackAndReRead ? lay_out() : draw_all();
        case Refresh::ReReadIfMoved:
        case Refresh::ReRead:
        case Refresh::AfterCommand:
            reread(active());
            return draw_all();
        case Refresh::Resort:
        case Refresh::Refilter:
            resort_keeping_cursor(active());
            return draw_all();
        case Refresh::Redraw: return draw_all();
        case Refresh::Screen: return lay_out();
        case Refresh::None:
        case Refresh::Entry:
        case Refresh::ByCommand:
        case Refresh::Leave: return;
    }
}

// The group commands on the active panel. A form left with Esc changed nothing and needs
// nothing redrawn: its window gives back what it covered.
Refresh FileLoop::run_selection(const Command& c) {
    Panel& p = active();
    const bool commander = keys_ == KeyLayout::Commander;
    const Mask all(kAllFilesMask);
    switch (c.id) {
        case CommandId::Select:
            if (!select_group(p, select_memory_, commander)) return Refresh::None;
            break;
        case CommandId::InverseSelect:
            if (!inverse_select(p, select_memory_, commander)) return Refresh::None;
            break;
        case CommandId::DeselectGroup:
            if (!deselect_group(p)) return Refresh::None;
            break;
        case CommandId::InvertSelection: invert_selection(p); break;
        case CommandId::SelectAll:
            clear_marks(p);
            select_matching(p, all);
            break;
        case CommandId::DeselectAll: deselect_matching(p, all); break;
        case CommandId::DeselectFromCursor:
            // ALT_U: the entries above the cursor keep their marks.
            for (std::size_t i = static_cast<std::size_t>(std::max(p.cursor_index, 0));
                 i < p.entries.size(); ++i)
                p.entries[i].marks &= ~kMarkSelected;
            recount(p);
            break;
        case CommandId::ShowUnselected:
        case CommandId::ShowSelected:
            if (c.id == CommandId::ShowUnselected) remove_selected(p);
            else remove_unselected(p);
            place_cursor_at(p, 0);
            break;
        default: return Refresh::None;
    }
    return c.refresh;
}

// " ^Mask": the list shows only the files passing the mask; an empty answer shows all.
Refresh FileLoop::ask_mask(Panel& panel) {
    std::string text = panel.mask;
    const KeyCode key = inputBox(text, "Mask :", panel.x + 5, screen().rows() / 2, kMaskInputWidth,
                                 kMaskInputMax + 1);
    if (key != keys::Enter) return Refresh::None;
    panel.mask = text.empty() ? std::string(kAllFilesMask) : text;
    reread(panel);
    return Refresh::Redraw;
}

// The drive pick for one panel; archive panels and find lists stay where they are. The
// program's directory follows the active panel again afterwards.
Refresh FileLoop::choose_drive(int index) {
    Panel& panel = panel_at(index);
    if (panel.archive_mode != 0 || panel.is_find_list()) return Refresh::None;
    if (pick_drive() == 0) {
        std::string path = current_directory();
        if (change_panel_directory(panel, path) == 0) {
            read_directory(panel, read_options(panel));
            place_cursor_at(panel, 0);
        }
    }
    if (::chdir(active().path.c_str()) != 0) {
        // The active panel's directory vanished: the redraw shows what is left.
    }
    return Refresh::Redraw;
}

// The " Change Directory " dialog and the quick directories: the active list changes to
// the directory chosen; archive panels and find lists stay where they are.
Refresh FileLoop::change_directory(std::optional<std::string> (*choose)(KeyCode),
                                   KeyCode code) {
    const Panel& panel = active();
    if (panel.archive_mode != 0 || panel.is_find_list()) return Refresh::None;
    const std::optional<std::string> path = choose(code);
    if (path) change_to(*path, "");
    return Refresh::Redraw;
}

// COMMANDER quick search: a letter that extends the text to a name moves the cursor
// there; one that matches nothing is dropped with a beep.
Refresh FileLoop::quick_search(char letter) {
    if (letter == 0) return Refresh::None;
    searching_ = true;
    search_.push_back(static_cast<char>(letter - 'A' + 'a'));
    if (!find_search_text()) {
        search_.pop_back();
        screen().beep();
    }
    draw_command_line();
    return Refresh::None;
}

// The keys a running search keeps for itself: Esc ends it and Backspace shortens the
// text. False: the key goes on to the loop.
bool FileLoop::quick_search_key(KeyCode key) {
    if (key == keys::Esc) {
        end_search();
        return true;
    }
    if (key != keys::Backspace) return false;
    if (!search_.empty()) search_.pop_back();
    if (search_.empty()) end_search();
    else {
        find_search_text();
        draw_command_line();
    }
    return true;
}

// The cursor goes to the first entry from the top whose name starts with the text.
bool FileLoop::find_search_text() {
    Panel& p = active();
    const GlobText prefix = fold_units(search_);
    for (std::size_t i = 0; i < p.entries.size(); ++i) {
        const EntryNode& node = p.entries[i];
        if (node.is_placeholder() || !starts_with_folded(node.name(), prefix)) continue;
        if (static_cast<int>(i) != p.cursor_index) {
            place_cursor_at(p, i);
            draw_panel_whole(active_);
        }
        return true;
    }
    return false;
}

// The command line gets its own text back.
void FileLoop::end_search() {
    searching_ = false;
    search_.clear();
    draw_command_line();
}

void FileLoop::move(CursorMove m) {
    Panel& p = active();
    const int before_index = p.cursor_index, before_row = p.cursor_row, before_x = p.cursor_x;
    const CursorChange change = move_cursor(p, m);
    if (change == CursorChange::None) {
        if (m == CursorMove::ColumnBack && p.cursor_index == 0) go_up();
        return;
    }
    if (change == CursorChange::Scrolled || !p.window) return draw_panel_whole(active_);
    screen().begin_hold(1);
    const EntryNode& old = p.entries[static_cast<std::size_t>(before_index)];
    if (!old.is_placeholder())
        draw_entry(p, old, before_x, before_row, std::max(p.column_width, 1), p.window->colour,
                   false, view_);
    draw_cursor_line(active_, true);
    draw_counters(counters_window(p), p.cursor_node(), p, view_);
    if (keys_ != KeyLayout::Commander) draw_command_line();
    screen().end_hold(1);
    screen().flush_screen();
}

// Changes the active panel to `path` and reads it; the cursor goes to `cursor_name`.
bool FileLoop::change_to(std::string path, std::string_view cursor_name) {
    Panel& p = active();
    if (change_panel_directory(p, path) != 0) {
        screen().beep();
        return false;
    }
    read_directory(p, read_options(p));
    recordVisitedDirectory(p.path);
    place_cursor_on(p, cursor_name);
    if (tree_layout()) draw_tree();
    draw_panel_whole(active_);
    draw_command_line();
    return true;
}

void FileLoop::enter() {
    Panel& p = active();
    EntryNode* node = p.cursor_node();
    if (!node || node->is_placeholder()) return;
    if (node->is_parent()) return go_up();
    if (node->is_directory()) {
        change_to(fs::join(p.path, node->name()), "..");
        return;
    }
    // On a file Enter selects or deselects it and moves on.
    toggle_and_advance();
}

void FileLoop::go_up() {
    const std::string path = active().path;
    if (path == "/") return;
    // A directory that vanished with its parents: up to the nearest one that exists.
    if (rescue(active())) {
        if (tree_layout()) draw_tree();
        draw_panel_whole(active_);
        draw_command_line();
        return;
    }
    change_to(fs::parent_path(path), fs::base_name(path));
}

// "!": the entry's selection flips and the cursor moves on, so a run of "!" selects a run.
void FileLoop::toggle_and_advance() {
    toggle_selection(active());
    move_cursor(active(), CursorMove::Down);
    draw_panel_whole(active_);
}

// The list whose window holds the mouse cell, or -1.
int FileLoop::panel_under_mouse() const {
    const KeyReader& reader = key_reader();
    for (int i = 0; i < 2; ++i) {
        const Window* w = panels_[i] ? panels_[i]->window : nullptr;
        if (w && reader.mouse_x() >= w->left && reader.mouse_x() < w->left + w->width &&
            reader.mouse_y() >= w->top && reader.mouse_y() < w->top + w->height)
            return i;
    }
    return -1;
}

// A click into the other list makes it active (as Tab); in the active list the cursor
// goes to the entry clicked, and the right button selects it too.
void FileLoop::click(bool select) {
    const int i = panel_under_mouse();
    if (i < 0) {
        // A click into the tree beside the list gives it the keys.
        const Window* t = tree_slot_.get();
        const KeyReader& reader = key_reader();
        if (t && !tree_focus_ && reader.mouse_x() >= t->left && reader.mouse_x() < t->left + t->width &&
            reader.mouse_y() >= t->top && reader.mouse_y() < t->top + t->height) {
            tree_focus_ = true;
            lay_out();
        }
        return;
    }
    // As with Tab: the list left loses its cursor bar, the one clicked shows its own.
    if (i != active_) refresh(other_panel());
    Panel& p = active();
    const int cw = std::max(p.column_width, 1), rows = std::max(p.rows, 1);
    const int column = (key_reader().mouse_x() - p.window->left - 1) / cw;
    const int row = key_reader().mouse_y() - p.window->top - 1;
    if (row < 0 || row >= rows || column < 0) return;
    const int top = p.cursor_index - ((p.cursor_x - 1) / cw * rows + p.cursor_row - 1);
    const int target = top + column * rows + row;
    if (target >= static_cast<int>(p.entries.size())) return;
    while (p.cursor_index < target) move(CursorMove::Down);
    while (p.cursor_index > target) move(CursorMove::Up);
    if (select) toggle_and_advance();
}

// Tab: the other list becomes the active one, and the program's directory follows it.
Refresh FileLoop::other_panel() {
    if (tree_layout()) {
        tree_focus_ = !tree_focus_;
        return Refresh::Screen;
    }
    if (!two_lists()) return Refresh::None;
    active_ = 1 - active_;
    return ::chdir(active().path.c_str()) == 0 ? Refresh::Redraw : Refresh::ReRead;
}

// SHIFT_F3: one list, the list beside the tree (the ARBOR arrangement under the ARBOR
// key layout), two lists, and round again.
void FileLoop::next_layout() {
    tree_focus_ = false;
    if (layout_ == kLayoutTwoLists) {
        layout_ = kLayoutSingle;
        if (active_ == 1) std::swap(panels_[0], panels_[1]);
        active_ = 0;
    } else if (layout_ == kLayoutSingle) {
        layout_ = keys_ == KeyLayout::Arbor ? kLayoutArbor : kLayoutBesideTree;
    } else {
        layout_ = kLayoutTwoLists;
        if (!panels_[1]) panels_[1] = make_panel(kLayoutTwoLists, active().path);
    }
    for (auto& p : panels_) {
        if (p) p->layout = layout_;
    }
}

// Re-reads a panel keeping its marks and, where it still exists, its cursor entry.
// A directory list whose directory vanished goes to the nearest existing parent (else
// the home directory) and reads it, the cursor on the way back down to where it was.
bool FileLoop::rescue(Panel& panel) {
    if (panel.is_find_list() || panel.archive_mode != 0) return false;
    const std::string gone = panel.path;
    if (!rescue_panel_directory(panel)) return false;
    if (&panel == &active() && ::chdir(panel.path.c_str()) != 0) {
        // Vanished again at once: the read below shows what is there.
    }
    read_directory(panel, read_options(panel));
    const std::string below = panel.path == "/" ? "/" : panel.path + "/";
    std::string name;
    if (gone.rfind(below, 0) == 0) name = gone.substr(below.size(), gone.find('/', below.size()) - below.size());
    place_cursor_on(panel, name);
    return true;
}

void FileLoop::reread(Panel& panel) {
    if (rescue(panel)) return;
    const EntryNode* node = panel.cursor_node();
    const std::string name = node ? node->name() : std::string();
    refresh_directory(panel, read_options(panel));
    place_cursor_on(panel, name);
}

// The wake-up re-read would replace a search result by the directory's listing: a find
// list stays as it is.
bool FileLoop::wake_up_allowed() const {
    for (const auto& p : panels_) {
        if (p && p->is_find_list()) return false;
    }
    return true;
}

Refresh FileLoop::set_display_form(Panel& panel, std::uint32_t form) {
    panel.display_flags = (panel.display_flags & ~kDisplayFormMask) | form;
    return Refresh::Screen;
}

// The sort menu sets the active list's order and the one new lists start with.
void FileLoop::set_sort(int mode) {
    setup().sortMode = static_cast<std::int16_t>(mode);
    active().sort_mode = mode;
}

void FileLoop::resort_keeping_cursor(Panel& panel) {
    const EntryNode* node = panel.cursor_node();
    const std::string name = node ? node->name() : std::string();
    resort(panel.entries, read_options(panel).sort);
    place_cursor_on(panel, name);
}

// Esc: a nested loop ends at once; the outermost asks first when the user wants that.
void FileLoop::quit() {
    if (g_loops == 1 && preference(Pref::ConfirmExit) != 0 && askYesNo(1, " Exit Vormix ? ") != 'Y')
        return;
    leave_ = true;
    outcome_ = kOutcomeLeave;
}

// F4: a further loop with fresh panels on the active panel's directory. A restart it asks
// for goes on to the pass; otherwise this loop reads its directories again.
Refresh FileLoop::nested_loop() {
    return nested_loop_at(active().path, two_lists() ? second()->path : "");
}

Refresh FileLoop::nested_loop_at(const std::string& first_dir, const std::string& second_dir) {
    if (g_loops >= kMaxFileLoops) return Refresh::None;
    const int outcome = open_file_loop(layout_, first_dir, second_dir);
    if (outcome != kOutcomeRestart && outcome != kOutcomeRestartUserMenu) return Refresh::BackAndReRead;
    outcome_ = outcome;
    leave_ = true;
    return Refresh::None;
}

// COMMANDER: the panels go to the lower half of the screen or back, which needs a new
// screen; an archive panel stays as it is.
Refresh FileLoop::toggle_half_height() {
    if (keys_ != KeyLayout::Commander || active().archive_mode != 0) return Refresh::None;
    setup().halfHeightMode = setup().halfHeightMode ? 0 : 1;
    outcome_ = kOutcomeRestart;
    leave_ = true;
    return Refresh::None;
}

int FileLoop::run() {
    if (g_loops >= kMaxFileLoops) return kOutcomeLeave;
    ++g_loops;
    global_list_ = first().is_find_list();
    if (global_list_) ++g_global_lists;
    number_ = global_list_ ? g_global_lists : g_loops - g_global_lists;
    KeyReader& reader = key_reader();
    reader.set_key_layout(static_cast<int>(keys_));
    auto saved_resized = std::exchange(reader.hooks().resized, [this] { lay_out(); });
    const bool saved_interrupts = reader.delivers_interrupts();
    reader.deliver_interrupts(true);
    if (keys_ == KeyLayout::Commander && setup().userScreenShown != 0) show_user_screen(true);
    lay_out();
    while (!leave_) {
        // A resize or a termination that waited for a box to close is carried out now.
        reader.release_held();
        if (g_key_wait_hook) g_key_wait_hook();
        // An interrupt that came during a command is asked about before the next key.
        if (signals::interrupted()) {
            dispatch(keys::Interrupt);
            continue;
        }
        // The key reader's wake-up suppression lasts until the next key typed, which
        // would swallow every focus change here: the loop leaves it off.
        const KeyCode key = read_key();
        // Nothing to do: the tree beside the list did all the work itself.
        if (key.none()) continue;
        dispatch(key);
        // The command window's path row follows the cursor entry whatever the command
        // did to it (a selection that moved on, a rename).
        // (The row's field write flushes itself.)
        if (!leave_ && keys_ != KeyLayout::Commander && active().window && !user_screen_)
            draw_command_line();
        selectWindow(nullptr);
    }
    reader.deliver_interrupts(saved_interrupts);
    closeCommandInputLine();
    // The next loop or the shut-down starts from Vormix's own screen.
    if (user_screen_) {
        if (ConsoleBackend* b = screen().backend()) b->set_user_screen(false);
    }
    if (!g_last_dirs_file.empty())
        saveLastDirectories(g_last_dirs_file, first().path, two_lists() ? second()->path : "");
    reader.clear_mouse_zones();
    reader.hooks().resized = std::move(saved_resized);
    close_windows();
    --g_loops;
    if (global_list_) --g_global_lists;
    return outcome_;
}

// The " Se^tup" entries: " ^Directories" edits the quick directories; the others wait
// for the settings dialogs. The menu stays open for the next setting.
// " Em^ulation": VORMIX or COMMANDER; the screen is rebuilt once the menu closes. The
// VORMIX layout has no user screen and no half-height panels.
void choose_emulation() {
    Pulldown& menu = emulationMenu();
    menu.current = setup().keyLayout == static_cast<int>(KeyLayout::Commander) ? 1 : 0;
    const PulldownResult r = runPulldown(menu);
    if (r.outcome != MenuOutcome::Chosen) return;
    const int layout = r.command.value() == 1 ? 1 : 0;
    setup().keyLayout = static_cast<std::int16_t>(layout);
    if (layout == 0) {
        setup().userScreenShown = 0;
        setup().halfHeightMode = 0;
    }
    g_pending_code = command_code::Restart;
}

AfterAction run_setup_entry(int number) {
    if (number == settings_action::Directories) runDefineDirectoriesDialog();
    else if (number == settings_action::Emulation) choose_emulation();
    else if (setup_action_pending(number)) showMessage(kNotAvailableText);
    return AfterAction::KeepOpen;
}

}  // namespace

int open_file_loop(std::uint32_t display_layout, const std::string& first_dir,
                   const std::string& second_dir) {
    if (g_loops >= kMaxFileLoops) return kOutcomeLeave;
    setSettingsHandler(run_setup_entry);
    // The ARBOR key layout always shows its tree arrangement.
    std::uint32_t layout = display_layout;
    if (layout != kLayoutSingle && !is_tree_layout(layout)) layout = kLayoutTwoLists;
    if (key_layout_in_force() == KeyLayout::Arbor) layout = kLayoutArbor;
    else if (layout == kLayoutArbor) layout = kLayoutBesideTree;
    const std::string saved = current_directory();
    auto first = make_panel(layout, first_dir, false);
    std::unique_ptr<Panel> second;
    if (layout == kLayoutTwoLists) second = make_panel(layout, second_dir, false);
    // Two lists on one directory read it once.
    if (second && second->path == first->path) {
        read_directory(*first, read_options(*first), *second, read_options(*second));
    } else {
        read_directory(*first, read_options(*first));
        if (second) read_directory(*second, read_options(*second));
    }
    if (::chdir(first->path.c_str()) != 0) {
        // The first panel's directory vanished meanwhile: the program stays where it is.
    }
    FileLoop loop(std::move(first), std::move(second), layout);
    const int outcome = loop.run();
    if (g_loops > 0 && ::chdir(saved.c_str()) != 0) {
        // The opener re-reads its own panels and notices a vanished directory there.
    }
    return outcome;
}

int running_file_loops() { return g_loops; }

void set_last_directories_file(std::string path) { g_last_dirs_file = std::move(path); }

void set_backdrop_painter(void (*paint)()) { g_backdrop = paint; }

void set_key_wait_hook(std::function<void()> hook) { g_key_wait_hook = std::move(hook); }

}  // namespace vx
