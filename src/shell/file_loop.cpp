// The panel screen: opening one creates the panels and enters the start directories; on
// the modal loop it reads keys (the menu bar, the COMMANDER translation and command
// line), looks their command up in the command table of the key layout, runs the
// handler its component registered and carries out the refresh the table asks for.
// It lays out, draws and refreshes the lists; the commands themselves live with their
// components (shell/*_commands.cpp).
#include "shell/file_loop.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "config/last_dirs.h"
#include "config/setup_file.h"
#include "exec/captured_output.h"
#include "panels/cursor_move.h"
#include "panels/directory_reader.h"
#include "panels/drives_ui.h"
#include "panels/panel.h"
#include "panels/panel_view.h"
#include "panels/sort.h"
#include "panels/state_window.h"
#include "platform/file_services.h"
#include "platform/key_reader.h"
#include "platform/screen.h"
#include "shell/batch_driver.h"
#include "shell/command_line_commands.h"
#include "shell/command_registry.h"
#include "shell/command_table.h"
#include "shell/layout_translation.h"
#include "ui/modal_loop.h"
#include "shell/nav_commands.h"
#include "shell/panel_ops.h"
#include "shell/screen_geometry.h"
#include "shell/setup_menu.h"
#include "shell/tree_service.h"
#include "shell/user_keys.h"
#include "text/width.h"
#include "tree/tree_window.h"
#include "ui/colors.h"
#include "ui/history.h"
#include "ui/input_dialogs.h"
#include "ui/menu_bar.h"
#include "ui/menu_tables.h"
#include "ui/message_box.h"
#include "ui/pulldown.h"
#include "ui/window.h"
#include "viewer/viewer_screen.h"

namespace vx {

namespace {

int g_loops = 0;         // every running loop
int g_global_lists = 0;  // the ones showing a search result
std::string g_last_dirs_file;
std::string g_last_active_dir;  // the active list's directory as the outermost loop ended
void (*g_backdrop)() = nullptr;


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

class FileLoop final : public ModalLoop, public CommandContext {
public:
    FileLoop(std::unique_ptr<Panel> first, std::unique_ptr<Panel> second, std::uint32_t layout)
        : layout_(layout) {
        panels_[0] = std::move(first);
        panels_[1] = std::move(second);
    }
    Panel& first() { return *panels_[0]; }
    Panel* second() { return panels_[1].get(); }

    // CommandContext.
    Panel& active() override { return *panels_[active_]; }
    int active_index() const override { return active_; }
    Panel& panel_at(int side) override { return side == 1 && two_lists() ? *panels_[1] : active(); }
    Panel* list(int index) override { return index == 0 || index == 1 ? panels_[index].get() : nullptr; }
    bool two_lists() const override { return layout_ == kLayoutTwoLists && panels_[1]; }
    bool tree_layout() const override { return is_tree_layout(layout_); }
    std::uint32_t layout() const override { return layout_; }
    KeyLayout keys() const override { return keys_; }
    const ViewOptions& view() const override { return view_; }
    LoopMemory& memory() override { return memory_; }
    CommandLineState& command_line() override { return line_; }
    void move(CursorMove m) override;
    bool change_to(std::string path, std::string_view cursor_name) override;
    void reread(Panel& panel) override;
    bool rescue(Panel& panel) override;
    void resort(Panel& panel) override;
    void refresh(Refresh level) override;
    void draw_list(int i) override;
    void draw_tree() override;
    void draw_command_line() override;
    void tell(std::string_view text) override;
    void set_active(int index) override { active_ = index; }
    void swap_lists() override {
        std::swap(panels_[0], panels_[1]);
        active_ = 1 - active_;
    }
    void next_layout() override;
    Window* tree_window() override { return tree_slot_.get(); }
    bool tree_focus() const override { return tree_focus_; }
    void set_tree_focus(bool focus) override { tree_focus_ = focus; }
    void show_user_screen(bool shown) override;
    bool autoview() const override { return autoview_; }
    void set_autoview(bool shown) override { autoview_ = shown; }
    void run_code(KeyCode code) override;
    Refresh open_nested(const std::string& first_dir, const std::string& second_dir) override;
    void leave(int outcome) override { ModalLoop::leave(outcome); }

private:
    // ModalLoop.
    void begin() override;
    void lay_out() override;
    KeyCode read_key() override;
    void dispatch(KeyCode key) override;
    void after_key() override;
    void end() override;
    void interrupted() override;

