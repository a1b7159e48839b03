/*
 * Wraps load_file and save_buffer in the editor's boxes and messages. Two globals carry state
 * between calls: the last loaded full name, which decides where the file dialog starts, and the
 * preview hook, which load_edit_file calls at most once while a large file is read. report_save
 * turns each SaveStep into a message and a code, and save_edit_file, make_backup_file and
 * write_marked_lines map that code to their own results.
 */
#include "editor/edit_file_dialogs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <new>

#include "config/setup_file.h"
#include "editor/edit_file.h"
#include "editor/edit_position.h"
#include "editor/open_editor.h"
#include "fileops/copy_dialogs.h"
#include "panels/file_dialog.h"
#include "platform/file_services.h"
#include "platform/key_code.h"
#include "platform/screen.h"
#include "ui/input_dialogs.h"
#include "ui/message_box.h"
#include "ui/window.h"

namespace vx::editor {

namespace {

std::string g_last_loaded;
LoadPreviewHook g_preview = nullptr;

// The " Filename : " box of saving and writing the block.
bool ask_file_name(std::string& text) {
    // True only when the box ends with Enter; `text` then holds the name typed.
    return inputBox(text, " Filename : ", 20, 15, 45, 261) == keys::Enter;
}

// " Reading File.........   " / " Writing File.........   " while it stands.
class WorkBox {
public:
    // The info box opens on construction and closes on destruction; close and reopen let something
    // else be drawn under it.
    explicit WorkBox(std::string_view text) : text_(text) { openInfoBox(box_, text_); }
    ~WorkBox() { close(); }
    void close() { closeInfoBox(box_); }
    void reopen() { openInfoBox(box_, text_); }

private:
    std::string text_;
    WindowSlot box_;
};

// The message for a save that did not finish; 0 saved, else the result to give.
int report_save(const SaveResult& r) {
    // Returns 15 for NotWritable and Create, the backup errno (or 1) for Backup, and -1 for both
    // write failures; Done shows nothing.
    switch (r.step) {
    case SaveStep::Done:
        return 0;
    case SaveStep::NotWritable:
    case SaveStep::Create:
        showMessage("File Open Error, Access denied");
        return 15;
    case SaveStep::Backup:
        showMessagef("Backupfile Error %s -> %s", r.backup_from.c_str(), r.backup_to.c_str());
        return r.error ? r.error : 1;
    case SaveStep::Write:
        showMessage(" Write error ! ");
        return -1;
    case SaveStep::InPlace:
        showMessagef(" Write error ! \nThe new text is kept in %s", r.kept_copy.c_str());
        return -1;
    }
    return 1;
}

}  // namespace

std::string last_loaded_name() { return g_last_loaded; }

void reset_edit_file_dialogs_for_tests() {
    g_last_loaded.clear();
    g_preview = nullptr;
}

void set_load_preview(LoadPreviewHook hook) { g_preview = hook; }
LoadPreviewHook load_preview() { return g_preview; }

int load_edit_file(std::string& name, EditBuffer*& buffer) {
    buffer = nullptr;
    if (!name.empty() && name[0] == kPickMarker) {
        // The dialog starts in the directory of the last loaded file, or with "*.*" alone before
        // any load; Esc returns kLoadCancelled with no buffer.
        std::string dir = g_last_loaded.empty() ? std::string() : fs::parent_path(g_last_loaded);
        std::string start = dir.empty() ? std::string("*.*") : fs::join(dir, "*.*");
        auto picked = pickFile(0, start, kFileDialogBrowse);
        if (!picked) return kLoadCancelled;
        name = *picked;
    }
    const std::string full = edit_name(name);
    // Recorded before the lookup, so a name found already loaded also becomes the last loaded.
    g_last_loaded = full;
    if (EditBuffer* loaded = edited_files().find(full)) {
        showMessagef("File %s already loaded", full.c_str());
        loaded->reselected = true;
        name = loaded->name;
        buffer = loaded;
        return kLoadDone;
    }
    name = full;
    EditBuffer* b;
    try {
        // The buffer is appended before reading, so even a failed open leaves a buffer under that
        // name.
        b = &edited_files().append(std::make_unique<EditBuffer>());
    } catch (const std::bad_alloc&) {
        return kLoadCancelled;
    }
    b->name = full;
    buffer = b;

    struct stat st {};
    // Warns only when the setting is on and the file exists but is not writable with the effective
    // ids.
    if (!full.empty() && preference(Pref::ReadOnlyMessageInEditor) != 0 && ::stat(full.c_str(), &st) == 0 &&
        ::faccessat(AT_FDCWD, full.c_str(), W_OK, AT_EACCESS) != 0)
        showMessagef(" File '%s' is readonly ! ", full.c_str());

    LoadResult r;
    {
        std::unique_ptr<LoadPreview> preview;
        WorkBox box(" Reading File.........   ");
        r = load_file(*b, full, [&](std::uint64_t done, std::uint64_t total) {
            // Only the first qualifying call makes a preview, and only for files of kPreviewSize
            // or more while reading continues. The box is closed and reopened so it stays drawn
            // above the preview. Returning the opposite of breakIn lets a break-in cancel the
            // load.
            if (!preview && g_preview && total >= kPreviewSize && done < total) {
                box.close();
                preview = g_preview(*b);
                box.reopen();
            }
            return !breakIn();
        });
        // The box is closed before the preview is destroyed, so the preview's restore comes last.
        box.close();
        const bool previewed = preview != nullptr;
        preview.reset();
        // Nothing follows to draw over the preview.
        if (previewed && r.outcome != LoadOutcome::Loaded) {
            screen().invalidate();
            screen().flush_screen();
        }
    }
    // disk_path is set whatever the outcome, so a later save can tell whether it writes back to
    // the file read.
    b->disk_path = save_target(full);
    switch (r.outcome) {
    case LoadOutcome::Loaded:
        return kLoadDone;
    case LoadOutcome::OpenFailed:
        showMessagef("File open error %s \n", full.c_str());
        // A cleared identity makes changed_on_disk report no change for a file that never opened.
        b->disk = {};
        return kLoadOpenError;
    case LoadOutcome::Cancelled:
        return kLoadCancelled;
    case LoadOutcome::ReadFailed:
        showMessagef("File open error %s \n%s", full.c_str(), std::strerror(r.error));
        return kLoadCancelled;
    case LoadOutcome::NoMemory:
        // After an allocation failure the buffer leaves the list, and the caller gets nullptr.
        edited_files().remove(*b);
        buffer = nullptr;
        return kLoadCancelled;
    }
    return kLoadCancelled;
}

int save_edit_file(EditBuffer& buffer, std::string& name) {
    std::string text = name;
    // Esc or an empty name saves nothing.
    if (!ask_file_name(text) || text.empty()) return 1;
    if (text != name) {
        name = text;
        buffer.name = edit_name(text);
    }
    const std::string full = buffer.name.empty() ? edit_name(text) : buffer.name;
    const std::string target = save_target(full);
    // Comparing resolved targets also matches a save through another link to the same file; both
    // questions are asked only then.
    const bool same_file = !buffer.disk_path.empty() && target == buffer.disk_path;
    if (same_file && buffer.partial &&
        askYesNo(0, " File only partly loaded. Overwrite ? ") != 'Y')
        return 1;
    if (same_file && changed_on_disk(buffer, target) &&
        askYesNo(0, " File changed on disk. Overwrite ? ") != 'Y')
        return 1;
    SaveOptions options;
    options.backup = preference(Pref::EditorBackups) != 0;
    SaveResult r;
    {
        WorkBox box(" Writing File.........   ");
        r = save_buffer(buffer, full, options);
    }
    // On any failure the buffer's disk state stays as it was.
    if (report_save(r) != 0) return 1;
    buffer.disk = r.disk;
    buffer.disk_path = r.written_path;
    buffer.partial = false;
    return 0;
}

int make_backup_file(const std::string& path) {
    if (preference(Pref::EditorBackups) == 0) return 0;
    // The link is resolved first, so the backup is made beside the file the link names.
    SaveResult r = make_backup(save_target(path));
    if (r.step == SaveStep::Done) return 0;
    // A file that may not be written gives 15 without a message.
    if (r.step == SaveStep::NotWritable) return 15;
    return report_save(r);
}

int write_marked_lines(EditBuffer& buffer, std::size_t first) {
    std::string text;
    if (!ask_file_name(text) || text.empty()) return 1;
    const std::string full = edit_name(text);
    struct stat st {};
    if (::stat(full.c_str(), &st) == 0) {
        OverwriteQuestion q;
        q.source = buffer.name;
        q.destination = full;
        q.source_exists = ::stat(buffer.name.c_str(), &q.source_stat) == 0;
        q.destination_exists = true;
        q.destination_stat = st;
        Choice c = ask_overwrite(q);
        if (c != Choice::yes && c != Choice::all) return 1;
    }
    std::size_t last = first;
    while (last + 1 < buffer.line_count() && (buffer.flags(last + 1) & kLineMarked)) ++last;
    SaveOptions options;
    options.first = first;
    options.last = last;
    SaveResult r;
    {
        WorkBox box(" Writing File.........   ");
        r = save_buffer(buffer, full, options);
    }
    int code = report_save(r);
    // Maps 15 to 1 and every other failure to -1.
    return code == 0 ? 0 : (code == 15 ? 1 : -1);
}

std::string pick_from_history() {
    std::vector<std::string> names = position_names();
    std::size_t at = 0;
    // The dialog passes next as false to restart the list; 1 means no more names, and 0 means
    // `entry` was filled.
    auto source = [&](FileEntry& entry, bool next) -> int {
        if (!next) at = 0;
        if (at >= names.size()) return 1;
        entry = FileEntry{};
        entry.name = names[at++];
        return 0;
    };
    auto picked = pickFile(0, "*.*", kFileDialogList, source);
    return picked ? *picked : std::string();
}

}  // namespace vx::editor
