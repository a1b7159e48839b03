// Filling a panel's list: reading the current directory, refreshing against the disk
// while keeping the marks, reading from a caller's entry source, and re-reading one entry.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "panels/panel.h"
#include "panels/sort.h"

namespace vx {

class DriveTable;

// What a read needs from the program's settings and state.
struct ReadOptions {
    SortMode sort = SortMode::name;
    bool show_hidden = true;       // " Show also hidden files"
    bool reading_box = false;      // show " Reading directory   " while reading
    bool ask_on_escape = true;     // Esc asks " Cancel operation ? " while reading
    DriveTable* drives = nullptr;  // fills drive_info and volume_label when set
};

// The attribute set a panel's listing asks for (layout 2 lists no directories; without
// hidden files, dot-names are left out).
std::uint8_t attribute_set(const Panel& panel, bool show_hidden);

// Replaces the list with the entries of panel.path that pass the mask; resets totals,
// selection and cursor fields. Returns the listing's errno (0 when it could be read).
int read_directory(Panel& panel, const ReadOptions& options);
// The same for two panels on one directory (twin.path == panel.path) from one listing:
// each gets its own list by its own mask, hidden files and sort; marks are its own.
int read_directory(Panel& panel, const ReadOptions& options, Panel& twin,
                   const ReadOptions& twin_options);

// Brings the list in line with panel.path, keeping the marks of unchanged and changed
// entries (names are looked up exactly).
int refresh_directory(Panel& panel, const ReadOptions& options);

// An entry source: fills the entry and returns 0, or a non-zero value that ends the
// listing. `next` is false for the first fetch.
using EntrySource = std::function<int(FileEntry& entry, bool next)>;
void read_from_source(Panel& panel, const EntrySource& source, const ReadOptions& options);

// Replaces the list with the entries of the directory of `pattern` that match its last
// component (directories other than "." always pass). True when something matched.
bool read_matching(EntryList& list, const std::string& pattern, std::uint8_t attribute_set,
                   SortMode mode);

// Re-reads the attribute byte, size, date and time of one entry (not "..") from the file
// system; the name and marks stay. `dir` is the entry's directory ("" for panel.path).
// Returns the errno of the look-up (0 on success).
int restat_entry(Panel& panel, std::size_t index, const std::string& dir = {});

}  // namespace vx