    KeyCode read_tree_key();
    void open_windows();
    void close_windows();
    void forget_windows();
    void fit_panel(Panel& panel, Window* window, const Rect& frame, const Rect& list);
    void draw_key_bar();
    void draw_cursor_line(int i, bool cursor);
    void draw_all();
    Window* counters_window(const Panel& p) const;
    void show_state_windows();
    bool autoview_shown() const { return autoview_ && two_lists(); }
    void draw_autoview(Panel& other);
    void draw_upper_area();
    std::string command_prompt() {
        return shortenLeft(active().path, std::max(screen().columns() / 2, 10));
    }
    bool user_screen_key(const Command& c);
    std::optional<CommandId> this_or_selected(const Command& c);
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
    bool autoview_ = false;    // the file under the cursor is shown over the other list
    std::array<bool, 2> state_drawn_{};  // a panel's State window is on the screen
    LoopMemory memory_;
    CommandLineState line_;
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
    in.commander_menu_bar = keys_ == KeyLayout::Commander && !line_.user_screen &&
                            preference(Pref::PulldownInFirstLine) != 0;
    in.half_height = keys_ == KeyLayout::Commander && setup().halfHeightMode != 0;
    in.command_window = command_window_on();
    in.user_function_keys = line_.user_set != 0;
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
    zones_ = line_.user_screen ? std::vector<MouseZone>() : main_screen_zones(geometry_, in);
    key_reader().install_mouse_zones(zones_);
    draw_key_bar();
    draw_upper_area();
    draw_all();
    s.end_hold(1);
    s.cursor_shape(CursorShape::Hidden);
    s.flush_screen();
}

// Half-height mode: the rows above the panels show the last lines the commands with an
// output window printed, the newest at the bottom; without any they stay empty.
void FileLoop::draw_upper_area() {
    const Rect r = geometry_.upper_area;
    if (r.w <= 0 || r.h <= 0) return;
    Screen& s = screen();
    const std::uint8_t attr = colour(ColorRole::Background);
    s.image().fill(r, U' ', attr);
    const std::deque<std::string>& lines = exec::remembered_output();
    const std::size_t shown = std::min(lines.size(), static_cast<std::size_t>(r.h));
    for (std::size_t i = 0; i < shown; ++i) {
        const std::string& line = lines[lines.size() - shown + i];
        const int y = r.y + r.h - static_cast<int>(shown) + static_cast<int>(i);
        s.image().put_text(r.x, y, text::cut_to_columns(line, r.w), attr);
    }
}

// VORMIX: the labels of the command-window keys that are switched on, each at the first
// column of its mouse zone. COMMANDER: its one fixed line.
void FileLoop::draw_key_bar() {
    Window* w = key_bar_slot_.get();
    if (!w) return;
    selectWindow(w);
    if (keys_ == KeyLayout::Commander) {
        printHotText(1, 1, commander_key_bar(line_.user_set), w->width, 1);
        return;
    }
    if (line_.user_set != 0) return draw_user_key_bar(w, line_.user_set);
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
            line_.searching ? "Search: " + line_.search : command_prompt() + ">" + line_.text;
        writeField(line, 1, 1, w->width, FieldPad);
        return;
    }
    const EntryNode* node = active().cursor_node();
    const std::string path = node && !node->is_placeholder() ? entry_path(active(), *node) : active().path;
    writeField(shortenLeft(path, w->width - 1), 1, 1, w->width, FieldPad);
}

void FileLoop::draw_list(int i) {
    Panel& p = *panels_[i];
    if (!p.window) return;
    if (i != active_ && autoview_shown()) return draw_autoview(p);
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

// The autoview window over the other list: the file under the active list's cursor,
// its path in the frame; a directory leaves it empty.
void FileLoop::draw_autoview(Panel& other) {
    const EntryNode* node = active().cursor_node();
    const bool file = node && !node->is_placeholder() && !node->is_directory();
    const std::string path = file ? entry_path(active(), *node) : std::string();
    setFrameStyle(other.window, FrameDouble);
    viewer::draw_quick_view(other.window, path);
    selectWindow(other.window);
    const std::string title = " " + shortenLeft(file ? path : active().path, std::max(other.width - 6, 4)) + " ";
    writeField(title, 3, 0, text::display_width(title) - 1, FieldFrameColour);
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
    if (two_lists()) draw_list(1 - active_);
    draw_list(active_);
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
            draw_list(1 - i);
        }
        state_drawn_[i] = wanted;
    }
}

