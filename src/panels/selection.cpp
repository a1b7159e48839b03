// Selection of panel entries. The list operations keep the counters in step with the
// marks themselves, so every command leaves selected_count and selected_bytes right.
#include "panels/selection.h"

#include "platform/screen.h"
#include "ui/form.h"
#include "ui/input_dialogs.h"

namespace vx {
namespace {

// Files take part in select and invert; directories, ".." and placeholders do not.
bool is_selectable_file(const EntryNode& node) {
    return !node.is_placeholder() && !node.is_directory();
}

// The item edits memory.mask through the pointer, so the text typed here is what the next select
// form offers again.
FormItem mask_field(std::string label, std::string* mask) {
    FormItem item;
    item.label = std::move(label);
    item.type = FormItemType::Text;
    item.text = mask;
    item.maxLength = kSelectMaskMax + 1;
    item.helpTopic = kSelectHelpTopic;
    return item;
}

// The switch writes its answer through the pointer into memory.add_selection, so the choice
// carries over to the next form.
FormItem add_switch(bool* add) {
    FormItem item;
    item.label = "Add Selection ?";
    item.type = FormItemType::Switch;
    item.yes = add;
    item.helpTopic = kSelectHelpTopic;
    return item;
}

// Shows the select form with `label` on the mask line; the mask to use after Enter.
std::optional<Mask> ask_select_mask(const Panel& panel, SelectMemory& memory, bool commander_layout,
                                    const char* label) {
    // Under the COMMANDER layout this runs before the form opens, so a "no" given last time is not
    // offered again.
    if (commander_layout) memory.add_selection = true;
    Form form;
    form.x = panel.x + 1;
    form.y = 10;
    form.innerWidth = 30;
    form.valueColumn = 14;
    form.items = {mask_field(label, &memory.mask), add_switch(&memory.add_selection)};
    if (runForm(form) != keys::Enter) return std::nullopt;
    // An empty mask is matched as kAllFilesMask, but memory.mask itself stays empty.
    return Mask(memory.mask.empty() ? kAllFilesMask : std::string_view(memory.mask));
}

}  // namespace

std::string match_subject(const Panel& panel, const EntryNode& node,
                          const DirectoryPathFn& directory_path) {
    if (!panel.source->many_directories() || node.directory == nullptr || !directory_path) {
        return node.name();
    }
    std::string path = directory_path(*node.directory);
    // A slash is added only when missing, so both "src" and "src/" with "a.c" give "src/a.c".
    if (!path.ends_with('/')) path += '/';
    return path + node.name();
}

void select_matching(Panel& panel, const Mask& mask, const DirectoryPathFn& directory_path) {
    for (EntryNode& node : panel.entries) {
        // Only bits are set, so files already selected stay selected; the recount below then
        // rebuilds both counters from the marks.
        if (is_selectable_file(node) && mask.matches(match_subject(panel, node, directory_path))) {
            node.marks |= kMarkSelected;
        }
    }
    recount(panel);
}

void deselect_matching(Panel& panel, const Mask& mask, const DirectoryPathFn& directory_path) {
    for (EntryNode& node : panel.entries) {
        // Unlike select_matching, this does not check for files, so a selected directory that
        // passes the mask is also deselected.
        if (!node.selected() || !mask.matches(match_subject(panel, node, directory_path))) {
            continue;
        }
        node.marks &= ~kMarkSelected;
        // The counters are adjusted per node instead of recounted, which is right only when they
        // matched the marks before the call.
        --panel.selected_count;
        panel.selected_bytes -= node.entry.size;
    }
}

void invert_files(Panel& panel) {
    for (EntryNode& node : panel.entries) {
        if (is_selectable_file(node)) node.marks ^= kMarkSelected;
    }
    recount(panel);
}

void clear_marks(Panel& panel) {
    for (EntryNode& node : panel.entries) {
        if (!node.is_placeholder()) node.marks = 0;
    }
    recount(panel);
}

std::optional<std::size_t> first_matching(const EntryList& list, std::size_t from,
                                          const Mask& mask) {
    for (std::size_t i = from; i < list.size(); ++i) {
        // Only the bare name is matched here, never the directory path that match_subject would
        // add; a `from` past the end returns nullopt.
        if (mask.matches(list[i].name())) return i;
    }
    return std::nullopt;
}

bool toggle_selection(Panel& panel) {
    EntryNode* node = panel.cursor_node();
    // A missing cursor also gives false; an ordinary directory can be toggled, although the mask
    // commands skip directories.
    if (node == nullptr || node->is_placeholder() || node->is_parent()) return false;
    node->marks ^= kMarkSelected;
    // The sign is read after the flip, so an entry that has just become selected adds its size.
    const int sign = node->selected() ? 1 : -1;
    panel.selected_count += sign;
    if (sign > 0) {
        panel.selected_bytes += node->entry.size;
    } else {
        panel.selected_bytes -= node->entry.size;
    }
    return true;
}

bool select_group(Panel& panel, SelectMemory& memory, bool commander_layout,
                  const DirectoryPathFn& directory_path) {
    const std::optional<Mask> mask = ask_select_mask(panel, memory, commander_layout, "Select :");
    if (!mask) return false;
    // Clearing first leaves only the files that pass the mask selected.
    if (!memory.add_selection) clear_marks(panel);
    select_matching(panel, *mask, directory_path);
    return true;
}

bool inverse_select(Panel& panel, SelectMemory& memory, bool commander_layout,
                    const DirectoryPathFn& directory_path) {
    const std::optional<Mask> mask =
        ask_select_mask(panel, memory, commander_layout, "Inverse Select :");
    if (!mask) return false;
    // Selecting the complement: flip, select the passing files, flip back.
    if (memory.add_selection) {
        // Example with adding: A is selected and B is not, and only A passes. The invert makes B
        // selected, the select marks A, and the final invert clears both, so A loses its mark and
        // B stays unselected.
        invert_files(panel);
    } else {
        clear_marks(panel);
    }
    select_matching(panel, *mask, directory_path);
    invert_files(panel);
    return true;
}

bool deselect_group(Panel& panel, const DirectoryPathFn& directory_path) {
    // The box starts at "*.*" every time and is not stored in SelectMemory; it opens halfway down
    // the screen.
    std::string text(kAllFilesMask);
    const KeyCode key =
        inputBox(text, "Deselect :", panel.x + 5, screen().rows() / 2, 40, kDeselectMaskMax + 1);
    if (key != keys::Enter) return false;
    deselect_matching(panel, Mask(text), directory_path);
    return true;
}

void invert_selection(Panel& panel) {
    invert_files(panel);
}

}  // namespace vx
