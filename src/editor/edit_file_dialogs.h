// The editor's loading and saving with their boxes: the name questions, " Reading
// File.........   " and " Writing File.........   ", the break-in question while reading,
// and a message for every failure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "editor/edit_buffer.h"

namespace vx::editor {

// The first byte of a name that asks for the file through the file selection dialog.
inline constexpr char kPickMarker = '\x01';

// Loads `name` into a new buffer of the list of edited files (or finds it loaded:
// "File %s already loaded", its `reselected` set). A name starting with kPickMarker is
// chosen in the file selection dialog first. `name` becomes the full name; `buffer` the
// buffer (nullptr when none was made). Returns kLoadDone (loaded or already loaded),
// kLoadCancelled (stopped by the user, a read error part way or out of memory; a stopped
// load keeps the lines read so far) or kLoadOpenError (an empty buffer of that name).
int load_edit_file(std::string& name, EditBuffer*& buffer);

// A long file shows its first screen while the rest is read: the hook draws it (under
// the reading box) from the lines read so far; what it returns is destroyed when the
// reading ends and puts the screen image back as it was, sending nothing, so that the
// screen drawn next replaces the preview with only the cells that differ.
struct LoadPreview {
    virtual ~LoadPreview() = default;
};
using LoadPreviewHook = std::unique_ptr<LoadPreview> (*)(EditBuffer& buffer);
void set_load_preview(LoadPreviewHook hook);
LoadPreviewHook load_preview();
// Files of this size and more are previewed.
inline constexpr std::uint64_t kPreviewSize = std::uint64_t{16} << 20;

// F2: asks " Filename : " with the name and saves the buffer under the name confirmed
// (a different one becomes the buffer's name). A file changed on disk since it was read,
// or a buffer whose load was stopped, is written over only after the user agrees.
// 0 saved, 1 not saved. `modified` is left to the caller.
int save_edit_file(EditBuffer& buffer, std::string& name);

// Keeps the file at `path` as its backup when the setting asks for backups: 0 done or
// not wanted, 15 the file may not be written, else the failure ("Backupfile Error %s -> %s").
int make_backup_file(const std::string& path);

// Alt+W: asks " Filename : " and writes the marked lines from `first` on (while they are
// marked) to that file, each with the buffer's line end. 0 written, -1 write error, 1 not
// asked for (Esc, empty name) or refused at the overwrite question.
int write_marked_lines(EditBuffer& buffer, std::size_t first);

// The file the user picks from the names of the position file (nothing after Esc).
std::string pick_from_history();
// The directory the file dialog opens in: the current one until the first load, then
// that of the file last loaded.
std::string last_loaded_name();
void reset_edit_file_dialogs_for_tests();

}  // namespace vx::editor