// One pass of the loop body for a key already read.
void FileLoop::dispatch(KeyCode key) {
    // A screen too small for the panels shows only its request; Esc still leaves.
    if (!active().window) {
        if (const Command* c = lookup(keys_, key); c && key == keys::Esc) run_registered(*this, *c, key);
        return;
    }
    if (key == keys::WheelUp || key == keys::WheelDown) {
        if (!line_.user_screen) move(key == keys::WheelUp ? CursorMove::Up : CursorMove::Down);
        return;
    }
    if (line_.searching && quick_search_key(*this, key)) return;
    // Only an Alt+letter can go on searching; anything else ends the search first.
    if (line_.searching && alt_letter(key) == 0) end_quick_search(*this);
    // Over the user screen there is no menu bar to open.
    KeyCode code = line_.user_screen ? key : runMenuBar(mainMenuBar(static_cast<int>(keys_)), false, key);
    if (const KeyCode request = take_setup_request(); !request.none()) code = request;
    if (code.none()) return;
    if (keys_ == KeyLayout::Commander) {
        const EntryNode* node = active().cursor_node();
        TranslationContext ctx;
        ctx.selected = active().selected_count;
        ctx.user_keys_active = line_.user_set != 0;
        ctx.command_line_text = !line_.text.empty();
        ctx.user_screen = line_.user_screen;
        ctx.cursor = !node ? CursorEntry::Nothing
                     : node->is_directory() ? CursorEntry::Directory : CursorEntry::File;
        if (node) ctx.cursor_name = node->name();
        code = translate(keys_, code, ctx);
        // F9 opens the bar at its first title, whether the bar is shown or not.
        if (code == kOpenMenuBar && !line_.user_screen)
            code = runMenuBar(mainMenuBar(static_cast<int>(keys_)), false, code);
        if (code.none()) return;
        // Any key but another search letter ends the search and then does its own work.
        if (line_.searching && quick_search_letter(code) == 0) end_quick_search(*this);
    }
    run_code(code);
}

// Looks a code up and runs its command: a key, a menu choice, or the choice of one of
// the small menus ("0", the COMMANDER F6). A command with no registered handler says so.
void FileLoop::run_code(KeyCode code) {
    const Command* c = lookup(keys_, code);
    if (!c) return;
    if (line_.user_screen && !user_screen_key(*c)) return;
    // F5-F10 do something only while a set is active and the key has a command.
    if (c->id == CommandId::UserKey && user_key_command(line_.user_set, c->index(code)).empty()) return;
    Command chosen = *c;
    if (c->selected) {
        const std::optional<CommandId> id = this_or_selected(*c);
        if (!id) return;
        chosen.id = *id;
    }
    const std::optional<Refresh> level = run_registered(*this, chosen, code);
    if (!level) {
        tell(kNotAvailableText);
        return;
    }
    if (!leaving()) refresh(*level);
}

// Keys come from the command input line in the COMMANDER layout (over the user screen
// from the last row), else straight from the key reader. A running quick search reads
// plain keys, since its letters must not land in the command line.
KeyCode FileLoop::read_key() {
    KeyReader& reader = key_reader();
    if (tree_layout() && tree_focus_ && !line_.user_screen && tree_slot_) return read_tree_key();
    // Whatever ran before (a menu bar, a box) may have left its own zones: the panel
    // screen answers clicks again.
    reader.install_mouse_zones(zones_);
    if (keys_ != KeyLayout::Commander || line_.searching || !active().window) return reader.get_key();
    Screen& s = screen();
    const int row = line_.user_screen ? s.rows() : s.rows() - 1;
    const KeyCode key = commandInputLine(line_.text, command_prompt(), 1, row, s.columns(), 262,
                                         line_.user_screen ? 2 : 3);
    return key.none() ? reader.get_key() : key;
}

