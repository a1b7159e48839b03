// Filling a panel's list from the file system or from an entry source. A read takes the
// whole listing, keeps what passes the attribute set and the mask, and sorts once; a
// refresh looks every listed name up exactly in an index of the old list, so marks
// survive and only new or changed entries move. Nothing here draws or reads a key: the
// caller's hooks decide when to stop.
#include "panels/directory_reader.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "panels/mask.h"
#include "platform/drives.h"
#include "platform/file_services.h"

namespace vx {

namespace {

// Which entries a listing keeps: the attribute set decides on the hidden, system and
// directory bits; directories other than "." pass, files must pass the mask.
class EntryFilter {
public:
    EntryFilter(std::uint8_t attribute_set, std::string_view mask) : set_(attribute_set) {
        if (mask != kAllFilesMask) mask_.emplace(mask);  // "*.*" passes every name
    }
    bool passes(const FileEntry& e) const {
        constexpr std::uint8_t kChecked = kEntryHidden | kEntrySystem | kEntryDirectory;
        if ((e.attributes & kChecked & ~set_) != 0) return false;
        if (e.is_directory()) return e.name != ".";
        return !mask_ || mask_->matches(e.name);
    }

private:
    std::uint8_t set_;
    std::optional<Mask> mask_;
};

FileEntry to_entry(fs::DirEntry&& d) {
    FileEntry e;
    e.name = std::move(d.name);
    e.attributes = d.attr;
    e.size = (d.attr & kEntryDirectory) ? 0 : d.size;
    e.date = d.dos_date;
    e.time = d.dos_time;
    e.is_link = d.is_link;
    e.executable = d.executable;
    return e;
}

EntryNode placeholder(std::string name, std::uint8_t attributes) {
    EntryNode node;
    node.entry.name = std::move(name);
    node.entry.attributes = attributes;
    node.marks = kMarkPlaceholder;
    return node;
}

std::string error_name(int code) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "Error:%4d", code);
    return buf;
}

// One entry more was read: tells the progress hook and asks the cancel hook.
bool stop_after(const ReadHooks& hooks, std::size_t read) {
    if (hooks.progress) hooks.progress(read);
    return hooks.cancel && hooks.cancel();
}

ReadResult result_of(const fs::Listing& listing, const std::string& path, bool cancelled) {
    if (!listing.ok()) return {ReadStatus::failed, path, listing.error};
    return {cancelled ? ReadStatus::cancelled : ReadStatus::ok, {}, 0};
}

bool needs_parent(const Panel& panel) {
    return panel.path != "/";
}

void query_volume(Panel& panel, const ReadOptions& options) {
    if (!options.drives) return;
    const Drive* drive = options.drives->drive_of(panel.path);
    if (!drive) return;
    const DriveStatus s = options.drives->status(*drive);
    DriveInfo& d = panel.drive_info;
    d.total_clusters = s.ready ? s.space.total_clusters : 0;
    d.free_clusters = s.ready ? s.space.free_clusters : 0;
    d.sectors_per_cluster = s.space.sectors_per_cluster;
    d.bytes_per_sector = s.space.bytes_per_sector;
    d.fs_kind = s.fs_kind;
    d.drive_type = s.drive_type;
    d.label = s.ready ? s.label : "NOTREADY";
    panel.volume_label = s.label;
}

void reset_for_read(Panel& panel) {
    panel.entry_count = 0;
    panel.total_bytes = 0;
    panel.selected_count = 0;
    panel.selected_bytes = 0;
    panel.source = directory_source();
    panel.cursor_index = 0;
    free_list(panel);
    panel.name_case = 2;  // names are kept exactly as stored on every file system
}

void append_counted(Panel& panel, FileEntry&& e) {
    if (!e.is_directory()) panel.total_bytes += e.size;
    ++panel.entry_count;
    panel.entries.push_back(EntryNode{std::move(e)});
}

// Gives the whole pages of a vector's unused tail back to the kernel. Reading consumes
// the listing from its end, so a big directory never holds the listing and the panel's
// list in full at the same time (the destroyed elements' memory is never read again).
template <class T>
void release_unused_tail(std::vector<T>& v) {
    static const std::uintptr_t page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto used_end = reinterpret_cast<std::uintptr_t>(v.data() + v.size());
    const auto block_end = reinterpret_cast<std::uintptr_t>(v.data() + v.capacity());
    const std::uintptr_t from = (used_end + page - 1) & ~(page - 1);
    const std::uintptr_t to = block_end & ~(page - 1);
    if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
}

