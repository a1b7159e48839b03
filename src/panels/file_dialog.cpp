// The file selection dialog: its windows, the list it reads and draws with the panel
// machinery, and its keys.
#include "panels/file_dialog.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <vector>

#include "panels/cursor_move.h"
#include "panels/drives_ui.h"
#include "panels/mask.h"
#include "panels/panel_view.h"
#include "platform/file_services.h"
#include "platform/key_reader.h"
#include "platform/mouse_zone.h"
#include "platform/screen.h"
#include "ui/colors.h"
#include "ui/dialog_zones.h"
#include "ui/input_dialogs.h"
#include "ui/line_editor.h"
#include "ui/message_box.h"
#include "ui/window.h"

namespace vx {

namespace {

constexpr std::string_view kHelpLine = " <TAB for filename> <SPACE> <Mas^k> <CTR^L-Key> <ESC>";
constexpr int kPathEditWidth = 50;
constexpr std::uint32_t kPathEditFlags = 0x62;
constexpr int kMaskWidth = 20;
constexpr int kMaskMax = 14;

// The top of the file system `dir` lies on: the last directory upwards on its device.
std::string mountRootOf(std::string dir) {
    // When `dir` cannot be stat'ed the answer is "/". Otherwise it climbs one parent at a time
    // while the parent still stats and lies on the same device, so for "/mnt/usb/docs" on a device
    // mounted at "/mnt/usb" it stops at "/mnt/usb".
    struct stat here {};
    if (::stat(dir.c_str(), &here) != 0) return "/";
    while (dir != "/") {
        const std::string up = fs::parent_path(dir);
        struct stat st {};
        if (::stat(up.c_str(), &st) != 0 || st.st_dev != here.st_dev) break;
        dir = up;
    }
    return dir;
}

// Only the ASCII letters A-Z are changed; every other byte, including those of UTF-8 sequences, is
// kept as is.
std::string lowered(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// run splits `start`, changes to its directory when browsing, opens the windows, reads the list
// and then loops: draw, install the mouse zone, read a key, act. The panel_ and view_ members let
// the panel reader, cursor mover and drawer work inside the list window. The destructor clears the
// mouse zones, returns to home_ and destroys the four windows.
class FileDialog {
public:
    // Modes 0 and 2 browse the file system, and only mode 0 sorts with the configured mode. A
    // positive columnWidth opens the narrow format with that width; otherwise the narrow width
    // defaults to kFileDialogNarrowColumn for a later Space toggle.
    FileDialog(int columnWidth, int mode, const EntrySource& source,
               const FileDialogOptions& options)
        : browsing_(mode == kFileDialogBrowse || mode == kFileDialogBrowseUnsorted),
          narrow_(columnWidth > 0),
          narrowWidth_(columnWidth > 0 ? columnWidth : kFileDialogNarrowColumn),
          source_(source),
          options_(options),
          sort_(mode == kFileDialogBrowse ? options.sort : SortMode::unsorted) {
        view_.key_layout = options.key_layout;
        view_.wide_screen = !screen().narrow();
        panel_.layout = kLayoutSingle;
    }
    ~FileDialog() {
        if (has_key_reader()) key_reader().clear_mouse_zones();
        // Browsing changes the process's current directory through change_panel_directory, so
        // going back to home_ is needed to leave the program where it was; a failing chdir is
        // tolerated.
        if (browsing_ && !home_.empty() && ::chdir(home_.c_str()) != 0) {
            // The program's directory is gone: the next panel read shows where it is.
        }
        destroyWindow(help_);
        destroyWindow(pathLine_);
        destroyWindow(list_);
        destroyWindow(background_);
    }
    FileDialog(const FileDialog&) = delete;
    FileDialog& operator=(const FileDialog&) = delete;

    std::optional<std::string> run(const std::string& start);

private:
    bool openWindows();
    void read(std::string_view cursorName = {});
    void fit();
    void draw();
    void installMouse();
    bool changeTo(std::string path, std::string_view cursorName = {});
    std::optional<std::string> enter(std::size_t index);
    void clickAt(bool enterIt, std::optional<std::string>& chosen);
    std::optional<std::string> editPath();
    void askMask();
    void switchDrive(int drive);

    Panel panel_;
    ViewOptions view_;
    bool browsing_;
    bool narrow_;
    int narrowWidth_;
    // Held by reference: pickFile's argument lives until the dialog is destroyed.
    const EntrySource& source_;
    FileDialogOptions options_;
    SortMode sort_;
    std::string home_;  // the program's directory when the dialog opened
    WindowSlot background_, list_, pathLine_, help_;
};

// Opens the background, list, path line and help windows in that order and returns false at the
// first that fails. The panel's position and size are then copied from the list window so that
// draw_panel writes inside its frame. The row count is kept at least 1.
bool FileDialog::openWindows() {
    const int cols = screen().columns(), rows = screen().rows();
    const std::uint8_t back = colour(ColorRole::Background);
    if (openWindow(background_, 3, 2, cols - 11, rows - 3, back, back,
                   FrameSingle | Shadow | ClearOnOpen) != 0)
        return false;
    // Only the browsing modes show the mask as the list's title.
    const std::string title = browsing_ ? panel_.mask : std::string();
    if (openWindow(list_, 5, 3, cols - 15, rows - 8, colour(ColorRole::Main),
                   colour(ColorRole::MainFrame), FrameSingle | Shadow | ClearOnOpen | VScrollBar,
                   title) != 0)
        return false;
    const std::uint8_t message = colour(ColorRole::Message);
    if (openWindow(pathLine_, 5, rows - 5, cols - 15, 1, message, message, ClearOnOpen) != 0)
        return false;
    const std::uint8_t pulldown = colour(ColorRole::Pulldown);
    if (openWindow(help_, 5, rows - 4, cols - 15, 2, pulldown, pulldown, ClearOnOpen) != 0)
        return false;
    writeField(kHelpLine, 1, 2, help_->width, FieldPad | FieldHotkey);
    panel_.window = list_.get();
    panel_.x = list_->left + 1;
    panel_.y = list_->top + 1;
    panel_.width = list_->width;
    panel_.height = list_->height;
    panel_.rows = std::max(list_->height - 2, 1);
    return true;
}

// The format and the column width that goes with it.
void FileDialog::fit() {
    // The narrow format uses the fixed narrow width, the full format the width that column_width
    // works out for the window.
    panel_.display_flags = narrow_ ? kDisplayShort : kDisplayFull;
    panel_.column_width = narrow_ ? narrowWidth_ : column_width(panel_, panel_.width, view_);
}

void FileDialog::read(std::string_view cursorName) {
    ReadOptions ro;
    ro.sort = sort_;
    ro.show_hidden = options_.show_hidden;
    ro.reading_box = false;
    if (browsing_) {
        read_directory(panel_, ro);
    } else {
        // The callback's entries that pass the mask.
        const Mask mask(panel_.mask);
        // Only the first call passes the caller's `next`; after a name the mask rejects, the
        // callback is asked again with `next` true until it returns nonzero or supplies a passing
        // name. `mask` is captured by reference, so the filter is valid only during
        // read_from_source.
        const EntrySource passing = [&](FileEntry& entry, bool next) {
            for (int r = source_(entry, next);; r = source_(entry, true)) {
                if (r != 0 || mask.matches(entry.name)) return r;
            }
        };
        read_from_source(panel_, passing, ro);
    }
    // Every read puts the cursor back on the first entry, row 1, column 1.
    panel_.cursor_index = 0;
    panel_.cursor_row = 1;
    panel_.cursor_x = 1;
    if (cursorName.empty()) return;
    for (std::size_t i = 0; i < panel_.entries.size(); ++i) {
        if (panel_.entries[i].name() != cursorName) continue;
        // The cursor is walked down with move_cursor so the panel's row and column stay
        // consistent; a move that changes nothing ends the walk.
        while (static_cast<std::size_t>(panel_.cursor_index) < i &&
               move_cursor(panel_, CursorMove::Down) != CursorChange::None) {
        }
        break;
    }
}

void FileDialog::draw() {
    // Held output appears in one piece when the hold ends.
    screen().begin_hold(1);
    Window* clear = list_.get();
    selectWindow(clear);
    clearWindow();
    draw_panel(panel_, nullptr, view_);
    const int last = static_cast<int>(panel_.entries.size()) - 1;
    // The thumb position is a percentage of the last index, e.g. cursor 5 of entries 0..10 gives
    // 50; with one or no entry it is 0, avoiding a division by zero.
    drawScrollThumb(list_.get(), last > 0 ? panel_.cursor_index * 100 / last : 0);
    selectWindow(pathLine_.get());
    // In the callback's mode the path line stays blank.
    const std::string& shown = browsing_ ? panel_.path : std::string();
    writeField(shortenLeft(shown, pathLine_->width), 1, 1, pathLine_->width - 1, FieldPad);
    screen().end_hold(1);
    screen().flush_screen();
}

void FileDialog::installMouse() {
    if (!has_key_reader()) return;
    std::vector<MouseZone> zones;
    MouseZone z;
    // The zone covers the list window's interior, one cell inside the frame on each side.
    z.x1 = static_cast<std::uint16_t>(list_->left + 1);
    z.y1 = static_cast<std::uint16_t>(list_->top + 1);
    z.x2 = static_cast<std::uint16_t>(list_->left + list_->width - 2);
    z.y2 = static_cast<std::uint16_t>(list_->top + list_->height - 2);
    // The left button moves the cursor (twice quickly: Enter), the right button acts as
    // Enter on the entry.
    z.leftKey = kClickKey;
    z.rightKey = kRightClickKey;
    zones.push_back(z);
    zones.push_back(MouseZone::end());
    key_reader().install_mouse_zones(std::move(zones));
}

bool FileDialog::changeTo(std::string path, std::string_view cursorName) {
    // On failure the panel keeps its path and list and only a beep is given.
    if (change_panel_directory(panel_, path) != 0) {
        screen().beep();
        return false;
    }
    // The zones are installed again before reading, since reading may see a click read ahead.
    installMouse();
    read(cursorName);
    return true;
}

// Enter on an entry: a directory is entered, a file chosen.
std::optional<std::string> FileDialog::enter(std::size_t index) {
    // Guards an empty list and a stale index.
    if (index >= panel_.entries.size()) return std::nullopt;
    const EntryNode& node = panel_.entries[index];
    if (node.is_placeholder()) return std::nullopt;
    if (!browsing_) return node.name();
    if (node.is_parent()) {
        const std::string from = panel_.path;
        // The cursor lands on the directory just left; at "/" nothing happens.
        if (from != "/") changeTo(fs::parent_path(from), fs::base_name(from));
        return std::nullopt;
    }
    if (node.is_directory()) {
        changeTo(fs::join(panel_.path, node.name()));
        return std::nullopt;
    }
    // A file is returned as a full path joined to the panel's directory.
    return fs::join(panel_.path, node.name());
}

// The entry under the mouse gets the cursor; enterIt acts on it as Enter.
void FileDialog::clickAt(bool enterIt, std::optional<std::string>& chosen) {
    const KeyReader& reader = key_reader();
    const int cw = std::max(panel_.column_width, 1), rows = std::max(panel_.rows, 1);
    const int column = (reader.mouse_x() - list_->left - 1) / cw;
    const int row = reader.mouse_y() - list_->top - 1;
    if (row < 0 || row >= rows || column < 0) return;
    // `top` is the index of the entry shown in the first row of the first column: the cursor's
    // index less its page offset. With rows 10, width 15, cursor_index 27, cursor_x 16 and
    // cursor_row 8, the offset is 1*10+7 = 17, so top is 10 and a click at column 0, row 3 targets
    // entry 13.
    const int top =
        panel_.cursor_index - ((panel_.cursor_x - 1) / cw * rows + panel_.cursor_row - 1);
    const int target = top + column * rows + row;
    if (target < 0 || target >= static_cast<int>(panel_.entries.size())) return;
    while (panel_.cursor_index < target &&
           move_cursor(panel_, CursorMove::Down) != CursorChange::None) {
    }
    while (panel_.cursor_index > target &&
           move_cursor(panel_, CursorMove::Up) != CursorChange::None) {
    }
    // Only the right button enters; the left one just places the cursor.
    if (enterIt) chosen = enter(static_cast<std::size_t>(panel_.cursor_index));
}

// Tab: the directory path is offered in the help window's first row; what Enter leaves
// there is the choice, exactly as typed.
std::optional<std::string> FileDialog::editPath() {
    // The edit uses the help window's first row and blanks it afterwards. The text is returned
    // untouched, without joining or checking, and only after Enter with something typed.
    selectWindow(help_.get());
    std::string text = panel_.path;
    std::size_t cursor = 0;
    const int visible = std::min(kPathEditWidth, help_->width - 2);
    const KeyCode key = editLine(1, 1, text, visible, kPathEditWidth + 1, kPathEditFlags, cursor);
    writeField({}, 1, 1, help_->width - 1, FieldPad);
    selectWindow(list_.get());
    if (key == keys::Enter && !text.empty()) return text;
    return std::nullopt;
}

void FileDialog::askMask() {
    std::string text;
    const KeyCode key = inputBox(text, "Mask :", list_->left + 1 + 10, list_->top + 1 + 10,
                                 kMaskWidth, kMaskMax + 1);
    // Anything but Enter keeps the current mask and list.
    if (key != keys::Enter) return;
    // An empty answer means all files; otherwise the mask is stored in lower case.
    panel_.mask = text.empty() ? std::string(kAllFilesMask) : lowered(text);
    if (browsing_) {
        list_->title = panel_.mask;
        // Re-setting the frame style redraws the frame with the new title.
        setFrameStyle(list_.get(), list_->flags);
    }
    // Re-reading resets the cursor to the first entry.
    read();
}

void FileDialog::switchDrive(int drive) {
    // A missing or silent drive only beeps, so set_drive is never tried on it.
    if (!drive_exists(drive) || !drive_ready(drive)) {
        screen().beep();
        return;
    }
    // Nonzero covers both "not ready" (1) and a failed change (-1); the panel is then left as it
    // was.
    if (set_drive(drive) != 0) return;
    if (auto here = fs::current_directory()) changeTo(here.value);
}

std::optional<std::string> FileDialog::run(const std::string& start) {
    const std::size_t slash = start.find_last_of('/');
    std::string dir = slash == std::string::npos ? std::string() : start.substr(0, slash);
    if (slash == 0) dir = "/";
    const std::string mask = slash == std::string::npos ? start : start.substr(slash + 1);
    panel_.mask = mask.empty() ? std::string(kAllFilesMask) : mask;
    if (browsing_) {
        // home_ is recorded before any change so the destructor can return to it. When it cannot
        // be read, the fallback directory is "/".
        if (auto cwd = fs::current_directory()) home_ = cwd.value;
        panel_.path = home_;
        if (dir.empty() || change_panel_directory(panel_, dir) != 0) {
            std::string here = home_.empty() ? std::string("/") : home_;
            change_panel_directory(panel_, here);
        }
    }
    if (!openWindows()) return std::nullopt;
    // Reading polls the keyboard for Esc: a click read ahead there needs the zones.
    installMouse();
    fit();
    read();

    std::optional<std::string> chosen;
    // The loop redraws and reinstalls the zone on each key, since pick_drive or a directory change
    // may have replaced the zones.
    while (!chosen) {
        draw();
        installMouse();
        const KeyCode key = readAnswerKey();
        const std::uint32_t k = key.value();
        if (key == keys::Esc) break;
        if (const std::optional<CursorMove> m = cursor_move_for_key(key)) {
            move_cursor(panel_, *m);
        } else if (key == keys::Enter || k == kDoubleClickKey) {
            chosen = enter(static_cast<std::size_t>(panel_.cursor_index));
        } else if (k == kClickKey) {
            clickAt(false, chosen);
        } else if (k == kRightClickKey) {
            clickAt(true, chosen);
        } else if (k == 'k' || k == 'K') {
            askMask();
        } else if (k == '#') {
            // This re-reads with the configured sort; in mode 0 that only re-reads.
            sort_ = options_.sort;
            read();
        } else if (!browsing_) {
            // Keys below this point change directories, drives or the format, so the callback's
            // mode ignores them.
            continue;  // the callback's list has no directories, drives or formats
        } else if (key == keys::Backspace) {
            const std::string from = panel_.path;
            if (from != "/") changeTo(fs::parent_path(from), fs::base_name(from));
        } else if (key == keys::CtrlBs) {
            changeTo(mountRootOf(panel_.path));
        } else if (key == keys::Tab) {
            chosen = editPath();
        } else if (key == keys::Space) {
            // The format is refitted and the list re-read so that the cursor returns to the entry
            // it was on.
            narrow_ = !narrow_;
            fit();
            read(panel_.entries.empty() ? std::string_view()
                                        : std::string_view(panel_.cursor_node()->name()));
        } else if (k == 'l' || k == 'L') {
            const std::string before = panel_.path;
            // pick_drive may change the process directory and still fail, and Esc returns 1; in
            // both cases the process goes back to the panel's directory.
            if (pick_drive() == 0) {
                if (auto here = fs::current_directory()) changeTo(here.value);
            } else if (::chdir(before.c_str()) != 0) {
                // The directory vanished meanwhile: the next read shows what is left.
            }
        } else if (k > 0x0400 && k <= 0x041A) {
            // The subtraction maps these keys to drive numbers 1 to 26, A to Z.
            switchDrive(static_cast<int>(k - 0x0400));
        }
    }
    return chosen;
}

}  // namespace

std::optional<std::string> pickFile(int columnWidth, const std::string& start, int mode,
                                    const EntrySource& source, const FileDialogOptions& options) {
    // A listing mode without a callback has nothing to show, so no window is opened.
    if (mode != kFileDialogBrowse && mode != kFileDialogBrowseUnsorted && !source)
        return std::nullopt;
    FileDialog dialog(columnWidth, mode, source, options);
    return dialog.run(start);
}

}  // namespace vx
