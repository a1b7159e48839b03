// Selecting entries of a panel: the list operations behind the group commands (select,
// deselect and invert by mask, clearing marks, toggling one entry) and the commands
// themselves with their "Select :" form and "Deselect :" input.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "panels/mask.h"
#include "panels/panel.h"

namespace vx {

// The path of a find-list entry's directory, supplied by the layer that owns the tree.
// In a recursive find list a mask sees "directory/name"; without this function, or for
// an entry without a directory, it sees the name alone.
using DirectoryPathFn = std::function<std::string(const TreeNode&)>;

// What a mask is matched against for this entry of this panel.
std::string match_subject(const Panel& panel, const EntryNode& node,
                          const DirectoryPathFn& directory_path = {});

// Selects every file (never a directory, "..", or placeholder) that passes the mask;
// the counters are recounted afterwards.
void select_matching(Panel& panel, const Mask& mask, const DirectoryPathFn& directory_path = {});
// Deselects every selected entry, directories included, that passes the mask, taking
// each one out of the counters as it goes (no recount).
void deselect_matching(Panel& panel, const Mask& mask, const DirectoryPathFn& directory_path = {});
// Flips the selection of every file; then recounts.
void invert_files(Panel& panel);
// Clears every mark of every node (compare results too), then recounts. A placeholder
// stays a placeholder, so an empty listing never turns into a nameless entry.
void clear_marks(Panel& panel);
// The first position from `from` on whose name passes the mask.
std::optional<std::size_t> first_matching(const EntryList& list, std::size_t from,
                                          const Mask& mask);
// Flips the cursor entry's selection and adjusts the counters at once; ".." and
// placeholders cannot be toggled. False when nothing changed.
bool toggle_selection(Panel& panel);

// The select forms' mask and "Add Selection ?" answer, offered again each time; the
// main loop owns it for as long as it runs.
struct SelectMemory {
    std::string mask;  // empty means "*.*"
    bool add_selection = false;
};

// Longest texts of the selection inputs, in bytes (the editors' maxLength is one more).
inline constexpr int kSelectMaskMax = 260;
inline constexpr int kDeselectMaskMax = 80;
inline constexpr int kSelectHelpTopic = 83;

// Select group: the form with "Select :" and "Add Selection ?"; on Enter the marks are
// cleared first unless adding, then the files passing the mask are selected. Under the
// COMMANDER key layout "Add Selection ?" starts at yes every time. True after Enter.
bool select_group(Panel& panel, SelectMemory& memory, bool commander_layout,
                  const DirectoryPathFn& directory_path = {});
// Inverse select: the same form with "Inverse Select :"; without adding, exactly the
// files that do not pass end up selected; with adding, the passing files lose their
// selection and the others keep theirs. True after Enter.
bool inverse_select(Panel& panel, SelectMemory& memory, bool commander_layout,
                    const DirectoryPathFn& directory_path = {});
// Deselect group: an input box "Deselect :" preset to "*.*". True after Enter.
bool deselect_group(Panel& panel, const DirectoryPathFn& directory_path = {});
// Invert selection: flips every file.
void invert_selection(Panel& panel);

}  // namespace vx