bool same_data(const FileEntry& a, const FileEntry& b) {
    return a.time == b.time && a.date == b.date && a.size == b.size;
}

// Survivors of a refresh keep their places; the new nodes go where inserting them one
// by one would put them. When the survivors are in insertion order (the usual case)
// that is a merge; after a re-sort by another rule each new node walks the list.
void place_new_nodes(EntryList& list, EntryList&& fresh, SortMode mode) {
    const auto less = [mode](const EntryNode& a, const EntryNode& b) {
        return inserts_before(a.entry, b.entry, mode);
    };
    if (!std::is_sorted(list.begin(), list.end(), less)) {
        for (EntryNode& node : fresh) {
            const std::size_t at = insertion_point(list, node.entry, mode);
            list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), std::move(node));
        }
        return;
    }
    const auto mid = static_cast<std::ptrdiff_t>(list.size());
    list.insert(list.end(), std::make_move_iterator(fresh.begin()),
                std::make_move_iterator(fresh.end()));
    std::stable_sort(list.begin() + mid, list.end(), less);
    std::inplace_merge(list.begin(), list.begin() + mid, list.end(), less);
}

// Splits `parent/last` into the directory to list and the last component.
std::pair<std::string, std::string> split_pattern(const std::string& pattern) {
    const std::size_t slash = pattern.rfind('/');
    if (slash == std::string::npos) return {".", pattern};
    return {slash == 0 ? std::string("/") : pattern.substr(0, slash), pattern.substr(slash + 1)};
}

// One panel a listing is read for, with its own filter and sort.
struct ReadTarget {
    Panel& panel;
    const ReadOptions& options;
};

// Whether two targets make the same list: same attribute set, mask and sort.
bool same_list(const ReadTarget& a, const ReadTarget& b) {
    return attribute_set(a.panel, a.options.show_hidden) ==
               attribute_set(b.panel, b.options.show_hidden) &&
           a.panel.mask == b.panel.mask && a.options.sort == b.options.sort;
}

// Lists the directory of the first target once and gives every target the entries that
// pass its own attribute set and mask, sorted by its own mode; their marks start clear.
// A target that would make the same list as an earlier one gets a copy of it. The
// targets show the same directory.
ReadResult read_into(std::span<ReadTarget> targets, const ReadHooks& hooks) {
    for (ReadTarget& t : targets) reset_for_read(t.panel);
    query_volume(targets[0].panel, targets[0].options);
    for (ReadTarget& t : targets.subspan(1)) {
        if (!t.options.drives) continue;
        t.panel.drive_info = targets[0].panel.drive_info;
        t.panel.volume_label = targets[0].panel.volume_label;
    }
    // copy_of[i]: the earlier target whose list target i copies, or i itself.
    std::vector<std::size_t> copy_of(targets.size());
    std::vector<std::size_t> built;
    for (std::size_t i = 0; i < targets.size(); ++i) {
        copy_of[i] = i;
        for (const std::size_t j : built) {
            if (same_list(targets[i], targets[j])) copy_of[i] = j;
        }
        if (copy_of[i] == i) built.push_back(i);
    }

    fs::Listing listing = fs::list_directory(targets[0].panel.path);
    std::vector<EntryFilter> filters;
    std::vector<bool> parent_seen(targets.size(), false);
    for (const std::size_t i : built) {
        filters.emplace_back(attribute_set(targets[i].panel, targets[i].options.show_hidden),
                             targets[i].panel.mask);
    }
    std::vector<fs::DirEntry>& found = listing.entries;
    for (const std::size_t i : built) targets[i].panel.entries.reserve(found.size() + 1);
    std::size_t read = 0;
    bool cancelled = false;
    while (!found.empty()) {
        FileEntry e = to_entry(std::move(found.back()));
        found.pop_back();
        if (found.size() % 1024 == 0) release_unused_tail(found);
        // Every list but the last gets a copy; the last one takes the entry itself.
        for (std::size_t k = 0; k < built.size(); ++k) {
            if (!filters[k].passes(e)) continue;
            const std::size_t i = built[k];
            parent_seen[i] = parent_seen[i] || e.is_parent();
            append_counted(targets[i].panel, k + 1 == built.size() ? std::move(e) : FileEntry(e));
        }
        if (stop_after(hooks, ++read)) {
            cancelled = true;
            break;
        }
    }
    found = {};

    for (const std::size_t i : built) {
        Panel& panel = targets[i].panel;
        std::reverse(panel.entries.begin(), panel.entries.end());  // back in listing order
        const bool unreadable = panel.entries.empty() && !listing.ok();
        if (!parent_seen[i] && (needs_parent(panel) || unreadable))
            append_counted(panel, parent_entry());
        sort_as_inserted(panel.entries, targets[i].options.sort);
        if (panel.entries.empty()) panel.entries.push_back(placeholder({}, kEntryDirectory));
    }
    for (std::size_t i = 0; i < targets.size(); ++i) {
        if (copy_of[i] == i) continue;
        const Panel& from = targets[copy_of[i]].panel;
        Panel& to = targets[i].panel;
        to.entries = from.entries;
        to.entry_count = from.entry_count;
        to.total_bytes = from.total_bytes;
    }
    return result_of(listing, targets[0].panel.path, cancelled);
}

}  // namespace

