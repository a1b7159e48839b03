// The six sort orders of the file lists: where a new entry is inserted, and re-sorting a
// whole list in place when the user picks another order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "panels/panel.h"

namespace vx {

enum class SortMode : std::uint16_t {
    name = 0,
    size = 1,
    date = 2,       // newest first
    extension = 3,  // names without an extension after all names with one
    marks = 4,      // selected first when re-sorting; by name when inserting
    unsorted = 5,   // files in the order the listing returns them
};

// Case-insensitive name order (A-Z folded, other bytes unsigned); names equal ignoring
// case are ordered by their exact bytes, so distinct names never tie.
int compare_names(std::string_view a, std::string_view b);
// Everything from the first "." on ("" when the name has none).
std::string_view extension_of(std::string_view name);

// The insertion rule: whether `entry` goes before the existing node `node`.
// Directories go by name before every file; files by the mode.
bool inserts_before(const FileEntry& entry, const FileEntry& node, SortMode mode);

// The re-sort rule: whether node `q`, standing after `p`, is out of order.
bool resort_before(const EntryNode& q, const EntryNode& p, SortMode mode);

// Position where the insertion rule puts `entry` (after its equals).
std::size_t insertion_point(const EntryList& list, const FileEntry& entry, SortMode mode);
// Inserts a node for `entry` at its sorted place and returns its position; a trailing
// placeholder directory is reused instead.
std::size_t sorted_insert(EntryList& list, FileEntry entry, SortMode mode);

// Orders a freshly built list exactly as inserting its nodes one by one in list order
// would (a stable sort with the insertion comparison).
void sort_as_inserted(EntryList& list, SortMode mode);

// Re-sorts the list in place by the mode (the menu's re-sort; directories are ordered
// by the same key as files here, and mode 4 puts higher marks first).
void resort(EntryList& list, SortMode mode);

}  // namespace vx
