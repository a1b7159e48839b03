// The State window, drawn over the other panel's window: counts and sizes of the list,
// its directory, the drive's free space, label and file system, and free memory.
#include "panels/state_window.h"

#include <array>
#include <string_view>
#include <utility>
#include <vector>

#include "panels/drives_ui.h"
#include "panels/file_list_export.h"
#include "panels/panel_view.h"
#include "platform/drives.h"
#include "platform/file_services.h"
#include "text/format.h"
#include "text/width.h"
#include "ui/window.h"

namespace vx {

namespace {

// Indexed by the panel's own fs_kind; any kind outside 0 to 7 shows "UNKNOWN" instead.
constexpr std::array<std::string_view, 8> kKindNames{"    ", "FAT",     "HPFS", "NFS",
                                                     "CDFS", "NETWARE", "VFAT", "NTFS"};
// Rows that get a separator line between the groups of text rows; each is drawn only while it lies
// above the bottom frame row.
constexpr std::array<int, 3> kSeparatorRows{3, 7, 11};
// The drive field's width: a mount point is cut to five cells so the ":" fits, then the whole is
// padded on the left. For example, letter D gives "D:", two cells, so four spaces go before it.
constexpr int kDriveFieldCells = 6;

// A drive from the table names its file system by mount type; without one, the panel's stored kind
// is looked up.
std::string file_system_name(const Panel& panel, const Drive* drive) {
    if (drive) return fs_display_name(drive->mount.fs_type);
    const int kind = panel.drive_info.fs_kind;
    if (kind >= 0 && kind < static_cast<int>(kKindNames.size()))
        return std::string(kKindNames[static_cast<std::size_t>(kind)]);
    return "UNKNOWN";
}

// The summary goes into the window of next_panel, else prev_panel; with neither there is nowhere
// to draw.
Window* other_window(const Panel& panel) {
    const Panel* other = panel.next_panel ? panel.next_panel : panel.prev_panel;
    return other ? other->window : nullptr;
}

// The text rows of the window (row 1 first); separators and blank rows are not here.
std::vector<std::pair<int, std::string>> state_rows(const Panel& panel, const Drive* drive) {
    const EntryCounts counts = count_files_and_dirs(panel);
    const double free = shown_free_bytes(panel);
    // When the free-memory query fails, the row shows 0.
    const fs::Result<std::uint64_t> memory = fs::free_memory();
    return {
        {1, " Vormix"},
        {2, " Version " VORMIX_VERSION},
        {4, sformat(" %d Files  , %d Directories   ", counts.files, counts.directories)},
        {5, " " + format_count(panel.total_bytes, 20) + " Bytes total size "},
        {6, " in " + panel.path},
        {8,
         " Free on drive " + state_drive_field(drive, panel.path) + "  " + format_size(free, 20)},
        {9, " Drivename          :  " + panel.volume_label},
        {10, " Filesystem         :  " + file_system_name(panel, drive)},
        {12, " Free Memory " + format_count(memory.ok() ? memory.value : 0, 8)},
    };
}

}  // namespace

EntryCounts count_files_and_dirs(const Panel& panel) {
    EntryCounts counts;
    for (const EntryNode& node : panel.entries) {
        // The empty listing's placeholder is skipped; every other node counts once, as a directory
        // or as a file.
        if (node.is_placeholder()) continue;
        ++(node.is_directory() ? counts.directories : counts.files);
    }
    return counts;
}

std::string state_drive_field(const Drive* drive, const std::string& path) {
    std::string shown;
    if (drive && drive->letter != 0) {
        shown = std::string(1, drive->letter) + ":";
    } else {
        const std::string root = drive ? drive->mount_point() : drive_root_of(path);
        shown = text::shorten_left(root, kDriveFieldCells - 1) + ":";
    }
    // A shortened root can still be as wide as the field, so the padding never goes below zero.
    const int pad = kDriveFieldCells - text::display_width(shown);
    return std::string(static_cast<std::size_t>(pad > 0 ? pad : 0), ' ') + shown;
}

void show_state_window(const Panel& panel, const Drive* drive) {
    Window* w = other_window(panel);
    if (!w) return;
    // The State frame stays on the screen only: the record keeps the panel's own frame
    // and title, which the panel's next full drawing brings back.
    const std::string title = std::exchange(w->title, " State  ");
    const std::int32_t flags = w->flags;
    setFrameStyle(w, FrameSingle);
    {
        WindowDrawScope scope(w);
        // Fields start at column 1 and are cells - 1 wide, so a 40-cell window gives 37 cells and
        // fields 36 wide.
        const int cells = w->width - 3;
        // Every inner row is blanked first, so rows with no text, such as the separator rows, hold
        // nothing of the panel's old content.
        for (int row = 1; row <= w->height - 2; ++row) writeField("", 1, row, cells - 1, FieldPad);
        for (const auto& [row, text] : state_rows(panel, drive)) {
            if (row <= w->height - 2) writeField(text, 1, row, cells - 1, FieldPad);
        }
        for (const int row : kSeparatorRows) {
            if (row < w->height - 1) drawSeparator(w, 1, row);
        }
    }
    w->title = title;
    w->flags = flags;
}

void clear_state_window(const Panel& panel) {
    Window* w = other_window(panel);
    if (!w) return;
    // The window's own flags bring back the panel's frame before it is cleared.
    setFrameStyle(w, w->flags);
    WindowDrawScope scope(w);
    clearWindow();
    drawSeparator(w, 1, w->height - 3);
}

}  // namespace vx
