// The screen side of copying and moving: questions, the progress window, the destination
// question and the copy and move commands of the panels.
#include "fileops/copy_dialogs.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <vector>

#include "fileops/path_dialogs.h"
#include "panels/drives_ui.h"
#include "panels/panel.h"
#include "panels/panel_view.h"
#include "platform/drives.h"
#include "platform/file_services.h"
#include "platform/key_code.h"
#include "platform/screen.h"
#include "platform/signals.h"
#include "text/format.h"
#include "ui/colors.h"
#include "ui/input_dialogs.h"
#include "ui/message_box.h"
#include "ui/window.h"

namespace vx {

namespace {

using Clock = std::chrono::steady_clock;
// At most 20 redraws a second; draw_progress skips any report that comes within this interval of
// the last drawn one, unless the report is urgent.
constexpr auto kDrawInterval = std::chrono::milliseconds(50);
// One block of the bar; each whole block of the file size adds two cells. For example, 200,000
// bytes make 3 blocks, so 8 cells and a bar of 16 glyphs.
constexpr std::uint64_t kBarBlock = 61440;
constexpr int kNameInputWidth = 40;
constexpr int kNameInputMax = 81;
constexpr char32_t kBarEmpty = U'\u2591';
constexpr char32_t kBarFull = U'\u2592';

// State shared by the progress drawing and the destination questions, held in a single instance
// from state(). last_draw drives the throttle, and last_destination is offered when there is no
// other panel to take it from.
struct CopyDialogState {
    WindowSlot progress;
    Clock::time_point last_draw{};
    std::string last_destination;
};

// A function-local static, so the state lives until exit; reset_copy_dialogs_for_tests puts it
// back to its starting values.
CopyDialogState& state() {
    static CopyDialogState s;
    return s;
}

using fs::join;

// Day, month, year, hour and minute of a modification time, as the questions show them.
struct Shown {
    long long size = 0;
    int day = 0, month = 0, year = 0, hour = 0, minute = 0;
};

// Unpacks the packed date and time. Day is bits 0–4, month bits 5–8, and year bits 9 and up
// counted from 1980. Hour is bits 11 and up, minute bits 5–10. Seconds are dropped, and the year
// keeps all four digits despite %02d.
Shown shown(const struct stat& st) {
    Shown s;
    s.size = static_cast<long long>(st.st_size);
    const fs::DosDateTime dos = fs::to_dos_date_time(st.st_mtim.tv_sec);
    s.day = dos.date & 0x1F;
    s.month = (dos.date >> 5) & 0x0F;
    s.year = (dos.date >> 9) + 1980;
    s.hour = dos.time >> 11;
    s.minute = (dos.time >> 5) & 0x3F;
    return s;
}

// Maps the letter returned by askChoice. The ^-marked letters of kOverwriteButtons are S, A, C, Y,
// N and E; J also means yes. C and any unknown letter fall to cancel.
Choice choice_of(char letter) {
    switch (letter) {
        case 'S':
            return Choice::skip;
        case 'A':
            return Choice::all;
        case 'Y':
        case 'J':
            return Choice::yes;
        case 'N':
            return Choice::no;
        case 'E':
            return Choice::only_new;
        default:
            return Choice::cancel;
    }
}

// The continue form is the move's wording (kCopyContinueForm); it names one file only, never a
// source and destination pair.
std::string continue_text(const std::string& name, const Shown& s) {
    return sformat(" FILE EXISTS : %-30s %lld %02d.%02d.%02d %02d:%02d\n Continue execution ?",
                   name.c_str(), s.size, s.day, s.month, s.year, s.hour, s.minute);
}

std::string copy_text(const std::string& name, const Shown& s) {
    return sformat(" Copy File : %-30s %lld %02d.%02d.%02d %02d:%02d ?", name.c_str(), s.size,
                   s.day, s.month, s.year, s.hour, s.minute);
}

// Draws a report into the progress window, at most 20 times a second unless `at_once`.
void draw_progress(const CopyProgress& p, bool at_once);
// The open progress window names the file an overwrite question is about, not the one
// drawn last (which may be any file of the walk).
void show_asked_file(const OverwriteQuestion& q);

// Only a two-list layout has a second panel to copy into. next_panel is preferred and prev_panel
// is used when it is null. A null result makes default_destination fall back to the last
// destination.
Panel* other_panel(const Panel& panel) {
    if (panel.layout != kLayoutTwoLists) return nullptr;
    return panel.next_panel ? panel.next_panel : panel.prev_panel;
}

// The status window of the group commands: three rows across the bottom of the screen.
struct StatusWindow {
    WindowSlot slot;
    StatusWindow() {
        const std::uint8_t c = colour(ColorRole::Info);
        openWindow(slot, 1, screen().rows() - 2, screen().columns(), 3, c, c, ClearOnOpen);
    }
    ~StatusWindow() {
        if (slot) destroyWindow(slot);
    }
    // Reselects the window that was current before, so a progress window drawn between two status
    // lines keeps its own selection. It does nothing when the window could not be opened.
    void show(const std::string& text) {
        if (!slot) return;
        Window* before = currentWindow();
        selectWindow(slot.get());
        clearWindow();
        writeField(text, 1, 2, slot->width - 1, FieldPad);
        if (before && before != slot.get()) selectWindow(before);
    }
};

// Done, skipped, not copied, and source, destination or read errors let the group go on to the
// next entry. Every other code stops it: both cancel codes, write errors, same file, bad path and
// disk full.
bool stops_group(const OpResult& r) {
    switch (copy_result_code(r)) {
        case kCopyDone:
        case kCopySkipped:
        case kCopyNotCopied:
        case kCopySourceError:
        case kCopyDestinationError:
        case kCopyReadError:
            return false;
        default:
            return true;
    }
}

// Keeps the cursor on the same entry when an entry above it goes: cursor 5 with index 2 removed
// gives 4. It then clamps to the last entry, or 0 for an empty list.
void remove_from_panel(Panel& panel, std::size_t index) {
    remove_entry(panel, index);
    if (panel.cursor_index > static_cast<int>(index)) --panel.cursor_index;
    const int last = static_cast<int>(panel.entries.size()) - 1;
    panel.cursor_index = std::clamp(panel.cursor_index, 0, std::max(last, 0));
}

// Flow: destination, an optional mask, the confirmation level, then each selected entry in panel
// order. Returns false only when the user left before anything ran.
bool run_group(Panel& panel, bool move) {
    if (panel.selected_count <= 0) {
        showMessage(" No files selected ! ");
        return false;
    }
    std::string destination = default_destination(panel);
    if (ask_destination(destination, panel) != 1) return false;
    state().last_destination = destination;

    // The mask is asked for only when copying with a directory selected; a move always takes whole
    // entries.
    std::string mask(kAllFilesMask);
    const bool has_directory =
        std::any_of(panel.entries.begin(), panel.entries.end(),
                    [](const EntryNode& n) { return n.selected() && n.is_directory(); });
    if (!move && has_directory) {
        if (inputBox(mask, "Mask :", panel.x + 5, screen().rows() / 2, kNameInputWidth,
                     kNameInputMax) != keys::Enter) {
            return false;
        }
    }
    // askYesNo gives 0 on escape. 'Y' selects level 2, which asks about every file, even one whose
    // target is missing. Level 1 asks only when the overwrite preference is on.
    const char confirm = askYesNo(0, " With confirmation ? ");
    if (confirm == 0) return false;
    const int level = confirm == 'Y' ? 2 : 1;

    StatusWindow status;
    const CopyOptions options = copy_options_from_preferences();
    CopySession session(screen_copy_hooks(), options);
    // Resets the remembered answer and the only-new choice left by any earlier command on this
    // session.
    session.clear_answers();
    const int total = panel.selected_count;
    int handled = 0;
    bool stop = false;
    // `handled` reaches `total` after the last selected entry, which ends the walk early. `i` is
    // not advanced after a removal, because the next entry has slid into index i.
    for (std::size_t i = 0; i < panel.entries.size() && handled < total && !stop;) {
        const EntryNode& node = panel.entries[i];
        // A selected ".." is passed over and not counted in handled.
        if (!node.selected() || node.is_parent()) {
            ++i;
            continue;
        }
        ++handled;
        const std::string name = node.name();
        const bool directory = node.is_directory();
        const std::string source = join(panel.path, name);
        const std::string target = join(destination, name);
        status.show(sformat("%d/%d : ", handled, total) + (move ? "Move " : "Copy ") + source +
                    " -> " + target);
        // Directories take no question here; their files are asked about inside copy_tree or the
        // move.
        Answer answer = session.remembered_answer();
        if (!directory) {
            // After All nothing more is asked; Skip, No and Only-new's verdict were about
            // this file and leave nothing behind for the next one.
            if (answer != Answer::all) {
                if (level == 2) {
                    answer = session.ask_overwrite(source, target, 2, false);
                } else if (options.confirm_overwrite) {
                    answer = session.ask_overwrite(source, target, 1, false);
                } else {
                    answer = Answer::proceed;
                }
            }
            if (answer == Answer::cancel) break;
            // Resetting to proceed makes the next file ask again, instead of inheriting this skip.
            if (answer == Answer::skip || answer == Answer::no) {
                session.set_remembered_answer(Answer::proceed);
                ++i;
                continue;
            }
            session.set_remembered_answer(answer);
        }
        OpResult result;
        bool removed = false;
        if (move) {
            // A yes or all already given is passed on as confirmed, so move_file does not ask a
            // second time.
            const bool confirmed = answer == Answer::yes || answer == Answer::all;
            result = session.move_entry(source, destination, confirmed);
            if (result.ok()) {
                // Only a successful move removes the entry; `removed` then keeps `i` on the slot
                // that now holds the next entry.
                remove_from_panel(panel, i);
                removed = true;
            }
        } else if (directory) {
            // copy_tree copies the directory under its own name into the destination, filtered by
            // the mask.
            result = session.copy_tree(source, mask, destination, false);
        } else {
            // kCopyRemember makes copy_file start from, and update, the session's remembered
            // answer.
            result = session.copy_file(source, target, kCopyRemember | kCopyKeepWindow);
        }
        // Yes covers one file; only all carries on to the following ones without a question.
        if (session.remembered_answer() == Answer::yes)
            session.set_remembered_answer(Answer::proceed);
        // stop is checked at the loop head, so the entry just handled still advances `i` first.
        if (stops_group(result) || session.cancelled() || signals::terminate_requested() ||
            breakIn())
            stop = true;
        if (!removed) ++i;
    }
    // The progress window is shared, so it is closed once for the whole group and not after each
    // entry.
    close_progress_window();
    // True even after a stop or cancel, since earlier entries may already have been copied or
    // moved.
    return true;
}

}  // namespace

// Picks the text by what exists. With a missing destination the text is about the source. With
// both present it compares the two, unless the continue form is asked for. With only the
// destination present the text is about the destination.
Choice ask_overwrite(const OverwriteQuestion& q) {
    const std::string source = q.source;
    std::string text;
    if (!q.destination_exists) {
        const Shown s = shown(q.source_stat);
        text = q.continue_form ? continue_text(source, s) : copy_text(source, s);
    } else if (q.source_exists) {
        if (q.continue_form) {
            text = continue_text(source, shown(q.source_stat));
        } else {
            const Shown s = shown(q.source_stat);
            const Shown d = shown(q.destination_stat);
            text = sformat(
                " FILE EXISTS !, Copy file ? \n\n Source : %-35s %lld "
                "%02d.%02d.%02d %02d:%02d\n Dest.  : %-35s %lld %02d.%02d.%02d "
                "%02d:%02d",
                source.c_str(), s.size, s.day, s.month, s.year, s.hour, s.minute,
                shortenLeft(q.destination, 35).c_str(), d.size, d.day, d.month, d.year, d.hour,
                d.minute);
        }
    } else {
        const Shown d = shown(q.destination_stat);
        text = q.continue_form ? continue_text(q.destination, d) : copy_text(q.destination, d);
    }
    // The letter pressed is mapped by choice_of; anything unexpected becomes cancel.
    return choice_of(askChoice(kOverwriteButtons, text));
}

Choice ask_read_only(const std::string& destination) {
    return choice_of(
        askChoicef(kOverwriteButtons, " File '%s' is readonly ! ", destination.c_str()));
}

namespace {

// " Disk X: full !" names the drive by its letter, else its mount point.
std::string disk_full_text(const std::string& dir) {
    // Without a known drive the directory itself is named. A drive without a letter is named by
    // its mount point.
    std::string drive = dir;
    if (const Drive* d = drive_table().drive_of(dir)) {
        drive = d->letter ? std::string(1, d->letter) : d->mount_point();
    }
    return " Disk " + drive + ": full !";
}

std::string partial_text(const std::string& path) {
    return sformat(" A partial file may remain: %s ", path.c_str());
}

}  // namespace

// A move failure is reported with a single "MOVE ERROR" text, whatever its step. The text carries
// the numeric result code and the strerror of the error the engine filled in.
std::string copy_message(const CopyReport& r) {
    const OpResult& res = r.result;
    if (r.move) {
        return sformat("MOVE ERROR %s -> %s\n R:%d,E:%s", r.source.c_str(), r.target.c_str(),
                       copy_result_code(res), std::strerror(res.error));
    }
    // A cancel is silent (empty text) unless a partial target may remain.
    if (res.is(OpStatus::cancelled)) return r.partial ? partial_text(r.target) : std::string();
    switch (res.step) {
        case OpStep::same_file:
            return sformat("Source and Destination are identical !\n%s", res.path.c_str());
        case OpStep::cycle:
            return sformat("Cyclical copy not possibel ! \n%s -> %s", r.source.c_str(),
                           r.target.c_str());
        case OpStep::free_space:
            return disk_full_text(res.path);
        case OpStep::read:
        case OpStep::write:
        // A rename failure shares the write-error text.
        case OpStep::rename: {
            std::string message = res.step == OpStep::read ? "Read error" : " Write error ! ";
            if (r.partial) message += "\n" + partial_text(r.target);
            return message;
        }
        case OpStep::remove:
            return sformat("Error : File %s not deleted !", res.path.c_str());
        case OpStep::make_directory:
            return sformat("\nCritical error creating directory %s", res.path.c_str());
        // Open, list and check steps, and any other step not named above, read as a file open
        // error.
        default:
            return sformat("File open error %s \n", res.path.c_str());
    }
}

// show_asked_file runs before the question, so the progress window names the file in question.
CopyHooks screen_copy_hooks() {
    CopyHooks h;
    h.ask_overwrite = [](const OverwriteQuestion& q) {
        show_asked_file(q);
        return ask_overwrite(q);
    };
    h.ask_read_only = [](const std::string& d) { return ask_read_only(d); };
    // 'Y' to "Cancel operation ?" tells the walk to stop after a recoverable error.
    h.stop_after_error = [](const OpResult&) { return askYesNo(0, " Cancel operation ? ") == 'Y'; };
    h.progress = [](const CopyProgress& p) { show_copy_progress(p); };
    // A shutdown cancels without the break-in question.
    h.cancel_requested = [] { return signals::terminate_requested() || breakIn(); };
    h.report = [](const CopyReport& r) { showMessage(copy_message(r)); };
    return h;
}

// Returns 0 without redrawing when the window is already visible, otherwise openWindow's result.
// With 80 columns and 25 rows the window is 70 wide at x 6 and y 13.
int open_progress_window() {
    CopyDialogState& s = state();
    if (s.progress && s.progress->visible) return 0;
    const int width = screen().columns() - 10;
    const int x = (screen().columns() - width) / 2 + 1;
    const int y = screen().rows() / 2 + 1;
    const std::uint8_t c = colour(ColorRole::Info);
    return openWindow(s.progress, x, y, width, 6, c, c, FrameDouble | Shadow | ClearOnOpen);
}

void close_progress_window() {
    CopyDialogState& s = state();
    if (s.progress) destroyWindow(s.progress);
}

void show_copy_progress(const CopyProgress& p) {
    draw_progress(p, false);
}

namespace {

// Does nothing unless a copy already has the window up. With done left at 0 the bar shows empty,
// and size is filled only when the source could be looked at.
void show_asked_file(const OverwriteQuestion& q) {
    if (!state().progress || !state().progress->visible) return;
    CopyProgress p;
    p.source = q.source;
    p.destination = q.destination;
    if (q.source_exists) p.size = static_cast<std::uint64_t>(q.source_stat.st_size);
    draw_progress(p, true);
}

void draw_progress(const CopyProgress& p, bool at_once) {
    CopyDialogState& s = state();
    const auto now = Clock::now();
    // Skipping reports and retries are never throttled. The engine reports retry + 1, so even the
    // first empty read arrives as 2.
    const bool urgent = at_once || p.skipping || p.retry > 1;
    if (!urgent && now - s.last_draw < kDrawInterval) return;
    // The time is recorded before the window opens; a failed open still counts as a draw.
    s.last_draw = now;
    Window* before = currentWindow();
    if (open_progress_window() != 0) return;
    Window* w = s.progress.get();
    selectWindow(w);
    const int inner = w->width - 2;
    if (p.skipping) {
        writeField("Skipping : " + p.source, 2, 1, inner - 2, FieldPad);
        writeField("", 1, 2, inner - 1, FieldPad);
        writeField("", 1, 3, inner - 1, FieldPad);
    } else {
        writeField(sformat("Source: %-30s  %15s Bytes", shortenLeft(p.source, 30).c_str(),
                           format_count(p.size, 15).c_str()),
                   2, 1, inner - 2, FieldPad);
        writeField(sformat(" Dest  : %-60s", shortenLeft(p.destination, 55).c_str()), 1, 2,
                   inner - 1, FieldPad);
        // Written over the source line at column 50, 10 wide.
        if (p.retry > 1) writeField(sformat("Retry %d", p.retry), 50, 1, 10, 0);
        // Two cells per 61,440-byte block, or a percentage when that does not fit.
        const std::uint64_t blocks = p.size / kBarBlock;
        const std::uint64_t cells = 2 * blocks + 2;
        std::u32string bar;
        // The block bar is used only when twice its glyph count, less 2, fits the inner width. At
        // inner 60, a 16-glyph bar needs 30 and fits.
        if (2 * (2 * cells) - 2 <= static_cast<std::uint64_t>(inner)) {
            // done is rounded up to whole blocks and capped at cells. 100,000 done bytes give 2
            // blocks, 4 full cells and 8 filled glyphs.
            const std::uint64_t done_blocks = (p.done + kBarBlock - 1) / kBarBlock;
            const std::uint64_t full = std::min(cells, 2 * done_blocks);
            bar.assign(2 * cells, kBarEmpty);
            std::fill(bar.begin(), bar.begin() + static_cast<std::ptrdiff_t>(2 * full), kBarFull);
        } else {
            // A zero size counts as complete. With size 1,000,000, done 250,000 and inner 70, the
            // result is 25% of 68 cells, so 17 are filled.
            const std::uint64_t percent = p.size == 0 ? 100 : p.done * 100 / p.size;
            const auto filled = static_cast<std::size_t>((inner - 2) * percent / 100);
            bar.assign(static_cast<std::size_t>(inner - 2), kBarEmpty);
            std::fill(bar.begin(), bar.begin() + static_cast<std::ptrdiff_t>(filled), kBarFull);
        }
        std::string utf8;
        for (const char32_t c : bar) {
            // The two bar glyphs are three UTF-8 bytes each.
            utf8 += static_cast<char>(0xE0 | (c >> 12));
            utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        }
        writeField(utf8, 2, 3, static_cast<int>(bar.size()) - 1, 0);
    }
    // The window current before the draw is selected again, so drawing from inside a dialog leaves
    // its selection alone.
    if (before && before != w) selectWindow(before);
}

}  // namespace

std::string default_destination(const Panel& panel) {
    if (const Panel* other = other_panel(panel)) {
        // The other panel's source decides which path it offers as a copy target.
        return other->source->copy_target(*other);
    }
    return state().last_destination;
}

namespace {
// Empty until set_destination_picker installs one; ask_destination checks for this.
DestinationPicker& destination_picker() {
    static DestinationPicker picker;
    return picker;
}
}  // namespace

void set_destination_picker(DestinationPicker picker) { destination_picker() = std::move(picker); }

// Any ending but Enter on a usable name and Esc lets the user pick the destination from
// the directory tree instead; without a picker the question comes again.
int ask_destination(std::string& buffer, const Panel& panel) {
    // A failed answer goes to the picker. Without a picker the question repeats with the buffer as
    // ask_path left it.
    while (true) {
        switch (ask_path(buffer, "Destination :")) {
            case PathAnswer::taken:
                return 1;
            case PathAnswer::escaped:
                return 0;
            case PathAnswer::failed:
                break;
        }
        if (!destination_picker()) continue;
        const std::optional<std::string> picked = destination_picker()(panel);
        // Leaving the picker without a choice is treated like Esc.
        if (!picked) return 0;
        buffer = *picked;
        return 1;
    }
}

bool group_copy(Panel& panel) {
    return run_group(panel, false);
}

bool group_move(Panel& panel) {
    return run_group(panel, true);
}

bool copy_entry(Panel& panel) {
    const EntryNode* node = panel.cursor_node();
    // ".." is never copied from here: that would be the whole current directory.
    if (!node || node->is_placeholder() || node->is_parent()) return false;
    const std::string name = node->name();
    const bool directory = node->is_directory();
    std::string destination = default_destination(panel);
    if (ask_destination(destination, panel) != 1) return false;
    // Remembered as soon as it is taken, even if the name or mask question is then abandoned.
    state().last_destination = destination;
    const CopyOptions options = copy_options_from_preferences();
    CopySession session(screen_copy_hooks(), options);
    session.clear_answers();
    const std::string source = join(panel.path, name);
    if (!directory) {
        // Preset with the current name; an empty name abandons the copy like Esc.
        std::string new_name = name;
        if (inputBox(new_name, "New name :", panel.x + 5, screen().rows() / 2, kNameInputWidth,
                     kNameInputMax) != keys::Enter ||
            new_name.empty()) {
            return false;
        }
        // Mode 0 neither reads nor stores the remembered answer. The result is dropped here,
        // because failures reach the user through the report hook.
        session.copy_file(source, join(destination, new_name), 0);
    } else {
        std::string mask(kAllFilesMask);
        if (inputBox(mask, "Mask :", panel.x + 5, screen().rows() / 2, kNameInputWidth,
                     kNameInputMax) != keys::Enter) {
            return false;
        }
        // Any answer other than Y or N, such as escape, abandons the copy.
        const char with_tree = askYesNo(1, " Copy with subdirectories ? ");
        if (with_tree == 'Y') {
            session.copy_tree(source, mask, destination, false);
        } else if (with_tree == 'N') {
            // kCopyIntoDirectory puts each file under its own name in the destination. copy_mask
            // passes over directories, so only this directory's files go.
            session.copy_mask(source, mask, destination, kCopyIntoDirectory);
        } else {
            return false;
        }
    }
    close_progress_window();
    // panel.drive_info is refreshed for the panel's path once the copy is over.
    query_drive(panel.drive_info, panel.path);
    return true;
}

bool move_entry_command(Panel& panel) {
    const EntryNode* node = panel.cursor_node();
    if (!node || node->is_placeholder() || node->is_parent()) return false;
    const std::string source = join(panel.path, node->name());
    std::string destination = default_destination(panel);
    if (ask_destination(destination, panel) != 1) return false;
    state().last_destination = destination;
    CopySession session(screen_copy_hooks(), copy_options_from_preferences());
    session.clear_answers();
    // Not confirmed, so an existing target brings up the continue-form question.
    const OpResult result = session.move_entry(source, destination, false);
    close_progress_window();
    // A success alone is not enough. When source and target are the same inode, move_entry reports
    // it yet returns success with the source still there.
    if (result.ok() && !fs::exists(source)) {
        remove_from_panel(panel, static_cast<std::size_t>(panel.cursor_index));
    }
    return true;
}

void reset_copy_dialogs_for_tests() {
    CopyDialogState& s = state();
    // last_draw is cleared too, so the first draw after a reset is never throttled.
    if (s.progress) forgetWindow(s.progress);
    s.last_destination.clear();
    s.last_draw = {};
}

}  // namespace vx
