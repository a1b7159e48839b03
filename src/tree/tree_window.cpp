// The tree window's drawing, key translation and command loop.
#include "tree/tree_window.h"

#include <sys/stat.h>

#include <algorithm>
#include <string_view>

#include "panels/drives_ui.h"
#include "platform/file_services.h"
#include "platform/key_reader.h"
#include "platform/screen.h"
#include "text/format.h"
#include "text/utf8.h"
#include "text/width.h"
#include "tree/tree_text.h"
#include "ui/colors.h"
#include "ui/input_dialogs.h"
#include "ui/message_box.h"

namespace vx {

namespace {

// Keys built with the Ctrl flag; move_key uses them to jump to the previous or next node on the
// cursor's level, and the commander layout maps gray plus and minus onto them.
constexpr KeyCode kCtrlPgUp{keys::kCtrl | 0x49}, kCtrlPgDn{keys::kCtrl | 0x51};
constexpr KeyCode kAltD = keys::Alt('d'), kAltL = keys::Alt('l'), kAltY = keys::Alt('y');
constexpr KeyCode kNotEntered{255};  // mode 6: the cursor directory could not be entered
// Counted in characters, not bytes: type_char counts the bytes of search_ that are not UTF-8
// continuation bytes.
constexpr std::size_t kMaxSearch = 40;
constexpr char kAccessError[] = " Directory access error ";

// The two key-bar texts; draw_key_bar picks one by env_.layout and prints it on the bar's first
// row.
constexpr std::string_view kVormixBar =
    "CTRL_^A-^Z  ^a-^z  F2=Make F3=Read F4=Search Cursor PAGE ↑↓ DEL RET ESC + - *";
constexpr std::string_view kCommanderBar =
    " ^1Help   ^2       ^3Read  ^4Search^5Expand^6Collaps ^7MkDir  ^8Delete  ^9PullDn  ^1^0    ";

// The field writer draws in the window's body colour; a row in another colour borrows it.
class ColourScope {
public:
    // Sets the window's colour to c and remembers the old one, which the destructor puts back, so
    // only the fields drawn while the scope lives use c; a null window makes both do nothing.
    ColourScope(Window* w, std::uint8_t c) : w_(w), saved_(w ? w->colour : 0) {
        if (w_) w_->colour = c;
    }
    ~ColourScope() {
        if (w_) w_->colour = saved_;
    }
    ColourScope(const ColourScope&) = delete;
    ColourScope& operator=(const ColourScope&) = delete;

private:
    Window* w_;
    std::uint8_t saved_;
};

// Falls back to "/" when the current directory cannot be read.
std::string current_dir() {
    auto cwd = fs::current_directory();
    return cwd ? cwd.value : std::string("/");
}

// Used when env_.drive_root is empty: the mount point of the drive-table entry holding dir, else
// "/".
std::string default_drive_root(const std::string& dir) {
    if (const Drive* d = drive_table().drive_of(dir)) return d->mount_point();
    return "/";
}

// Used when env_.change_drive is empty: true only when the drive is ready and set_drive returns 0;
// a drive that is not ready shows "Drive not ready" first.
bool default_change_drive(int drive) {
    if (!drive_ready(drive)) {
        showMessage("Drive not ready");
        return false;
    }
    return set_drive(drive) == 0;
}

// Ctrl+A .. Ctrl+Z as drive numbers 1 .. 26; H, I, J and M name no drive (their Ctrl
// codes are other keys: Ctrl+Tab is Ctrl+I). 0 for any other key.
int drive_of_key(KeyCode key) {
    const std::uint32_t first = keys::Ctrl('a').value(), v = key.value();
    if (v < first || v > keys::Ctrl('z').value()) return 0;
    const char letter = static_cast<char>('a' + (v - first));
    if (letter == 'h' || letter == 'i' || letter == 'j' || letter == 'm') return 0;
    return static_cast<int>(v - first) + 1;
}

bool is_directory(const std::string& path) {
    struct stat st {};
    // lstat, so a symbolic link to a directory is not a directory here and delete_below then does
    // nothing.
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The running window: the tree, the cursor and where it stands, the search text.
class TreeView {
public:
    TreeView(Window& w, TreeMode mode, TreeNode& root, std::string start, TreeWindowEnv& env)
        : w_(w), mode_(mode), root_(root), start_(std::move(start)), env_(env) {
        // The window's height less its two frame rows, at least 1; row_ is the cursor's screen row
        // and is kept within 1 .. rows_.
        rows_ = std::max(1, w.height - 2);
    }

    TreeResult run();

private:
    TreeOptions& opts() { return *env_.options; }
    std::string drive_root(const std::string& dir) {
        return env_.drive_root ? env_.drive_root(dir) : default_drive_root(dir);
    }

    void relink() {
        // Called after any change to the node list, so parents and line-drawing prefixes match the
        // new order before the next draw or save.
        link_parents(root_);
        build_prefixes(root_, opts().ascii);
    }
    // root_.name is the mount point the tree was loaded for, so the tree in memory goes back to
    // that drive's cache file.
    void save() { load_tree(root_, root_.name, TreeLoad::save_only, opts()); }

    void load_drive_of(const std::string& dir, TreeLoad how) {
        load_tree(root_, drive_root(dir), how, opts());
        // The tree was replaced, so the cursor is set to the root on the first row.
        cursor_ = &root_;
        row_ = 1;
    }
    void locate(const std::string& dir);
    void move_to(TreeNode* n);
    void move_to_row(TreeNode* n, int row) {
        cursor_ = n;
        row_ = row;
    }

    void draw();
    void draw_key_bar();
    void open_key_bar();
    void install_row_zone();
    void click();

    KeyCode read_key(bool& none_waiting);
    // Handles one key; true when it was one of the window's keys.
    bool handle(KeyCode key, bool& done, TreeResult& result);
    bool move_key(KeyCode key);
    bool tree_key(KeyCode key);
    bool end_key(KeyCode key, bool& done, TreeResult& result);
    bool drive_key(KeyCode key);
    bool search_key(KeyCode key);
    void collapse();
    void make_directory();
    void delete_below();
    bool search_from_cursor(bool skip_cursor);
    void type_char(char32_t c);
    bool choose(TreeResult& result);
    void leave(TreeResult& result);

    Window& w_;
    TreeMode mode_;
    TreeNode& root_;
    std::string start_;
    TreeWindowEnv& env_;
    TreeNode* cursor_ = nullptr;
    int row_ = 1;
    int rows_ = 1;
    std::string search_;
    WindowSlot bar_;
    bool handled_one_ = false;  // mode 6 waits only for the first key
};

void TreeView::locate(const std::string& dir) {
    // Tries in turn: the tree of dir's drive, loaded from cache when root_ is empty or another
    // drive; a refresh of the nearest listed ancestor, two levels at the root and all levels
    // elsewhere; then a one-level rescan of the drive, after a question when
    // env_.ask_before_reading is set.
    if (root_.name.empty() || root_.name != drive_root(dir)) load_drive_of(dir, TreeLoad::cached);
    TreeNode* found = find_node_by_path(dir, &root_);
    if (!found) {
        if (TreeNode* near = find_nearest_node(dir, &root_)) {
            refresh_subtree(*near, near == &root_ ? 2 : 0, opts());
            found = find_node_by_path(dir, &root_);
        }
    }
    if (!found) {
        const bool read =
            !env_.ask_before_reading || askYesNof(1, " %s, Read Tree  ? ", kAccessError) == 'Y';
        if (read) {
            opts().recursive = false;
            load_drive_of(dir, TreeLoad::rescan);
            found = find_node_by_path(dir, &root_);
        }
    }
    if (!found) found = &root_;
    cursor_ = found;
    // A found node below the root goes to the second row, right under the root; failing every step
    // leaves the cursor on the root.
    row_ = found == &root_ ? 1 : 2;
}

// The cursor to another node, the row following as far as the window allows.
void TreeView::move_to(TreeNode* n) {
    if (!n) return;
    const long from = static_cast<long>(node_index(cursor_));
    const long to = static_cast<long>(node_index(n));
    // Example: cursor at index 10 on row 5 moving to index 3 gives 5 - 7 = -2, clamped to 1; with
    // rows_ 20 and a target at index 40 it gives 35, clamped to 20.
    row_ = static_cast<int>(std::clamp<long>(row_ + (to - from), 1, rows_));
    cursor_ = n;
}

void TreeView::draw() {
    const int index = static_cast<int>(node_index(cursor_));
    // No more than index nodes stand above the cursor, so its row is at most index + 1; e.g. at
    // index 2 row_ is kept to 3 at most. The first drawn node is row_ - 1 steps back.
    row_ = std::clamp(row_, 1, std::min(rows_, index + 1));
    const TreeNode* first = step_back(cursor_, static_cast<std::size_t>(row_ - 1)).node;
    selectWindow(&w_);
    // Drawing is held so the rows, the highlighted cursor row and the key bar appear together;
    // when end_hold returns nonzero the rectangles are not flushed here.
    screen().begin_hold(1);
    draw_tree_rows(first, w_);
    // The cursor's row is drawn again over the plain one, its name in the highlight colour.
    draw_tree_row(*cursor_, 1, row_, w_.width - 3, w_.colour, true);
    draw_key_bar();
    selectWindow(&w_);
    if (screen().end_hold(0) != 0) return;
    screen().flush_rect(w_.left, w_.top, w_.height, w_.width);
    if (bar_) screen().flush_rect(bar_->left, bar_->top, bar_->height, bar_->width);
}

void TreeView::open_key_bar() {
    // No bar without env_.key_bar or in draw_once; beside_list gets two rows marked ScreenPart,
    // other modes three.
    if (!env_.key_bar || mode_ == TreeMode::draw_once) return;
    const int height = mode_ == TreeMode::beside_list ? 2 : 3;
    const int rows = screen().rows();
    const std::uint8_t c = colour(ColorRole::Main);
    const std::int32_t part = mode_ == TreeMode::beside_list ? ScreenPart : 0;
    // The bar spans the screen's full width across its last height rows.
    openWindow(bar_, 1, rows - height + 1, screen().columns(), height, c, c, ClearOnOpen | part);
}

void TreeView::draw_key_bar() {
    if (!bar_) return;
    selectWindow(bar_.get());
    const int width = bar_->width;
    const std::string_view keys =
        env_.layout == TreeKeyLayout::commander ? kCommanderBar : kVormixBar;
    printHotText(1, 1, keys, width, 1);
    // Second bar row: the search text padded to 15 columns, then the cursor's full path.
    std::string line = sformat("Search: %-15s ", search_.c_str());
    line += node_path(cursor_);
    writeField(line, 1, 2, width - 1, FieldPad);
}

void TreeView::install_row_zone() {
    // Only with a key reader, outside beside_list and for a window with an inside; the zone covers
    // the window less its frame and sends kTreeClickKey on a left click.
    if (!has_key_reader() || mode_ == TreeMode::beside_list || w_.width < 3 || w_.height < 3)
        return;
    MouseZone rows;
    rows.x1 = static_cast<std::uint16_t>(w_.left + 1);
    rows.y1 = static_cast<std::uint16_t>(w_.top + 1);
    rows.x2 = static_cast<std::uint16_t>(w_.left + w_.width - 2);
    rows.y2 = static_cast<std::uint16_t>(w_.top + w_.height - 2);
    rows.leftKey = kTreeClickKey.value();
    key_reader().install_mouse_zones({rows, MouseZone::end()});
}

// The clicked row's node becomes the cursor.
void TreeView::click() {
    // Counted from the window's top frame, so the first inside row is 1.
    const int row = key_reader().mouse_y() - w_.top;
    if (row < 1 || row > rows_) return;
    // The top row's node is found by stepping back row_ - 1 from the cursor, then forward to the
    // clicked row; a click below the last node leaves steps not taken and nothing changes.
    const TreeStep top = step_back(cursor_, static_cast<std::size_t>(row_ - 1));
    const TreeStep target = step_forward(top.node, static_cast<std::size_t>(row - 1));
    if (target.not_taken == 0) move_to_row(target.node, row);
}

KeyCode TreeView::read_key(bool& none_waiting) {
    none_waiting = false;
    // Beside the file list, after the first key, the key is only polled so run can end when none
    // is waiting; the first key and every other mode wait for one.
    if (mode_ == TreeMode::beside_list && handled_one_) {
        const KeyCode k = key_reader().poll_key();
        none_waiting = k.none();
        return k;
    }
    return key_reader().get_key();
}

// The quick-search text followed by "*", from the cursor (or the node after it) on, then
// from the root; a match becomes the cursor.
bool TreeView::search_from_cursor(bool skip_cursor) {
    const std::string mask = search_ + "*";
    // F4 starts past the cursor so a match on the cursor is passed over; on the last node there is
    // no next and only the search from the root runs.
    TreeNode* from = skip_cursor ? cursor_->next.get() : cursor_;
    TreeNode* found = from ? find_node_by_mask(from, mask) : nullptr;
    if (!found) found = find_node_by_mask(&root_, mask);
    if (!found) return false;
    move_to(found);
    return true;
}

void TreeView::type_char(char32_t c) {
    // Bytes that are not continuation bytes (10xxxxxx) start characters, so this counts the
    // characters in the UTF-8 text.
    const auto characters = std::count_if(search_.begin(), search_.end(), [](char b) {
        return (static_cast<unsigned char>(b) & 0xC0) != 0x80;
    });
    if (static_cast<std::size_t>(characters) >= kMaxSearch) return;
    const std::size_t before = search_.size();
    text::append(search_, c);
    // A character is kept only when the longer text still matches some node; otherwise the bytes
    // it added are cut off.
    if (!search_from_cursor(false)) search_.resize(before);
}

void TreeView::make_directory() {
    std::string name;
    // The name box opens inside the tree window, offset from its top-left corner.
    const KeyCode k = inputBox(name, "Dirname :", w_.left + 1 + 2, w_.top + 1 + 10, 22, 261);
    selectWindow(&w_);
    if (k != keys::Enter || name.empty()) return;
    const std::string path = fs::join(node_path(cursor_), name);
    // "." and "..", names holding "/" and a failing make_directory all show the access error; the
    // short-circuit makes sure a refused name is never passed to make_directory.
    if (name == "." || name == ".." || name.find('/') != std::string::npos ||
        !fs::make_directory(path).ok()) {
        showMessage(kAccessError);
        return;
    }
    if (cursor_->level >= kMaxTreeLevel) return;  // made, but deeper than the tree lists
    // The new node goes right after the cursor, one level deeper, so it lists first among the
    // cursor's children; then links are rebuilt, the cache written and the cursor moved to it.
    TreeNode& made = insert_after(*cursor_, name, static_cast<std::uint16_t>(cursor_->level + 1));
    relink();
    save();
    move_to(&made);
}

void TreeView::delete_below() {
    const std::string path = node_path(cursor_);
    // Only a real directory is offered, and both questions must be answered Yes.
    if (!is_directory(path)) return;
    if (askYesNof(0, " Delete all directories below \n'%s' ? ", path.c_str()) != 'Y') return;
    if (askYesNof(0, " ATTENTION, ALL FILES AND DIRECTORIES BELOW \n'%s'\n WILL BE DELETED !",
                  path.c_str()) != 'Y') {
        return;
    }
    // Without a delete hook nothing is removed even after both answers.
    if (!env_.delete_subtrees) return;
    // The tree leaves the directories out at once: the delete's box and its summary,
    // which waits for a key, stand over the tree as it is afterwards.
    remove_subtree(*cursor_);
    relink();
    draw();
    env_.delete_subtrees(path);
    save();
}

// Enter. True when the window ends.
bool TreeView::choose(TreeResult& result) {
    std::string path = node_path(cursor_);
    // In pick mode Enter ends only when the directory can be entered; otherwise the drive is read
    // again one level, after a question when env_.ask_before_reading is set, and the window stays.
    if (mode_ == TreeMode::pick) {
        std::string target = path;
        if (change_directory(target) == 0) {
            result.path = path;
            result.key = keys::Enter;
            return true;
        }
        if (env_.ask_before_reading && askYesNof(1, " %s, Read Tree  ? ", kAccessError) != 'Y') {
            return false;
        }
        opts().recursive = false;
        load_drive_of(path, TreeLoad::rescan);
        return false;
    }
    // In the other modes Enter goes back to the start directory, returns the cursor's path with
    // Tab and sets the frame to single.
    std::string back = start_;
    change_directory(back);
    result.path = path;
    result.key = keys::Tab;
    setFrameStyle(&w_, FrameSingle);
    return true;
}

void TreeView::leave(TreeResult& result) {
    // Esc in pick mode returns no path; the other modes return the cursor's path and go back to
    // the start directory.
    result.key = keys::Esc;
    if (mode_ == TreeMode::pick) return;
    result.path = node_path(cursor_);
    std::string back = start_;
    change_directory(back);
}

// The cursor keys, the wheel and a click on a row.
bool TreeView::move_key(KeyCode key) {
    if (key == keys::Up || key == keys::WheelUp) {
        if (cursor_->prev) move_to(cursor_->prev);
    } else if (key == kTreeClickKey) {
        click();
    } else if (key == keys::Down || key == keys::Right || key == keys::WheelDown) {
        if (cursor_->next) move_to(cursor_->next.get());
    } else if (key == keys::Left || key == keys::Backspace) {
        // Parents are linked again before following cursor_->parent; move_to ignores a null
        // parent.
        link_parents(root_);
        move_to(cursor_->parent);
    } else if (key == keys::PgUp || key == keys::PgDn) {
        // A page is rows_ nodes and the cursor keeps its row; draw then clamps the row when too
        // few nodes stand above it.
        const std::size_t n = static_cast<std::size_t>(rows_);
        move_to_row(key == keys::PgUp ? step_back(cursor_, n).node : step_forward(cursor_, n).node,
                    row_);
    } else if (key == keys::Home || key == keys::CtrlBs) {
        move_to_row(&root_, 1);
    } else if (key == keys::End) {
        move_to(last_node(&root_));
    } else if (key == kCtrlPgUp) {
        // The found node goes to the first row, while Ctrl+PgDn lets move_to shift the row as for
        // any move.
        if (TreeNode* n = prev_with_level(cursor_, cursor_->level)) move_to_row(n, 1);
    } else if (key == kCtrlPgDn) {
        move_to(next_same_level(cursor_));
    } else {
        return false;
    }
    return true;
}

// Re-reading, collapsing, making and deleting directories, the text export.
bool TreeView::tree_key(KeyCode key) {
    if (key == KeyCode('+') || key == keys::GrayPlus) {
        // Plus re-reads the cursor's subtree one level deep, two at the root; star re-reads every
        // level.
        refresh_subtree(*cursor_, cursor_ == &root_ ? 2 : 1, opts());
    } else if (key == KeyCode('*') || key == keys::GrayStar) {
        refresh_subtree(*cursor_, 0, opts());
    } else if (key == KeyCode('-') || key == keys::GrayMinus) {
        collapse();
    } else if (key == keys::F(2)) {
        make_directory();
    } else if (key == keys::F(3)) {
        // F3 re-scans the current directory's drive, then puts the cursor back on that directory.
        const std::string here = current_dir();
        load_drive_of(here, TreeLoad::rescan);
        locate(here);
    } else if (key == keys::Del) {
        delete_below();
    } else if (key == kAltY) {
        // The proposed export name, joined to the current directory by write_tree_text.
        write_tree_text(root_, "_vx_.tre");
    } else {
        return false;
    }
    return true;
}

// The subtree under the cursor leaves the tree; a tree left with its root alone is read
// again, one level.
void TreeView::collapse() {
    // The cursor node itself stays; when only the root is left the drive is read again one level,
    // so a fully collapsed tree still lists the first level.
    remove_subtree(*cursor_);
    relink();
    save();
    if (!root_.next) {
        opts().recursive = false;
        load_drive_of(root_.name, TreeLoad::rescan);
    }
}

// The keys that end the window: Shift+F3, Tab, Enter (when it chooses) and Esc.
bool TreeView::end_key(KeyCode key, bool& done, TreeResult& result) {
    // Shift+F3, Tab and Shift+Tab end without setting a path here; both Tab keys return Tab.
    if (key == keys::ShiftF(3)) {
        result.key = key;
        done = true;
    } else if (key == keys::Tab || key == keys::ShiftTab) {
        result.key = keys::Tab;
        done = true;
    } else if (key == keys::Enter) {
        done = choose(result);
    } else if (key == keys::Esc) {
        leave(result);
        done = true;
    } else {
        return false;
    }
    return true;
}

// "," picks a drive, "?" tells about it, Ctrl+letter changes to it.
bool TreeView::drive_key(KeyCode key) {
    if (key == KeyCode(',')) {
        if (env_.pick_drive) {
            env_.pick_drive();
        } else {
            pick_drive();
        }
        // After a drive pick its current directory becomes the start, so Enter and Esc go back
        // there.
        start_ = current_dir();
    } else if (key == KeyCode('?')) {
        if (env_.drive_information) {
            env_.drive_information();
        } else {
            show_drive_information();
        }
    } else if (const int drive = drive_of_key(key)) {
        // After a drive change the tree of the new current directory is loaded from cache and the
        // cursor placed on that directory.
        const bool changed =
            env_.change_drive ? env_.change_drive(drive) : default_change_drive(drive);
        if (changed) {
            const std::string here = current_dir();
            load_drive_of(here, TreeLoad::cached);
            locate(here);
        }
    } else {
        return false;
    }
    return true;
}

// The quick search: F4 finds the next match, Alt+D clears the text, Alt+L takes its last
// character back, a typed character extends it.
bool TreeView::search_key(KeyCode key) {
    if (key == keys::F(4)) {
        search_from_cursor(true);
    } else if (key == kAltD) {
        search_.clear();
        search_from_cursor(false);
    } else if (key == kAltL) {
        if (!search_.empty()) {
            std::size_t cut = search_.size() - 1;
            while (cut > 0 && (static_cast<unsigned char>(search_[cut]) & 0xC0) == 0x80) --cut;
            search_.resize(cut);
            search_from_cursor(false);
        }
    } else if (const auto c = key.typed_char()) {
        type_char(*c);
    } else {
        return false;
    }
    return true;
}

// The groups are asked in this order: the drive and search groups test by kind (Ctrl
// letters, typed characters) and come after every group that names single keys.
bool TreeView::handle(KeyCode key, bool& done, TreeResult& result) {
    if (move_key(key) || tree_key(key) || end_key(key, done, result) || drive_key(key) ||
        search_key(key)) {
        return true;
    }
    // The shift-state and wake-up pseudo-keys change nothing here.
    return key == keys::ShiftState || key == keys::WakeUp;
}

TreeResult TreeView::run() {
    TreeResult result;
    // The cursor is placed before the first draw; draw_once draws once without a key bar and
    // returns Esc.
    locate(start_);
    if (mode_ == TreeMode::draw_once) {
        draw();
        result.key = keys::Esc;
        return result;
    }
    open_key_bar();
    bool done = false;
    while (!done) {
        draw();
        install_row_zone();
        bool none_waiting = false;
        const KeyCode raw = read_key(none_waiting);
        // Only possible beside the file list: no key waiting ends the loop with result.key still
        // none.
        if (none_waiting) break;
        bool ends = false;
        // In the commander layout some keys end the window at once and are returned to the caller
        // untouched.
        const KeyCode key = translate_tree_key(raw, ends, env_.layout);
        if (ends) {
            result.key = key;
            break;
        }
        // Beside the file list a key the window does not know ends it and goes back to the caller;
        // in other modes it is ignored.
        if (!handle(key, done, result) && mode_ == TreeMode::beside_list) {
            result.key = key;
            break;
        }
        handled_one_ = true;
    }
    draw();

    // Leaving the list-side tree other than by Tab enters the cursor's directory; a failure
    // returns kNotEntered, and an ending with no key becomes the layout's read key, Ctrl+R or F3.
    if (mode_ == TreeMode::beside_list && result.key != keys::Tab) {
        std::string dir = node_path(cursor_);
        if (change_directory(dir) != 0) {
            showMessage(kAccessError);
            result.key = kNotEntered;
        } else if (result.key.none()) {
            result.key = env_.layout == TreeKeyLayout::commander ? keys::Ctrl('r') : keys::F(3);
        }
    }
    // Beside the file list the bar stays on screen unless Tab or Shift+F3 ended the window; then
    // its slot is let go with forgetWindow instead of destroyWindow.
    const bool close_bar =
        mode_ != TreeMode::beside_list || result.key == keys::Tab || result.key == keys::ShiftF(3);
    if (close_bar) {
        destroyWindow(bar_);
    } else {
        forgetWindow(bar_);
    }
    selectWindow(&w_);
    return result;
}

}  // namespace

KeyCode translate_tree_key(KeyCode key, bool& ends, TreeKeyLayout layout) {
    ends = false;
    // Other layouts pass every key through and never end.
    if (layout != TreeKeyLayout::commander) return key;
    struct Mapping {
        KeyCode from, to;
    };
    // The first matching entry is returned before the ending list is checked, so Ctrl+R becomes F3
    // without ending, while a pressed F3 ends.
    static constexpr Mapping kMap[] = {
        {keys::F(2), keys::AltF(7)},   {keys::F(5), KeyCode('+')},    {keys::F(6), KeyCode('-')},
        {keys::F(7), keys::F(2)},      {keys::F(8), keys::Del},       {keys::Ctrl('r'), keys::F(3)},
        {keys::AltF(1), KeyCode(',')}, {keys::AltF(2), KeyCode(',')}, {keys::AltF(9), KeyCode('.')},
        {keys::GrayPlus, kCtrlPgDn},   {keys::GrayMinus, kCtrlPgUp},
    };
    for (const Mapping& m : kMap) {
        if (m.from == key) return m.to;
    }
    static constexpr KeyCode kEnding[] = {keys::F(3), keys::F(4), keys::F(9), keys::F(10),
                                          keys::CtrlJ};
    for (KeyCode k : kEnding) {
        if (k == key) ends = true;
    }
    return key;
}

void draw_tree_row(const TreeNode& node, int x, int y, int name_width, std::uint8_t colour,
                   bool highlight) {
    Window* w = currentWindow();
    if (!w) return;
    const int right = x + name_width;  // the last cell the row may use
    // The prefix takes two cells per level plus two, cut at the row's right end. Example: level 3,
    // x 1, name_width 30: right is 31, the prefix gets 8 cells and the name starts at column 9
    // with at most 23 cells.
    const int prefix_cells = std::min(2 * node.level + 2, right - x + 1);
    {
        ColourScope scope(w, colour);
        if (prefix_cells > 0) writeField(node.prefix, x, y, prefix_cells - 1, FieldPad);
    }
    const int name_x = x + 2 * node.level + 2;
    const int cells = std::min(text::display_width(node.name) + 1, right - name_x + 1);
    if (cells <= 0) return;
    // Only the name takes the highlight colour; the prefix always uses the given colour.
    ColourScope scope(w, highlight ? vx::colour(ColorRole::SelectFiles) : colour);
    writeField(node.name, name_x, y, cells - 1, FieldPad);
}

void draw_tree_rows(const TreeNode* first, Window& window) {
    Window* before = currentWindow();
    selectWindow(&window);
    const int rows = window.height - 2;
    const int name_width = window.width - 3;
    const TreeNode* n = first;
    for (int y = 1; y <= rows; ++y) {
        // Each inside row is blanked first, so rows past the last node stay empty.
        writeField("", 1, y, name_width, FieldPad);
        if (n) {
            draw_tree_row(*n, 1, y, name_width, window.colour, false);
            n = n->next.get();
        }
    }
    // The window selected before the call is selected again.
    selectWindow(before);
}

TreeResult run_tree_window(Window& window, TreeMode mode, TreeNode& root,
                           const std::string& start_dir, TreeWindowEnv& env) {
    // An empty start directory means the current one.
    TreeView view(window, mode, root, start_dir.empty() ? current_dir() : start_dir, env);
    return view.run();
}

TreeResult open_tree_window(const std::string& start_dir, TreeMode mode, Rect place,
                            WindowSlot& slot, TreeNode& root, TreeWindowEnv& env) {
    // A closed or hidden slot is opened anew; a visible one is reused with its frame set back to
    // double, since choose leaves it single.
    if (!slot || !slot->visible) {
        // `place` counts from 0 as Window does; openWindow counts from 1.
        if (openWindow(slot, place.x + 1, place.y + 1, place.w, place.h, colour(ColorRole::Tree),
                       colour(ColorRole::TreeFrame), FrameDouble | ClearOnOpen) != 0) {
            // A window that cannot be opened gives an empty result.
            return {};
        }
    } else {
        setFrameStyle(slot.get(), FrameDouble);
    }
    TreeResult result = run_tree_window(*slot, mode, root, start_dir, env);
    // pick and view close their window; the other modes leave it open for the caller.
    if (mode == TreeMode::pick || mode == TreeMode::view) destroyWindow(slot);
    return result;
}

}  // namespace vx