std::uint8_t attribute_set(const Panel& panel, bool show_hidden) {
    std::uint8_t set = panel.layout == kLayoutArbor ? 0x27 : 0x37;
    // Without hidden files only dot-names go; special files (the system bit) stay.
    if (!show_hidden) set = static_cast<std::uint8_t>(set & ~kEntryHidden);
    return set;
}

ReadResult read_directory(Panel& panel, const ReadOptions& options, const ReadHooks& hooks) {
    ReadTarget target{panel, options};
    return read_into({&target, 1}, hooks);
}

ReadResult read_directory(Panel& panel, const ReadOptions& options, Panel& twin,
                          const ReadOptions& twin_options, const ReadHooks& hooks) {
    std::array<ReadTarget, 2> targets{ReadTarget{panel, options}, ReadTarget{twin, twin_options}};
    return read_into(targets, hooks);
}

ReadResult refresh_directory(Panel& panel, const ReadOptions& options, const ReadHooks& hooks) {
    panel.name_case = 2;
    query_volume(panel, options);

    EntryList& old = panel.entries;
    std::erase_if(old, [](const EntryNode& n) { return n.is_placeholder(); });
    const bool had_entries = !old.empty();
    std::unordered_map<std::string_view, std::uint32_t> index;
    index.reserve(old.size());
    for (std::size_t i = 0; i < old.size(); ++i) {
        old[i].marks |= kMarkStale;
        index.emplace(old[i].entry.name, static_cast<std::uint32_t>(i));
    }

    EntryList fresh;
    bool parent_seen = false;
    bool any_passed = false;
    // Names are the same file only when their bytes are equal: "Readme" is not "README".
    const auto take = [&](FileEntry&& e) {
        any_passed = true;
        parent_seen = parent_seen || e.is_parent();
        const auto it = index.find(e.name);
        if (it == index.end() || old[it->second].is_directory() != e.is_directory()) {
            fresh.push_back(EntryNode{std::move(e)});
            return;
        }
        EntryNode& node = old[it->second];
        if (!same_data(node.entry, e)) {
            fresh.push_back(EntryNode{std::move(e), node.marks & ~kMarkStale});
            return;
        }
        node.marks &= ~kMarkStale;
        node.entry.attributes = e.attributes;  // the name (the index key) stays as it is
        node.entry.is_link = e.is_link;
        node.entry.executable = e.executable;
    };

    fs::Listing listing = fs::list_directory(panel.path);
    const EntryFilter filter(attribute_set(panel, options.show_hidden), panel.mask);
    std::size_t read = 0;
    bool cancelled = false;
    for (fs::DirEntry& d : listing.entries) {
        FileEntry e = to_entry(std::move(d));
        if (!filter.passes(e)) continue;
        take(std::move(e));
        if (stop_after(hooks, ++read)) {
            cancelled = true;
            break;
        }
    }
    const bool unreadable = !any_passed && !listing.ok();
    if (!parent_seen && (needs_parent(panel) || unreadable)) take(parent_entry());

    if (!had_entries && !any_passed) {
        old.assign(1, placeholder("..", kEntryDirectory));
    } else {
        std::erase_if(old, [](const EntryNode& n) { return (n.marks & kMarkStale) != 0; });
        place_new_nodes(old, std::move(fresh), options.sort);
        if (old.empty()) old.push_back(EntryNode{parent_entry()});
    }
    recount(panel);
    panel.cursor_index = std::clamp(panel.cursor_index, 0, static_cast<int>(old.size()) - 1);
    return result_of(listing, panel.path, cancelled);
}

