/*
 * Sets up panels before they are shown. read_options takes the sort from the panel, or from the
 * setup when the panel has none, and clamps it to the six sort modes. enter_start_directory turns
 * a start directory into an absolute, normalised path and enters it only when it is a directory;
 * otherwise it falls back to the working directory. make_panel sets the layout, the display form
 * and the "*.*" mask before entering.
 */
#include "shell/panel_ops.h"

#include <algorithm>
#include <array>
#include <filesystem>

#include "config/setup_file.h"
#include "panels/drives_ui.h"
#include "panels/panel_view.h"

namespace vx {

ReadOptions read_options(const Panel& panel) {
    ReadOptions o;
    // A negative sort_mode means the panel has no sort of its own; a setting of 9 is clamped to 5.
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

void enter_start_directory(Panel& panel, const std::string& dir, bool read) {
    if (!dir.empty()) {
        std::error_code ec;
        const std::filesystem::path full = std::filesystem::absolute(dir, ec).lexically_normal();
        if (!ec && std::filesystem::is_directory(full, ec)) {
            std::string path = full.string();
            while (path.size() > 1 && path.back() == '/') path.pop_back();
            change_panel_directory(panel, path);
        }
    }
    // A panel that still has no path gets the working directory.
    if (panel.path.empty()) panel.path = current_directory();
    if (read) read_directory(panel, read_options(panel));
}

std::unique_ptr<Panel> make_panel(std::uint32_t layout, const std::string& dir, bool read) {
    auto panel = std::make_unique<Panel>();
    panel->layout = layout;
    panel->display_flags = display_form_for(setup().fileDisplay);
    panel->mask = "*.*";
    enter_start_directory(*panel, dir, read);
    return panel;
}

std::uint32_t display_form_for(int mode) {
    static constexpr std::array<std::uint32_t, 3> kForms{kDisplayShort, kDisplayFull, kDisplayLong};
    // Any number outside 0..2, such as -1 or 7, gives the short form.
    return mode >= 0 && mode < 3 ? kForms[static_cast<std::size_t>(mode)] : kDisplayShort;
}

std::uint32_t next_display_form(const Panel& panel) {
    switch (display_form(panel)) {
        case kDisplayShort: return kDisplayFull;
        case kDisplayFull: return kDisplayLong;
        default: return kDisplayShort;
    }
}

// Index 0 gives "A:" and 2 gives "C:".
std::string drive_path(int index) { return std::string(1, static_cast<char>('A' + index)) + ":"; }

}  // namespace vx
