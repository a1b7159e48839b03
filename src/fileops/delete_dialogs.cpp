// The screen forms of the recursive delete: the information box while it runs, the
// failure messages and the summary.
#include "fileops/delete_dialogs.h"

#include <chrono>
#include <string>
#include <utility>

#include "config/setup_file.h"
#include "platform/signals.h"
#include "text/format.h"
#include "ui/message_box.h"
#include "ui/window.h"

namespace vx {

namespace {

using Clock = std::chrono::steady_clock;
// At most 20 redraws a second, however fast the files go.
constexpr auto kRedrawInterval = std::chrono::milliseconds(50);

// The information box of a running delete: directories on row 1, files on row 2.
class DeleteBox {
public:
    // Two blank rows of 32 spaces size the box; if it cannot open, the slot is reset and every
    // later show draws nothing.
    DeleteBox() {
        const std::string blank(32, ' ');
        if (openInfoBox(slot_, blank + "\n" + blank) != 0) slot_.reset();
    }
    ~DeleteBox() { closeInfoBox(slot_); }
    DeleteBox(const DeleteBox&) = delete;
    DeleteBox& operator=(const DeleteBox&) = delete;

    // Redraws at most once per kRedrawInterval unless `now` is set, and selects the caller's
    // window again afterwards so the box never stays the current window.
    void show(const DeleteCounts& c, bool now) {
        if (!slot_) return;
        const Clock::time_point t = Clock::now();
        if (!now && t - last_ < kRedrawInterval) return;
        last_ = t;
        Window* const before = currentWindow();
        selectWindow(slot_.get());
        const int last = slot_->width - 3;
        writeField(
            sformat(" %llu Directories deleted ! ", static_cast<unsigned long long>(c.directories)),
            1, 1, last, FieldPad);
        writeField(sformat(" %llu Files deleted ", static_cast<unsigned long long>(c.files)), 1, 2,
                   last, FieldPad);
        selectWindow(before);
    }

private:
    WindowSlot slot_;
    Clock::time_point last_{};
};

// While the program shuts down no message waits for a key.
void report_failure(DeleteFailure kind, const std::string& path) {
    if (signals::terminate_requested()) return;
    showMessage(delete_failure_text(kind, path));
}

// The cancel hook stops on shutdown or when breakIn says so; progress is wired only when a box
// exists, and the failure hook ignores the errno and shows one message per path.
DeleteHooks screen_hooks(DeleteBox* box) {
    DeleteHooks hooks;
    hooks.delete_read_only = preference(Pref::DeleteReadOnly) != 0;
    hooks.cancel = [] { return signals::terminate_requested() || breakIn(); };
    if (box) hooks.progress = [box](const DeleteCounts& c) { box->show(c, false); };
    hooks.failed = [](DeleteFailure kind, const std::string& path, int) {
        report_failure(kind, path);
    };
    return hooks;
}

void show_summary(const DeleteCounts& c) {
    if (signals::terminate_requested()) return;
    showMessagef("%llu Files and %llu Directories deleted !",
                 static_cast<unsigned long long>(c.files),
                 static_cast<unsigned long long>(c.directories));
}

}  // namespace

// The inner scope destroys the session and closes the box before the summary, so the summary
// message never appears under a still-open box.
TreeDeleteOutcome run_delete_tree(const std::string& dir, bool report) {
    TreeDeleteOutcome out;
    {
        DeleteBox box;
        TreeDelete session(screen_hooks(&box));
        // Draws the zero counters at once, bypassing the throttle, so the box is filled before the
        // first deletion.
        box.show(session.counts(), true);
        out.result = session.remove_tree(dir);
        // Gone is exactly the engine result being ok; a cancelled walk therefore counts as not
        // gone.
        out.gone = out.result.ok();
        out.counts = session.counts();
    }
    if (report) show_summary(out.counts);
    return out;
}

bool delete_tree(const std::string& dir, bool report) {
    return run_delete_tree(dir, report).gone;
}

// Unlike run_delete_tree, the engine's result is dropped and the summary is always shown; only the
// counts reach the caller.
DeleteCounts delete_subtrees(const std::string& dir) {
    DeleteCounts counts;
    {
        DeleteBox box;
        TreeDelete session(screen_hooks(&box));
        box.show(session.counts(), true);
        session.remove_subtrees(dir);
        counts = session.counts();
    }
    show_summary(counts);
    return counts;
}

// No cancel or progress hooks here, so a single file cannot be interrupted; any failure is
// reported as a file failure under `shown`, not under `path`.
bool delete_file_reported(const std::string& path, const std::string& shown) {
    DeleteHooks hooks;
    hooks.delete_read_only = preference(Pref::DeleteReadOnly) != 0;
    hooks.failed = [&shown](DeleteFailure, const std::string&, int) {
        report_failure(DeleteFailure::File, shown);
    };
    return TreeDelete(std::move(hooks)).remove_file(path).ok();
}

// DeleteFailure::File picks the file text; every other kind gets the directory text.
std::string delete_failure_text(DeleteFailure kind, const std::string& path) {
    return sformat(kind == DeleteFailure::File ? "Error : File %s not deleted !"
                                               : "Error : Dir  %s not deleted !",
                   path.c_str());
}

}  // namespace vx
