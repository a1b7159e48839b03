// The counters of a panel and the small operations on its list: removing entries,
// stepping, finding an unselected entry and building paths.
#include "panels/panel.h"

#include <algorithm>

#include "platform/file_services.h"

namespace vx {

namespace {

// Takes one node's share out of the counters, as removing it requires.
void uncount(Panel& panel, EntryNode& node) {
    --panel.entry_count;
    if (!node.is_directory()) panel.total_bytes -= node.entry.size;
    if (node.selected()) {
        --panel.selected_count;
        panel.selected_bytes -= node.entry.size;
        node.marks = 0;
    }
}

using fs::join;

// Removes every node except ".." whose selected bit equals `selected`. The walk stops
// when one node is left, unless `go_on` (a recursive find list).
void remove_where_selected(Panel& panel, bool selected, bool go_on) {
    EntryList& list = panel.entries;
    EntryList kept;
    kept.reserve(list.size());
    std::size_t left = list.size();
    for (std::size_t i = 0; i < list.size(); ++i) {
        EntryNode& node = list[i];
        const bool remove = !node.is_parent() && node.selected() == selected && (left > 1 || go_on);
        if (!remove) {
            kept.push_back(std::move(node));
            continue;
        }
        --left;
    }
    if (kept.empty()) kept.push_back(EntryNode{parent_entry()});
    list = std::move(kept);
    panel.cursor_index = 0;
    recount(panel);
}

}  // namespace

EntryNode* Panel::cursor_node() {
    if (cursor_index < 0 || static_cast<std::size_t>(cursor_index) >= entries.size())
        return nullptr;
    return &entries[static_cast<std::size_t>(cursor_index)];
}

void recount(Panel& panel, std::size_t from) {
    panel.entry_count = 0;
    panel.total_bytes = 0;
    panel.selected_count = 0;
    panel.selected_bytes = 0;
    for (std::size_t i = from; i < panel.entries.size(); ++i) {
        const EntryNode& node = panel.entries[i];
        if (node.is_placeholder()) continue;  // an empty listing counts 0
        ++panel.entry_count;
        panel.total_bytes += node.entry.size;
        if (node.selected()) {
            ++panel.selected_count;
            panel.selected_bytes += node.entry.size;
        }
    }
}

std::size_t remove_entry(Panel& panel, std::size_t index) {
    EntryList& list = panel.entries;
    if (index >= list.size()) return index;
    uncount(panel, list[index]);
    if (list.size() == 1) {
        // The user must always be able to leave: the last node becomes "..".
        list[0] = EntryNode{parent_entry()};
        ++panel.entry_count;
        return 0;
    }
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
    return index < list.size() ? index : list.size() - 1;
}

void remove_selected(Panel& panel) {
    remove_where_selected(panel, true, false);
}

void remove_unselected(Panel& panel) {
    remove_where_selected(panel, false, panel.source->many_directories());
}

void free_list(Panel& panel) {
    panel.entries.clear();
    panel.cursor_index = 0;
}

Step step_back(const EntryList& list, std::size_t index, std::size_t n) {
    if (list.empty()) return {};
    index = std::min(index, list.size() - 1);
    const std::size_t steps = std::min(n, index);
    return {index - steps, steps};
}

Step step_forward(const EntryList& list, std::size_t index, std::size_t n) {
    if (list.empty()) return {};
    index = std::min(index, list.size() - 1);
    const std::size_t steps = std::min(n, list.size() - 1 - index);
    return {index + steps, steps};
}

std::optional<std::size_t> first_unselected(const EntryList& list, std::size_t index) {
    for (std::size_t i = index; i < list.size(); ++i) {
        if (!list[i].selected()) return i;
    }
    for (std::size_t i = std::min(index, list.size()); i-- > 0;) {
        if (!list[i].selected()) return i;
    }
    return std::nullopt;
}

void build_mask_path(Panel& panel) {
    panel.mask_path = join(panel.path, panel.mask);
}

std::string build_cursor_path(const Panel& panel) {
    const auto i = static_cast<std::size_t>(panel.cursor_index);
    if (panel.cursor_index < 0 || i >= panel.entries.size()) return panel.path;
    return join(panel.path, panel.entries[i].entry.name);
}

}  // namespace vx
