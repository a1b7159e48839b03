// Reading a file into an EditBuffer and writing a buffer (or some of its lines) back to
// disk, without a screen: the callers supply the cancel check and word the outcomes
// (edit_file_dialogs.h holds the editor's boxes around them).
//
// Saving is atomic: the bytes go to a temporary file in the target's directory (with the
// old file's mode, and owner and group where permitted), are flushed to the disk, and the
// temporary file is renamed over the old one, so a full disk or a failing write leaves
// the old file as it was. A symbolic link is saved through: the file it names is
// replaced, the link stays. A file with other hard links is written in place (so every
// name sees the new text), but only after the whole text was written to a temporary copy.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "editor/edit_buffer.h"

namespace vx::editor {

// What a load gave.
enum class LoadOutcome {
    Loaded,
    Cancelled,   // the user stopped it: the lines read so far are in the buffer
    OpenFailed,  // missing, unreadable, a directory or a special file (FIFO, device, socket)
    ReadFailed,  // a read error part way: the lines read so far are in the buffer
    NoMemory,    // the buffer was emptied again
};

struct LoadResult {
    LoadOutcome outcome = LoadOutcome::Loaded;
    int error = 0;  // errno of a failure
};

// Called after each block read (done, total bytes): false stops the load.
using LoadProgress = std::function<bool(std::uint64_t done, std::uint64_t total)>;

// The size of the blocks a load reads, and so how often it asks `progress`.
inline constexpr std::size_t kLoadBlock = std::size_t{4} << 20;

// Reads the file `path` names (a link is followed) into `buffer`: its lines, line end,
// tab rules and disk identity. Special files are never opened.
LoadResult load_file(EditBuffer& buffer, const std::string& path, const LoadProgress& progress = {});

// Where a save stopped.
enum class SaveStep {
    Done,
    NotWritable,  // the file exists and may not be written, or is not a regular file
    Backup,       // the backup could not be made (backup_from / backup_to name it)
    Create,       // the temporary file could not be made
    Write,        // writing, flushing or renaming failed: the old file is untouched
    InPlace,      // writing a multiply linked file in place failed after its copy was
                  // complete: the new text is in `kept_copy`
};

struct SaveResult {
    SaveStep step = SaveStep::Done;
    int error = 0;
    std::string backup_from, backup_to;
    std::string kept_copy;
    DiskIdentity disk;  // the file written, when done
    std::string written_path;  // the file replaced (a link's target)
};

struct SaveOptions {
    bool backup = false;  // keep the old file as a backup first (see make_backup)
    // The lines to write; 0 and 0: the whole buffer. A range ends every line.
    std::size_t first = 0, last = 0;
};

// Writes `buffer` to `path` as described above.
SaveResult save_buffer(const EditBuffer& buffer, const std::string& path, const SaveOptions& options = {});

// True when the file at `path` is no longer the one the buffer was loaded from or last
// saved to (another size, time or inode). A missing file or an unknown identity is not
// a change.
bool changed_on_disk(const EditBuffer& buffer, const std::string& path);

// The two backup names of `path`: the name with ".BAK" appended, and the name with its
// extension replaced by ".BAK" (appended when the last component has no dot).
std::pair<std::string, std::string> backup_names(const std::string& path);

// Keeps the file at `path` under a backup name: the appended name, else the replaced one.
// The file stays at `path` as well (a second name or, for a multiply linked file, a
// copy), so that the old text is never missing. Only the backup name taken is replaced.
// Step Done when there is no file; NotWritable when it may not be written.
SaveResult make_backup(const std::string& path);

// The name a save of `path` writes: the target of a link (followed to its end), else the
// name itself.
std::string save_target(const std::string& path);

}  // namespace vx::editor
