// The start sequence after the setup is loaded: the key layout from the command line,
// the start directories (the remembered ones when the user wants them back), then one
// pass after another, each with the background and OS text windows and a file loop.
#include "shell/start_sequence.h"

#include <algorithm>
#include <string>

#include "config/last_dirs.h"
#include "fileops/copy_dialogs.h"
#include "fileops/delete_dialogs.h"
#include "editor/editor_screen.h"
#include "editor/open_editor.h"
#include "panels/panel.h"
#include "shell/tree_service.h"
#include "ui/history.h"
#include "ui/history_pick.h"
#include "config/setup_file.h"
#include "config/sibling_files.h"
#include "platform/file_services.h"
#include "platform/key_reader.h"
#include "shell/clock_service.h"
#include "platform/screen.h"
#include "shell/command_table.h"
#include "shell/file_loop.h"
#include "shell/layout_translation.h"
#include "text/width.h"
#include "ui/colors.h"
#include "ui/message_box.h"
#include "ui/window.h"

namespace vx {

namespace {

// The two windows of a pass. They live here so that a resize can put them up again at
// the new size before the file loop draws over them.
struct PassWindows {
    WindowSlot background;
    WindowSlot os_text;
    std::string text;
};

PassWindows& pass_windows() {
    static PassWindows w;
    return w;
}

void open_pass_windows() {
    PassWindows& w = pass_windows();
    Screen& s = screen();
    if (setup().keyLayout != static_cast<int>(KeyLayout::Commander)) {
        openBackgroundWindow(w.background);
        // Closing it leaves zero cells, which the terminal shows as blanks.
        std::fill(w.background->saved.begin(), w.background->saved.end(), ScreenCell{U'\0', {0, 0}, 0, 0});
    }
    s.cursor_shape(CursorShape::Hidden);
    const int len = text::display_width(w.text);
    const std::uint8_t c = colour(ColorRole::Pulldown);
    if (openWindow(w.os_text, s.columns() - len, 2, len + 1, 1, c, c, ClearOnOpen | ScreenPart) == 0)
        writeField(w.text, 1, 1, len, 0);
}

void close_pass_windows() {
    PassWindows& w = pass_windows();
    destroyWindow(w.os_text);
    destroyWindow(w.background);
}

// After a resize the old windows are stale: they are dropped without touching the
// screen and opened again at the new size.
void repaint_pass_windows() {
    PassWindows& w = pass_windows();
    forgetWindow(w.os_text);
    forgetWindow(w.background);
    open_pass_windows();
}

int run_pass(bool& user_menu_first, const std::string& first_dir, const std::string& second_dir,
             const StartOptions& opts) {
    open_pass_windows();
    key_reader().flush_input();
    clock_service().start(key_reader());
    // A file named on the command line is edited instead of showing the panels; leaving
    // the editor ends Vormix.
    if (!opts.file_argument.empty()) {
        editor::set_start_position(opts.editor_line, opts.editor_column);
        editor::open_editor(opts.file_argument);
        clock_service().pause();
        close_pass_windows();
        return kOutcomeLeave;
    }
    // The user menu comes with its own part of Vormix; until then the panels start.
    if (user_menu_first) showMessage(kNotAvailableText);
    const int outcome = open_file_loop(static_cast<std::uint32_t>(setup().startLayout), first_dir,
                                       second_dir);
    user_menu_first = outcome == kOutcomeRestartUserMenu;
    clock_service().pause();
    close_pass_windows();
    return outcome;
}

}  // namespace

int run_start_sequence(const StartOptions& opts, const AppDirs& dirs) {
    if (opts.layout) setup().keyLayout = static_cast<std::int16_t>(*opts.layout);
    key_reader().set_key_layout(setup().keyLayout);
    set_tree_cache_directory(make_tree_cache_directory(dirs));
    // The copy commands' "Destination :" falls back to choosing from the tree, over the
    // list the command started from.
    set_subtree_delete([](const std::string& dir) {
        delete_subtrees(dir);
        return true;
    });
    set_destination_picker([](const Panel& p) -> std::optional<std::string> {
        const Rect place = p.window ? Rect{p.window->left, p.window->top, p.window->width, p.window->height}
                                    : Rect{0, 2, screen().columns(), screen().rows() - 4};
        return pick_directory(p.path, place, static_cast<KeyLayout>(setup().keyLayout));
    });
    pass_windows().text = os_text();

    // Relative start directories mean the directory Vormix was started in: the first
    // panel's change of directory must not move the second one's base.
    auto absolute = [](const std::string& dir) { return dir.empty() ? dir : fs::full_path(dir); };
    std::string first_dir = absolute(opts.first_dir), second_dir = absolute(opts.second_dir);
    const std::string last_dirs = siblingFileName(dirs, SiblingFile::LastDirectories);
    if (preference(Pref::ReturnToPreviousDirectories) == 1 && opts.file_argument.empty()) {
        // A directory named on the command line is what the user wants: the saved pair
        // fills only the panels that were not given one.
        if (auto saved = loadLastDirectories(last_dirs)) {
            if (first_dir.empty()) first_dir = saved->first;
            if (second_dir.empty()) second_dir = saved->second;
        }
    }
    set_last_directories_file(last_dirs);
    setHistoryFiles({{siblingFileName(dirs, SiblingFile::TextHistory),
                      siblingFileName(dirs, SiblingFile::DirectoryHistory)},
                     siblingFileName(dirs, SiblingFile::HistoryExport)});
    installHistoryHooks();
    install_line_editor_layout_hook();
    set_backdrop_painter(repaint_pass_windows);

    bool user_menu_first = opts.user_menu_first;
    for (;;) {
        const int outcome = run_pass(user_menu_first, first_dir, second_dir, opts);
        if (outcome != kOutcomeRestart && outcome != kOutcomeRestartUserMenu) break;
        // A restart rebuilds the screen with the settings now in force.
        screen().invalidate();
    }
    set_backdrop_painter(nullptr);
    key_reader().flush_input();
    return 0;
}

}  // namespace vx