ReadResult read_from_source(Panel& panel, const EntrySource& source, const ReadOptions& options,
                            const ReadHooks& hooks) {
    reset_for_read(panel);
    FileEntry e;
    int rc = source(e, false);
    if (rc != 0) {
        panel.entries.push_back(placeholder(" ", 0));
        return {};
    }
    const EntryFilter filter(attribute_set(panel, options.show_hidden), panel.mask);
    std::size_t read = 0;
    bool cancelled = false;
    while (rc == 0) {
        if (filter.passes(e)) append_counted(panel, std::move(e));
        if (hooks.progress) hooks.progress(++read);
        // The first entry that passes is always kept.
        if (!panel.entries.empty() && hooks.cancel && hooks.cancel()) {
            cancelled = true;
            break;
        }
        e = FileEntry{};
        rc = source(e, true);
    }
    sort_as_inserted(panel.entries, options.sort);
    if (panel.entries.empty()) panel.entries.push_back(placeholder(error_name(rc), 0));
    return {cancelled ? ReadStatus::cancelled : ReadStatus::ok, {}, 0};
}

ReadResult read_matching(EntryList& list, const std::string& pattern, std::uint8_t attribute_set,
                         SortMode mode, const ReadHooks& hooks) {
    list.clear();
    const auto [dir, last] = split_pattern(pattern);
    fs::Listing listing = fs::list_directory(dir);
    const EntryFilter filter(attribute_set, last);
    std::size_t read = 0;
    bool cancelled = false;
    for (fs::DirEntry& d : listing.entries) {
        FileEntry e = to_entry(std::move(d));
        if (filter.passes(e)) list.push_back(EntryNode{std::move(e)});
        if (stop_after(hooks, ++read)) {
            cancelled = true;
            break;
        }
    }
    // A directory that cannot be read lists only its "..": nothing matched there.
    if (!listing.ok() && list.size() == 1 && list[0].is_parent()) list.clear();
    sort_as_inserted(list, mode);
    if (list.empty()) {
        list.push_back(placeholder(error_name(listing.ok() ? ENOENT : listing.error), 0));
    }
    return result_of(listing, dir, cancelled);
}

bool read_matching(EntryList& list, const std::string& pattern, std::uint8_t attribute_set,
                   SortMode mode) {
    read_matching(list, pattern, attribute_set, mode, ReadHooks{});
    return !(list.size() == 1 && list[0].is_placeholder());
}

ReadResult reread_entry(Panel& panel, std::size_t index, const std::string& dir) {
    if (index >= panel.entries.size()) return {ReadStatus::failed, {}, EINVAL};
    EntryNode& node = panel.entries[index];
    if (node.is_parent() || node.is_placeholder()) return {};
    const std::string& base = dir.empty() ? panel.path : dir;
    const std::string path = fs::join(base, node.entry.name);
    const fs::Result<fs::DirEntry> found = fs::get_attributes(path);
    if (!found) return {ReadStatus::failed, path, found.error};
    const fs::DirEntry& d = found.value;
    const bool directory = (d.attr & kEntryDirectory) != 0;
    const std::uint64_t size = directory ? 0 : d.size;
    if (!directory) {
        panel.total_bytes = panel.total_bytes - node.entry.size + size;
        if (node.selected()) panel.selected_bytes = panel.selected_bytes - node.entry.size + size;
    }
    node.entry.attributes = d.attr;
    node.entry.size = size;
    node.entry.date = d.dos_date;
    node.entry.time = d.dos_time;
    node.entry.is_link = d.is_link;
    node.entry.executable = d.executable;
    return {};
}

int restat_entry(Panel& panel, std::size_t index, const std::string& dir) {
    return reread_entry(panel, index, dir).error;
}

}  // namespace vx
