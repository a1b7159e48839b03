// The batch driver. Entries are taken in list order; an entry removed by its step leaves
// the list at once, so the walk goes on from the node that took its place.
#include "shell/batch_driver.h"

#include <algorithm>

#include "platform/file_services.h"
#include "platform/key_reader.h"
#include "platform/screen.h"
#include "platform/signals.h"
#include "text/width.h"
#include "ui/colors.h"
#include "ui/message_box.h"
#include "ui/window.h"

namespace vx {

std::string entry_path(const Panel& panel, const EntryNode& entry) {
    const std::string& name = entry.name();
    if (!name.empty() && name.front() == '/') return name;
    return fs::join(panel.path, name);
}

namespace {

bool takes_part(const BatchOperation& op, const EntryNode& node) {
    if (!node.selected() || node.is_placeholder() || node.is_parent()) return false;
    return op.directories || !node.is_directory();
}

// The run's progress: "%d/%d : " with the running number and the total, then the
// operation and the name, on the first row of the progress window.
void show_progress(Window* w, int number, int total, const BatchOperation& op,
                   const std::string& path) {
    if (!w) return;
    selectWindow(w);
    clearWindow();
    char head[48];
    std::snprintf(head, sizeof head, "%d/%d : ", number, total);
    const std::string line = head + op.verb + path;
    writeField(shortenLeft(line, w->width - 1), 1, 1, w->width - 1, FieldPad);
    screen().flush_screen();
}

// After each entry: Esc waiting in the input, or an interrupt from outside, asks
// " Cancel operation ? "; the interrupt mark is cleared either way.
bool cancel_requested() {
    bool asked = false, cancel = false;
    if (signals::take_interrupted()) {
        asked = true;
        cancel = askCancel();
    }
    if (!asked) cancel = breakIn();
    return cancel;
}

}  // namespace

BatchResult run_batch(Panel& panel, const BatchOperation& op) {
    BatchResult result;
    int total = 0;
    for (const EntryNode& node : panel.entries)
        if (takes_part(op, node)) ++total;
    if (panel.selected_count == 0 || total == 0) {
        showMessage(" No files selected ! ");
        return result;
    }
    if (op.prepare && !op.prepare()) return result;
    bool confirm = false;
    if (op.ask_confirmation) {
        const char answer = askYesNo(op.confirm_default_yes ? 1 : 0, " With confirmation ? ");
        if (answer == 0) return result;
        confirm = answer == 'Y';
    }
    result.ran = true;

    Screen& s = screen();
    const int cols = s.columns(), rows = s.rows();
    WindowSlot progress, output;
    if (op.output_window)
        openWindow(output, 1, 3, cols, std::max(rows - 5, 3), colour(ColorRole::Main),
                   colour(ColorRole::MainFrame), FrameSingle | ClearOnOpen);
    openWindow(progress, 1, rows - 2, cols, 3, colour(ColorRole::Info), colour(ColorRole::Info),
               ClearOnOpen);
    const BatchWindows windows{progress.get(), output.get()};

    int number = 0;
    for (std::size_t i = 0; i < panel.entries.size();) {
        EntryNode& node = panel.entries[i];
        if (!takes_part(op, node)) {
            ++i;
            continue;
        }
        ++number;
        const std::string path = entry_path(panel, node);
        show_progress(windows.progress, number, total, op, path);
        const BatchStep step = op.step ? op.step(path, node, confirm, windows) : BatchStep::Stop;
        if (step != BatchStep::Stop) ++result.handled;
        if (step == BatchStep::Removed) {
            ++result.removed;
            const std::size_t before = panel.entries.size();
            i = remove_entry(panel, i);
            // The only node turns into ".." instead of leaving: step past it.
            if (panel.entries.size() == before) ++i;
        } else {
            if (step == BatchStep::Deselect) {
                node.marks &= ~kMarkSelected;
                recount(panel);
            }
            ++i;
        }
        if (step == BatchStep::Stop || cancel_requested()) break;
    }

    destroyWindow(progress);
    if (output) {
        Window* w = output.get();
        selectWindow(w);
        writeField("Press any key !", 1, w->height, w->width, FieldPad);
        screen().flush_screen();
        readAnswerKey();
        destroyWindow(output);
    }
    return result;
}

}  // namespace vx
