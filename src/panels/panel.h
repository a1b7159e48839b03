// The Panel record: one file list window with its directory, mask, list of entries,
// totals, display form and geometry, plus the small operations on its list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "panels/drive_info.h"
#include "panels/file_entry.h"
#include "panels/panel_source.h"

namespace vx {

struct Window;

// Panel::layout values.
inline constexpr std::uint32_t kLayoutSingle = 0;
inline constexpr std::uint32_t kLayoutBesideTree = 1;
inline constexpr std::uint32_t kLayoutArbor = 2;
inline constexpr std::uint32_t kLayoutTwoLists = 3;
// The two layouts with the directory tree beside the list.
constexpr bool is_tree_layout(std::uint32_t layout) {
    return layout == kLayoutBesideTree || layout == kLayoutArbor;
}

// Panel::display_flags bits.
inline constexpr std::uint32_t kDisplayShort = 0x1;
inline constexpr std::uint32_t kDisplayFull = 0x2;
inline constexpr std::uint32_t kDisplayLong = 0x4;
inline constexpr std::uint32_t kDisplayFormMask = 0x7;
inline constexpr std::uint32_t kDisplayStateInOther = 0x100;  // State window in the other panel

// The list is a vector of nodes kept in display order: directories first, then files.
// Positions are the identity the cursor and callers use; once read, a panel always has
// at least one node (an empty listing is one placeholder node).
using EntryList = std::vector<EntryNode>;

struct Panel {
    Panel* next_panel = nullptr;  // the second panel of a two-list layout
    Panel* prev_panel = nullptr;  // back link from the second panel to the first
    Window* window = nullptr;     // the frame window, owned by the panel drawing code

    EntryList entries;
    int cursor_index = 0;  // position of the cursor node in `entries`

    int x = 0, y = 0;
    int height = 0, width = 0;
    int column_width = 0;
    int cursor_row = 1;
    int cursor_x = 1;
    int rows = 0;
    int saved_column_width = 0;
    std::uint32_t layout = kLayoutTwoLists;

    int selected_count = 0;
    std::uint64_t selected_bytes = 0;
    int entry_count = 0;  // the ".." entry included, placeholders not
    std::uint64_t total_bytes = 0;

    DriveInfo drive_info;
    std::uint32_t display_flags = kDisplayShort;
    std::string volume_label;

    int pending_action = 0;
    int pending_argument = 0;
    int name_case = 2;  // names are always kept exactly as stored
    int sort_mode = -1;  // the panel's own sort type; -1: the setup's

    std::string path;  // the panel's directory, absolute
    std::string mask = "*.*";
    std::string mask_path;
    std::size_t archive_prefix = 0;  // where the archive-internal directory starts in `mask`
    std::string find_text;

    // Where the entries come from (a directory unless a search result or an archive).
    std::shared_ptr<const PanelSource> source = directory_source();
    EntryNode* cursor_node();
    const EntryNode* cursor_node() const { return const_cast<Panel*>(this)->cursor_node(); }
};

// Recomputes entry_count, total_bytes, selected_count and selected_bytes from the list,
// starting at position `from` (the counters cover that node to the end).
void recount(Panel& panel, std::size_t from = 0);

// Removes one node, adjusting the counters; returns the position of the node that takes
// its place. The only node is never removed: it becomes "..".
std::size_t remove_entry(Panel& panel, std::size_t index);

// " ^Show unselected files" and " S^how selected files": remove every selected (resp.
// unselected) entry except "..".
void remove_selected(Panel& panel);
void remove_unselected(Panel& panel);

void free_list(Panel& panel);

struct Step {
    std::size_t index = 0;
    std::size_t steps = 0;
};
// Walks at most n positions backward (resp. forward), stopping at the list's ends.
Step step_back(const EntryList& list, std::size_t index, std::size_t n);
Step step_forward(const EntryList& list, std::size_t index, std::size_t n);

// The first unselected node from `index` forward, else from `index` backward.
std::optional<std::size_t> first_unselected(const EntryList& list, std::size_t index);

// path + "/" + mask (no second "/" when the path already ends in one) into mask_path.
void build_mask_path(Panel& panel);
// The same for the path and the cursor entry's name.
std::string build_cursor_path(const Panel& panel);

}  // namespace vx
