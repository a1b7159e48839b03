#include "shell/nav_commands.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>
#include <string>

#include "panels/drives_ui.h"
#include "panels/mask.h"
#include "platform/file_services.h"
#include "platform/key_reader.h"
#include "platform/screen.h"
#include "shell/batch_driver.h"
#include "shell/change_dir_dialog.h"
#include "shell/panel_ops.h"
#include "shell/tree_service.h"
#include "text/width.h"
#include "ui/history.h"
#include "ui/history_pick.h"
#include "ui/input_dialogs.h"
#include "ui/message_box.h"
#include "ui/window.h"
#include "viewer/viewer_screen.h"

namespace vx {

namespace {

// Drives, the dialogs and the tree move only a list that may change its directory.
bool movable(const Panel& p) { return p.source->allows(SourceAction::ChangeDirectory); }

// "!": the entry's selection flips and the cursor moves on, so a run of "!" selects a run.
void toggle_and_advance(CommandContext& ctx) {
    toggle_selection(ctx.active());
    move_cursor(ctx.active(), CursorMove::Down);
    ctx.draw_list(ctx.active_index());
}

void enter(CommandContext& ctx) {
    Panel& p = ctx.active();
    EntryNode* node = p.cursor_node();
    if (!node || node->is_placeholder()) return;
    if (node->is_parent()) return go_up(ctx);
    if (node->is_directory()) {
        if (const std::optional<std::string> dir = p.source->enter(p, *node)) ctx.change_to(*dir, "..");
        return;
    }
    // On a file Enter selects or deselects it and moves on.
    toggle_and_advance(ctx);
}

// Tab with the autoview window open: on a file the keys go to the view inside that window
// until a key leaves it; that key is then carried out here (Esc leaves with the code of
// "*", which closes the window; Enter with the code of Down). No value: the cursor is not
// on a file, and Tab changes lists as usual.
std::optional<Refresh> into_autoview(CommandContext& ctx) {
    const EntryNode* node = ctx.active().cursor_node();
    Panel* other = ctx.list(1 - ctx.active_index());
    if (!node || node->is_placeholder() || node->is_directory() || !other || !other->window)
        return std::nullopt;
    const int result = viewer::view_in_window(other->window, entry_path(ctx.active(), *node),
                                              ctx.keys() == KeyLayout::Commander);
    if (result > 0) ctx.run_code(KeyCode(static_cast<std::uint32_t>(result)));
    // The view took the keys, and with them any resize: the panels are laid out again for
    // the terminal's size as it is now.
    return Refresh::Screen;
}

// Tab: the other list becomes the active one, and the program's directory follows it.
// Beside the tree, Tab moves the keys between tree and list.
Refresh other_panel(CommandContext& ctx) {
    if (ctx.tree_layout()) {
        ctx.set_tree_focus(!ctx.tree_focus());
        return Refresh::Screen;
    }
    if (!ctx.two_lists()) return Refresh::None;
    if (ctx.autoview()) {
        if (std::optional<Refresh> r = into_autoview(ctx)) return *r;
    }
    ctx.set_active(1 - ctx.active_index());
    return ::chdir(ctx.active().path.c_str()) == 0 ? Refresh::Redraw : Refresh::ReRead;
}

bool inside(const Window* w, int x, int y) {
    return w && x >= w->left && x < w->left + w->width && y >= w->top && y < w->top + w->height;
}

// The list whose window holds the mouse cell, or -1.
int list_under_mouse(CommandContext& ctx) {
    const KeyReader& reader = key_reader();
    for (int i = 0; i < 2; ++i) {
        const Panel* p = ctx.list(i);
        if (p && inside(p->window, reader.mouse_x(), reader.mouse_y())) return i;
    }
    return -1;
}

// A click into the other list makes it active (as Tab); in the active list the cursor
// goes to the entry clicked, and the right button selects it too.
void click(CommandContext& ctx, bool select) {
    const KeyReader& reader = key_reader();
    const int i = list_under_mouse(ctx);
    if (i < 0) {
        // A click into the tree beside the list gives it the keys.
        if (!ctx.tree_focus() && inside(ctx.tree_window(), reader.mouse_x(), reader.mouse_y())) {
            ctx.set_tree_focus(true);
            ctx.refresh(Refresh::Screen);
        }
        return;
    }
    // As with Tab: the list left loses its cursor bar, the one clicked shows its own.
    if (i != ctx.active_index()) ctx.refresh(other_panel(ctx));
    Panel& p = ctx.active();
    const int cw = std::max(p.column_width, 1), rows = std::max(p.rows, 1);
    const int column = (reader.mouse_x() - p.window->left - 1) / cw;
    const int row = reader.mouse_y() - p.window->top - 1;
    if (row < 0 || row >= rows || column < 0) return;
    const int top = p.cursor_index - ((p.cursor_x - 1) / cw * rows + p.cursor_row - 1);
    const int target = top + column * rows + row;
    if (target >= static_cast<int>(p.entries.size())) return;
    while (p.cursor_index < target) ctx.move(CursorMove::Down);
    while (p.cursor_index > target) ctx.move(CursorMove::Up);
    if (select) toggle_and_advance(ctx);
}

bool find_name_from(Panel& p, std::size_t from, std::string_view text) {
    const Mask mask(text);
    for (std::size_t i = from; i < p.entries.size(); ++i) {
        const EntryNode& node = p.entries[i];
        if (node.is_placeholder() || !mask.matches(node.name())) continue;
        place_cursor_at(p, i);
        return true;
    }
    return false;
}

void remember_drive(CommandContext& ctx, const Panel& p) {
    const Drive* d = drive_table().drive_of(p.path);
    if (!d || d->letter == 0) return;
    const EntryNode* node = p.cursor_node();
    ctx.memory().drives[d->letter] = {p.path, node ? node->name() : std::string()};
}

// Ctrl and a letter, or "X:" typed to "Goto :": the directory last shown on that drive,
// with the cursor on the entry it was on.
Refresh change_drive(CommandContext& ctx, char letter) {
    Panel& p = ctx.active();
    if (!movable(p)) return Refresh::None;
    letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    if (!drive_ready(drive_number(letter))) {
        showMessage("Drive not ready");
        return Refresh::None;
    }
    remember_drive(ctx, p);
    const auto& drives = ctx.memory().drives;
    const auto it = drives.find(letter);
    std::error_code ec;
    if (it != drives.end() && std::filesystem::is_directory(it->second.directory, ec)) {
        const LoopMemory::DriveMemory m = it->second;
        if (ctx.change_to(m.directory, m.cursor_name)) return Refresh::None;
    }
    ctx.change_to(drive_path(letter - 'A'), "");
    return Refresh::None;
}

// A path typed to "Goto :" or picked from the directory list: a directory is entered
// (in a find list a new file loop opens there); a file's path goes to its directory with
// the cursor on the file.
Refresh go_to_path(CommandContext& ctx, const std::string& text) {
    Panel& p = ctx.active();
    std::error_code ec;
    std::filesystem::path target = std::filesystem::absolute(text, ec).lexically_normal();
    std::string path = target.string();
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    if (std::filesystem::is_directory(path, ec)) {
        if (p.source->many_directories()) return ctx.open_nested(path, "");
        ctx.change_to(path, "");
        return Refresh::None;
    }
    // A file's path: its directory, with the cursor on the file.
    const std::string dir = fs::parent_path(path);
    if (!std::filesystem::is_directory(dir, ec)) {
        showMessagef("Path %s not found ", shortenLeft(path, 50).c_str());
        return Refresh::None;
    }
    ctx.change_to(dir, fs::base_name(path));
    return Refresh::None;
}

// "Goto :": a path (anything with a slash, or a drive "X:") is entered; any other text is
// looked for as a name (or mask) in the list, from the top.
Refresh go_to(CommandContext& ctx, const Command&, KeyCode) {
    Panel& p = ctx.active();
    std::string text = ctx.memory().goto_text;
    if (p.source->many_directories()) {
        if (const EntryNode* node = p.cursor_node(); node && !node->is_placeholder())
            text = fs::parent_path(entry_path(p, *node));
    }
    const KeyCode key = inputBox(text, "Goto :", 10, screen().rows() / 2, 60, 261);
    if (key != keys::Enter || text.empty()) return Refresh::None;
    ctx.memory().goto_text = text;
    const bool drive = text.size() == 2 && text[1] == ':' && std::isalpha(static_cast<unsigned char>(text[0]));
    if (text.find('/') == std::string::npos && !drive) {
        if (!find_name_from(p, 0, text)) screen().beep();
        return Refresh::Redraw;
    }
    if (drive) return change_drive(ctx, text[0]);
    return go_to_path(ctx, text);
}

// ALT_G: the last "Goto :" text again, from the entry after the cursor.
Refresh go_to_again(CommandContext& ctx, const Command&, KeyCode) {
    const std::string& text = ctx.memory().goto_text;
    if (text.empty()) return Refresh::None;
    Panel& p = ctx.active();
    if (!find_name_from(p, static_cast<std::size_t>(p.cursor_index) + 1, text)) screen().beep();
    return Refresh::Redraw;
}

// The drive pick for one list; archive panels and find lists stay where they are. The
// program's directory follows the active list again afterwards.
Refresh choose_drive(CommandContext& ctx, int side) {
    Panel& panel = ctx.panel_at(side);
    if (!movable(panel)) return Refresh::None;
    if (pick_drive() == 0) {
        std::string path = current_directory();
        if (change_panel_directory(panel, path) == 0) {
            read_directory(panel, read_options(panel));
            place_cursor_at(panel, 0);
        }
    }
    if (::chdir(ctx.active().path.c_str()) != 0) {
        // The active list's directory vanished: the redraw shows what is left.
    }
    return Refresh::Redraw;
}

// The " Change Directory " dialog and the quick directories: the active list changes to
// the directory chosen; archive panels and find lists stay where they are.
Refresh change_directory(CommandContext& ctx, std::optional<std::string> path) {
    if (path) ctx.change_to(*path, "");
    return Refresh::Redraw;
}

// "t": the tree of the list's drive over the list; the directory chosen there is shown.
Refresh choose_from_tree(CommandContext& ctx, int side) {
    Panel& p = ctx.panel_at(side);
    if (!movable(p) || !p.window) return Refresh::None;
    const Rect frame{p.window->left, p.window->top, p.window->width, p.window->height};
    const std::optional<std::string> dir = pick_directory(p.path, frame, ctx.keys());
    if (!dir) return Refresh::Screen;
    if (&p == &ctx.active()) {
        ctx.change_to(*dir, "");
    } else {
        std::string path = *dir;
        if (change_panel_directory(p, path) == 0) read_directory(p, read_options(p));
        if (::chdir(ctx.active().path.c_str()) != 0) {
            // The active list's directory vanished: its next re-read shows that.
        }
    }
    return Refresh::Screen;
}

template <CursorMove M>
Refresh move_by(CommandContext& ctx, const Command&, KeyCode) {
    ctx.move(M);
    return Refresh::None;
}

}  // namespace

void go_up(CommandContext& ctx) {
    const std::string path = ctx.active().path;
    // A directory that vanished with its parents: up to the nearest one that exists.
    if (ctx.rescue(ctx.active())) {
        if (ctx.tree_layout()) ctx.draw_tree();
        ctx.draw_list(ctx.active_index());
        ctx.draw_command_line();
        return;
    }
    if (const std::optional<std::string> up = ctx.active().source->leave(ctx.active()))
        ctx.change_to(*up, fs::base_name(path));
}

void register_navigation_commands(CommandRegistry& r) {
    using C = CommandId;
    r.add(C::CursorUp, move_by<CursorMove::Up>);
    r.add(C::CursorDown, move_by<CursorMove::Down>);
    r.add(C::CursorLeft, move_by<CursorMove::ColumnBack>);
    r.add(C::PageUp, move_by<CursorMove::ColumnBack>);
    r.add(C::CursorRight, move_by<CursorMove::ColumnForward>);
    r.add(C::PageDown, move_by<CursorMove::ColumnForward>);
    r.add(C::CursorHome, move_by<CursorMove::Home>);
    r.add(C::CursorEnd, move_by<CursorMove::End>);
    r.add(C::Enter, [](CommandContext& ctx, const Command&, KeyCode) {
        enter(ctx);
        return Refresh::None;
    });
    r.add(C::ParentDirectory, [](CommandContext& ctx, const Command&, KeyCode) {
        go_up(ctx);
        return Refresh::None;
    });
    r.add(C::RootDirectory, [](CommandContext& ctx, const Command&, KeyCode) {
        ctx.change_to("/", "");
        return Refresh::None;
    });
    r.add(C::ToggleSelect, [](CommandContext& ctx, const Command&, KeyCode) {
        toggle_and_advance(ctx);
        return Refresh::None;
    });
    r.add(C::OtherPanel, [](CommandContext& ctx, const Command&, KeyCode) { return other_panel(ctx); });
    r.add(C::ListClick, [](CommandContext& ctx, const Command&, KeyCode) {
        click(ctx, false);
        return Refresh::None;
    });
    r.add(C::ListDoubleClick, [](CommandContext& ctx, const Command&, KeyCode) {
        click(ctx, false);
        enter(ctx);
        return Refresh::None;
    });
    r.add(C::ListRightClick, [](CommandContext& ctx, const Command&, KeyCode) {
        click(ctx, true);
        return Refresh::None;
    });
    r.add(C::Goto, go_to);
    r.add(C::GotoAgain, go_to_again);
    r.add(C::DriveByLetter, [](CommandContext& ctx, const Command& c, KeyCode code) {
        return change_drive(ctx, static_cast<char>('A' + c.index(code)));
    });
    r.add(C::Drive, [](CommandContext& ctx, const Command&, KeyCode) {
        return choose_drive(ctx, ctx.active_index());
    });
    r.add(C::DriveLeft, [](CommandContext& ctx, const Command&, KeyCode) { return choose_drive(ctx, 0); });
    r.add(C::DriveRight, [](CommandContext& ctx, const Command&, KeyCode) {
        return choose_drive(ctx, ctx.two_lists() ? 1 : ctx.active_index());
    });
    r.add(C::DriveInfo, [](CommandContext& ctx, const Command&, KeyCode) {
        if (ctx.active().source->allows(SourceAction::DriveInformation)) show_drive_information();
        return Refresh::None;
    });
    r.add(C::ChangeDirectoryDialog, [](CommandContext& ctx, const Command&, KeyCode) {
        if (!movable(ctx.active())) return Refresh::None;
        return change_directory(ctx, runChangeDirectoryDialog());
    });
    r.add(C::QuickDirectory, [](CommandContext& ctx, const Command&, KeyCode code) {
        if (!movable(ctx.active())) return Refresh::None;
        return change_directory(ctx, quickDirectoryForKey(code));
    });
    r.add(C::Tree, [](CommandContext& ctx, const Command&, KeyCode) {
        return choose_from_tree(ctx, ctx.active_index());
    });
    r.add(C::RightTree, [](CommandContext& ctx, const Command&, KeyCode) { return choose_from_tree(ctx, 1); });
    r.add(C::StoreDirectory, [](CommandContext& ctx, const Command&, KeyCode) {
        storeDirectory(ctx.active().path);
        return Refresh::None;
    });
    r.add(C::RetrieveDirectory, [](CommandContext& ctx, const Command&, KeyCode) {
        if (!ctx.active().source->allows(SourceAction::StoredDirectories)) return Refresh::None;
        if (const std::optional<std::string> dir = pickStoredDirectory()) return go_to_path(ctx, *dir);
        return Refresh::None;
    });
}

}  // namespace vx
