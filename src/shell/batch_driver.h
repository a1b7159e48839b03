// The batch driver: one operation applied to every selected entry of a panel, with the
// confirmation question, a progress window at the bottom of the screen, an optional
// output window, and the break-in question after each entry.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "panels/panel.h"

namespace vx {

// What one entry's step asks of the driver afterwards.
enum class BatchStep {
    Done,     // done; the entry stays selected in the list
    Deselect, // done; the entry is deselected
    Removed,  // the entry is gone from the disk: it leaves the list
    Stop,     // the run ends here
};

// The windows the driver keeps open while an operation runs.
struct BatchWindows {
    Window* progress = nullptr;  // three rows across the bottom of the screen
    Window* output = nullptr;    // only for operations that show output
};

struct BatchOperation {
    int number = 0;            // the operation's number (12 attributes, 13 editor, ...)
    std::string verb;          // shown after "%d/%d : ", e.g. "Attributes "
    bool directories = false;  // directories take part (never "..")
    bool confirm_default_yes = true;  // " With confirmation ? " preselects Yes
    bool ask_confirmation = true;     // false: run at once, without that question
    bool output_window = false;
    // Asks what the operation needs before the run; false ends the command (Esc).
    std::function<bool()> prepare;
    // One entry: its full path, the entry, and whether the user wants to confirm each.
    std::function<BatchStep(const std::string& path, EntryNode& entry, bool confirm,
                            const BatchWindows& windows)>
        step;
};

// The result of a run, for the loop's refresh.
struct BatchResult {
    bool ran = false;   // the run started (false: nothing selected, or cancelled first)
    int handled = 0;    // entries whose step ran
    int removed = 0;    // entries that left the list
};

// Runs `op` over the selected entries of `panel` in list order. With nothing selected
// it says " No files selected ! " and does nothing else.
BatchResult run_batch(Panel& panel, const BatchOperation& op);

// The full path of an entry of a panel: an absolute name (as in a find list) is taken
// as it is, any other is joined to the panel's directory.
std::string entry_path(const Panel& panel, const EntryNode& entry);

}  // namespace vx
