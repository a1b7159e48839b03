// The user function keys and their bars.
#include "shell/user_keys.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "config/setup_file.h"
#include "text/width.h"

namespace vx {

namespace {

// Set 1 reads functionKeys1 directly, while sets 2 and 3 share functionKeys23, with set 3 starting
// kUserKeysPerSet further on (set 3, index 2 -> functionKeys23[8]). An index outside 0..5 or any
// other set gives nullptr, which the callers turn into an empty string.
const FunctionKeyDef* key_def(int set, int index) {
    if (index < 0 || index >= kUserKeysPerSet) return nullptr;
    const SetupRecord& r = setup();
    switch (set) {
        case 1: return &r.functionKeys1[static_cast<std::size_t>(index)];
        case 2: return &r.functionKeys23[static_cast<std::size_t>(index)];
        case 3: return &r.functionKeys23[static_cast<std::size_t>(kUserKeysPerSet + index)];
        default: return nullptr;
    }
}

// Where the labels stand under "F5" ... "F10" of the heading.
constexpr std::array<int, kUserKeysPerSet> kLabelColumns{18, 27, 36, 45, 54, 63};
// Every label in the COMMANDER bar is cut and then padded to exactly this many cells, so the key
// names after it keep their places.
constexpr int kCommanderLabelCells = 9;

}  // namespace

// A negative set or one at or above kUserKeySets wraps to 0, so stepping never leaves the range: 1
// -> 2, 3 -> 0, -1 -> 0.
int next_user_key_set(int set) { return set >= kUserKeySets || set < 0 ? 0 : set + 1; }

// A missing key definition gives an empty label rather than an error.
std::string user_key_label(int set, int index) {
    const FunctionKeyDef* d = key_def(set, index);
    return d ? std::string(fieldText(d->comment)) : std::string();
}

std::string user_key_command(int set, int index) {
    const FunctionKeyDef* d = key_def(set, index);
    return d ? std::string(fieldText(d->command)) : std::string();
}

std::string user_key_bar_heading(int set) {
    char text[96];
    std::snprintf(text, sizeof text,
                  "Function key  %d:  F5       F6       F7       F8       F9       F10    Insert",
                  set);
    return text;
}

// Each label is cut so it never runs into the next one.
std::string user_key_bar_labels(int set, int columns) {
    std::string row;
    int used = 0;
    for (int i = 0; i < kUserKeysPerSet; ++i) {
        // kLabelColumns counts from 1, so x is the 0-based position; the first label column past
        // the width ends the row, dropping it and every later label.
        const int x = kLabelColumns[static_cast<std::size_t>(i)] - 1;
        if (x >= columns) break;
        // Blanks fill only the gap from the end of the previous label up to x, and max keeps
        // `used` from moving back. Example: the first label starts at x = 17 after 17 blanks;
        // "Edit" brings used to 21, so the next label at x = 26 gets 5 blanks.
        row.append(static_cast<std::size_t>(std::max(x - used, 0)), ' ');
        used = std::max(used, x);
        // Eight cells is one less than the nine-column spacing of kLabelColumns, so a blank always
        // separates two labels.
        const std::string label = text::cut_to_columns(user_key_label(set, i), 8);
        row += label;
        used += text::display_width(label);
    }
    return row;
}

// A null window is ignored; the label row is written only when the window has a second row.
void draw_user_key_bar(Window* w, int set) {
    if (!w) return;
    selectWindow(w);
    writeField(user_key_bar_heading(set), 1, 1, w->width, FieldPad);
    if (w->height > 1) writeField(user_key_bar_labels(set, w->width), 1, 2, w->width, FieldPad);
}

std::string commander_key_bar_with(const std::array<std::string, kUserKeysPerSet>& labels) {
    static constexpr std::array<const char*, kUserKeysPerSet> kKeys{"^5", "^6", "^7",
                                                                    "^8", "^9", "^1^0"};
    // Keeps the F1 to F4 part of the plain bar, everything before "^5", and rebuilds the rest from
    // the key names and labels.
    std::string bar(kCommanderKeyBar.substr(0, kCommanderKeyBar.find("^5")));
    for (std::size_t i = 0; i < labels.size(); ++i) {
        bar += kKeys[i];
        // Example: "Zip" is padded to nine cells with six blanks, and a twelve-cell label is cut
        // to nine, so each field stays the same width.
        bar += text::pad_to_columns(text::cut_to_columns(labels[i], kCommanderLabelCells),
                                    kCommanderLabelCells);
    }
    return bar;
}

std::string commander_key_bar(int set) {
    // Any set other than 0, even one outside 1..3, builds the labelled bar; its labels are then
    // empty, giving nine blank cells per key.
    if (set == 0) return std::string(kCommanderKeyBar);
    std::array<std::string, kUserKeysPerSet> labels;
    for (int i = 0; i < kUserKeysPerSet; ++i) labels[static_cast<std::size_t>(i)] = user_key_label(set, i);
    return commander_key_bar_with(labels);
}

}  // namespace vx
