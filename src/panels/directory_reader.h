// Filling a panel's list: reading the current directory, refreshing against the disk
// while keeping the marks, reading from a caller's entry source, and re-reading one entry.
// The reading itself draws nothing and reads no key: what it shows and asks comes
// through hooks (a read without them is a read without a screen) and it says how it
// ended in a ReadResult. The forms without hooks are those of the file panels, with the
// reading box and the Esc question (reading_dialog.cpp).
#pragma once

#include <cstddef>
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

// What a read asks of its caller as it goes; an empty hook does nothing.
struct ReadHooks {
    std::function<bool()> cancel;                       // polled per entry; true stops
    std::function<void(std::size_t entries)> progress;  // entries read so far
};

enum class ReadStatus {
    ok,
    cancelled,  // the cancel hook stopped it; the list holds what was read until then
    failed,     // the directory (or entry) could not be read, fully or in part; this
                // outranks a cancel
};

struct ReadResult {
    ReadStatus status = ReadStatus::ok;
    std::string path;  // failed: what could not be read
    int error = 0;     // failed: its errno
};

// The attribute set a panel's listing asks for (layout 2 lists no directories; without
// hidden files, dot-names are left out).
std::uint8_t attribute_set(const Panel& panel, bool show_hidden);

// Replaces the list with the entries of panel.path that pass the mask; resets totals,
// selection and cursor fields. The reading box and Esc fields of the options are the
// dialog's; the hooks stand for them here.
ReadResult read_directory(Panel& panel, const ReadOptions& options, const ReadHooks& hooks);
// The same for two panels on one directory (twin.path == panel.path) from one listing:
// each gets its own list by its own mask, hidden files and sort; marks are its own.
ReadResult read_directory(Panel& panel, const ReadOptions& options, Panel& twin,
                          const ReadOptions& twin_options, const ReadHooks& hooks);

// Brings the list in line with panel.path, keeping the marks of unchanged and changed
// entries (names are looked up exactly).
ReadResult refresh_directory(Panel& panel, const ReadOptions& options, const ReadHooks& hooks);

// An entry source: fills the entry and returns 0, or a non-zero value that ends the
// listing. `next` is false for the first fetch.
using EntrySource = std::function<int(FileEntry& entry, bool next)>;
// A source has no path to fail on: the result is ok or cancelled (a source that ends at
// once leaves a placeholder).
ReadResult read_from_source(Panel& panel, const EntrySource& source, const ReadOptions& options,
                            const ReadHooks& hooks);

// Replaces the list with the entries of the directory of `pattern` that match its last
// component (directories other than "." always pass). When nothing matched, the list
// holds one placeholder with the error.
ReadResult read_matching(EntryList& list, const std::string& pattern, std::uint8_t attribute_set,
                         SortMode mode, const ReadHooks& hooks);

// Re-reads the attribute byte, size, date and time of one entry (not "..") from the file
// system; the name and marks stay. `dir` is the entry's directory ("" for panel.path).
ReadResult reread_entry(Panel& panel, std::size_t index, const std::string& dir);

// The file panels' forms. Those of reading_dialog.cpp show the reading box when
// options.reading_box is set and ask the Esc question when options.ask_on_escape is;
// they return the listing's errno (0 when it could be read).
int read_directory(Panel& panel, const ReadOptions& options);
int read_directory(Panel& panel, const ReadOptions& options, Panel& twin,
                   const ReadOptions& twin_options);
int refresh_directory(Panel& panel, const ReadOptions& options);
void read_from_source(Panel& panel, const EntrySource& source, const ReadOptions& options);
// Without a box or question: true when something matched.
bool read_matching(EntryList& list, const std::string& pattern, std::uint8_t attribute_set,
                   SortMode mode);
// The errno of the look-up (0 on success).
int restat_entry(Panel& panel, std::size_t index, const std::string& dir = {});

}  // namespace vx
