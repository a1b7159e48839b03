// The six sort orders. Reading builds a list and sorts it once with a stable sort whose
// comparison is the insertion rule, which gives exactly the order that inserting the
// entries one by one would give; re-sorting uses the re-sort rule the same way.
#include "panels/sort.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace vx {

namespace {

constexpr std::array<unsigned char, 256> make_fold_table() {
    std::array<unsigned char, 256> t{};
    for (int i = 0; i < 256; ++i) t[i] = static_cast<unsigned char>(i);
    for (int c = 'A'; c <= 'Z'; ++c) t[c] = static_cast<unsigned char>(c - 'A' + 'a');
    return t;
}
constexpr std::array<unsigned char, 256> kFold = make_fold_table();

// Case-insensitive only: A-Z folded, every other byte by its unsigned value.
int compare_folded(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char x = kFold[static_cast<unsigned char>(a[i])];
        const unsigned char y = kFold[static_cast<unsigned char>(b[i])];
        if (x != y) return x < y ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

// Mode 3 key order for two files: names with an extension first, by extension, then by
// name; `keep_plain` leaves two names without extension unordered (the re-sort rule).
bool extension_less(const FileEntry& a, const FileEntry& b, bool keep_plain) {
    const std::string_view ea = extension_of(a.name);
    const std::string_view eb = extension_of(b.name);
    if (ea.empty() != eb.empty()) return !ea.empty();
    if (ea.empty() && keep_plain) return false;
    if (const int c = compare_folded(ea, eb); c != 0) return c < 0;
    return compare_names(a.name, b.name) < 0;
}

// Whether file `a` comes before file `b` under the mode's key (largest and newest first);
// `resorting` picks the re-sort rule where it differs from insertion (marks, and names
// without an extension keeping their order).
bool file_less(const FileEntry& a, std::uint32_t marks_a, const FileEntry& b, std::uint32_t marks_b,
               SortMode mode, bool resorting) {
    switch (mode) {
        case SortMode::name:
            return compare_names(a.name, b.name) < 0;
        case SortMode::marks:
            if (resorting && marks_a != marks_b) return marks_a > marks_b;
            return compare_names(a.name, b.name) < 0;
        case SortMode::size:
            if (a.size != b.size) return a.size > b.size;
            return compare_names(a.name, b.name) < 0;
        case SortMode::date:
            if (a.date != b.date) return a.date > b.date;
            if (a.time != b.time) return a.time > b.time;
            return compare_names(a.name, b.name) < 0;
        case SortMode::extension:
            return extension_less(a, b, resorting);
        case SortMode::unsorted:
            return false;
    }
    return false;
}

// A sort key that decides most comparisons without touching the nodes: the kind
// (directories first), the mode's primary key and an 8-byte folded prefix of the next
// name or extension. Keys that tie fall back to the full rule, so the order is exactly
// the rule's.
struct SortKey {
    std::uint64_t primary = 0;
    std::uint64_t prefix = 0;
    std::uint32_t index = 0;
    std::uint8_t kind = 0;  // 0 directory, 1 file
    bool tail = true;       // ties need the full rule (false: ties are equal)
};

std::uint64_t folded_prefix(std::string_view s) {
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < 8; ++i) {
        v = (v << 8) | (i < s.size() ? kFold[static_cast<unsigned char>(s[i])] : 0u);
    }
    return v;
}

SortKey make_key(const EntryNode& node, std::uint32_t index, SortMode mode, bool resorting) {
    const FileEntry& e = node.entry;
    SortKey k;
    k.index = index;
    k.kind = e.is_directory() ? 0 : 1;
    if (e.is_directory() && !resorting) mode = SortMode::name;  // inserted by name always
    switch (mode) {
        case SortMode::name:
            break;
        case SortMode::marks:
            if (resorting) k.primary = ~std::uint64_t{node.marks};
            break;
        case SortMode::size:
            k.primary = ~e.size;
            break;
        case SortMode::date:
            k.primary = ~((std::uint64_t{e.date} << 16) | e.time);
            break;
        case SortMode::extension: {
            const std::string_view ext = extension_of(e.name);
            k.primary = ext.empty() ? 1 : 0;
            if (!ext.empty()) k.prefix = folded_prefix(ext);
            k.tail = !ext.empty() || !resorting;
            if (ext.empty() && !resorting) k.prefix = folded_prefix(e.name);
            return k;
        }
        case SortMode::unsorted:
        default:  // any other value lists files as they come
            k.tail = false;
            return k;
    }
    k.prefix = folded_prefix(e.name);
    return k;
}

bool resort_less(const EntryNode& q, const EntryNode& p, SortMode mode) {
    if (q.is_directory() != p.is_directory()) return q.is_directory();
    return file_less(q.entry, q.marks, p.entry, p.marks, mode, true);
}

// Sorts through keys and then moves every node once, applying the permutation in place.
template <class Less>
void stable_sort_nodes(EntryList& list, SortMode mode, bool resorting, Less less) {
    if (list.size() < 2) return;
    std::vector<SortKey> keys;
    keys.reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        keys.push_back(make_key(list[i], static_cast<std::uint32_t>(i), mode, resorting));
    }
    std::stable_sort(keys.begin(), keys.end(), [&](const SortKey& a, const SortKey& b) {
        if (a.kind != b.kind) return a.kind < b.kind;
        if (a.primary != b.primary) return a.primary < b.primary;
        if (a.prefix != b.prefix) return a.prefix < b.prefix;
        return a.tail && less(list[a.index], list[b.index]);
    });
    std::vector<std::uint32_t> order(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) order[i] = keys[i].index;
    keys = {};
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (order[i] == i) continue;
        EntryNode held = std::move(list[i]);
        std::size_t at = i;
        for (;;) {
            const std::size_t from = order[at];
            order[at] = static_cast<std::uint32_t>(at);
            if (from == i) {
                list[at] = std::move(held);
                break;
            }
            list[at] = std::move(list[from]);
            at = from;
        }
    }
}

}  // namespace