// A message box, or over the user screen the same text in the command line's row.
void FileLoop::tell(std::string_view text) {
    if (!line_.user_screen) {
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
    line_.user_screen = shown;
    setup().userScreenShown = shown ? 1 : 0;
    if (ConsoleBackend* b = screen().backend()) b->set_user_screen(shown);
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

// An outside SIGINT: the panels come back from under the user screen first, so that
// " Abort program " can be seen.
void FileLoop::interrupted() {
    if (line_.user_screen) {
        show_user_screen(false);
        lay_out();
    }
    ModalLoop::interrupted();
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
            resort(active());
            return draw_all();
        case Refresh::Redraw: return draw_all();
        case Refresh::Screen: return lay_out();
        case Refresh::None:
        case Refresh::Entry:
        case Refresh::ByCommand:
        case Refresh::Leave: return;
    }
}

void FileLoop::move(CursorMove m) {
    Panel& p = active();
    const int before_index = p.cursor_index, before_row = p.cursor_row, before_x = p.cursor_x;
    const CursorChange change = move_cursor(p, m);
    if (change == CursorChange::None) {
        if (m == CursorMove::ColumnBack && p.cursor_index == 0) go_up(*this);
        return;
    }
    if (change == CursorChange::Scrolled || !p.window) return draw_list(active_);
    screen().begin_hold(1);
    const EntryNode& old = p.entries[static_cast<std::size_t>(before_index)];
    if (!old.is_placeholder())
        draw_entry(p, old, before_x, before_row, std::max(p.column_width, 1), p.window->colour,
                   false, view_);
    draw_cursor_line(active_, true);
    draw_counters(counters_window(p), p.cursor_node(), p, view_);
    if (keys_ != KeyLayout::Commander) draw_command_line();
    if (autoview_shown()) draw_list(1 - active_);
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
    draw_list(active_);
    draw_command_line();
    return true;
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
    if (!panel.source->allows(SourceAction::FollowVanished)) return false;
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
    panel.source->refresh(panel, read_options(panel));
    place_cursor_on(panel, name);
}

void FileLoop::resort(Panel& panel) {
    const EntryNode* node = panel.cursor_node();
    const std::string name = node ? node->name() : std::string();
    vx::resort(panel.entries, read_options(panel).sort);
    place_cursor_on(panel, name);
}

// A further loop with fresh panels. A restart it asks for goes on to the pass; otherwise
// this loop reads its directories again.
Refresh FileLoop::open_nested(const std::string& first_dir, const std::string& second_dir) {
    if (g_loops >= kMaxFileLoops) return Refresh::None;
    const int outcome = open_file_loop(layout_, first_dir, second_dir);
    if (outcome != kOutcomeRestart && outcome != kOutcomeRestartUserMenu) return Refresh::BackAndReRead;
    leave(outcome);
    return Refresh::None;
}

void FileLoop::begin() {
    ++g_loops;
    global_list_ = first().source->many_directories();
    if (global_list_) ++g_global_lists;
    number_ = global_list_ ? g_global_lists : g_loops - g_global_lists;
    key_reader().set_key_layout(static_cast<int>(keys_));
    if (keys_ == KeyLayout::Commander && setup().userScreenShown != 0) show_user_screen(true);
}

// The command window's path row follows the cursor entry whatever the command did to it
// (a selection that moved on, a rename). The row's field write flushes itself.
void FileLoop::after_key() {
    if (keys_ != KeyLayout::Commander && active().window && !line_.user_screen) draw_command_line();
}

void FileLoop::end() {
    closeCommandInputLine();
    // The next loop or the shut-down starts from Vormix's own screen.
    if (line_.user_screen) {
        if (ConsoleBackend* b = screen().backend()) b->set_user_screen(false);
    }
    if (g_loops == 1) g_last_active_dir = active().path;
    if (!g_last_dirs_file.empty())
        saveLastDirectories(g_last_dirs_file, first().path, two_lists() ? second()->path : "");
    key_reader().clear_mouse_zones();
    close_windows();
    --g_loops;
    if (global_list_) --g_global_lists;
}

}  // namespace

int open_file_loop(std::uint32_t display_layout, const std::string& first_dir,
                   const std::string& second_dir) {
    if (g_loops >= kMaxFileLoops) return kOutcomeLeave;
    install_setup_menu();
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

const std::string& last_active_directory() { return g_last_active_dir; }

void set_backdrop_painter(void (*paint)()) { g_backdrop = paint; }

}  // namespace vx