int compare_names(std::string_view a, std::string_view b) {
    if (const int c = compare_folded(a, b); c != 0) return c;
    return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
}

std::string_view extension_of(std::string_view name) {
    const std::size_t dot = name.find('.');
    return dot == std::string_view::npos ? std::string_view{} : name.substr(dot);
}

bool inserts_before(const FileEntry& entry, const FileEntry& node, SortMode mode) {
    if (entry.is_directory()) {
        return !node.is_directory() || compare_names(node.name, entry.name) > 0;
    }
    if (node.is_directory()) return false;
    return file_less(entry, 0, node, 0, mode, false);
}

std::size_t insertion_point(const EntryList& list, const FileEntry& entry, SortMode mode) {
    // The walk from the first node: the new entry goes before the first node it precedes.
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (inserts_before(entry, list[i].entry, mode)) return i;
    }
    return list.size();
}

std::size_t sorted_insert(EntryList& list, FileEntry entry, SortMode mode) {
    const std::size_t at = insertion_point(list, entry, mode);
    if (at == list.size() && !list.empty() && list.back().is_placeholder() &&
        list.back().is_directory()) {
        list.back() = EntryNode{std::move(entry)};
        return at - 1;
    }
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), EntryNode{std::move(entry)});
    return at;
}

bool resort_before(const EntryNode& q, const EntryNode& p, SortMode mode) {
    return resort_less(q, p, mode);
}

void sort_as_inserted(EntryList& list, SortMode mode) {
    stable_sort_nodes(list, mode, false, [mode](const EntryNode& a, const EntryNode& b) {
        return inserts_before(a.entry, b.entry, mode);
    });
}

void resort(EntryList& list, SortMode mode) {
    stable_sort_nodes(list, mode, true, [mode](const EntryNode& a, const EntryNode& b) {
        return resort_less(a, b, mode);
    });
}

}  // namespace vx
