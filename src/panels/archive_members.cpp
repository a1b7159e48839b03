// Archive panels list the members of one archive directory: the panel's mask holds that
// directory followed by the file mask. Members further down show as the subdirectory
// they lie in, listed once.
#include "panels/archive_members.h"

#include <algorithm>
#include <string_view>

#include "panels/mask.h"

namespace vx {

namespace {

bool is_separator(char c) {
    return c == '/' || c == '\\';  // archives made on DOS and Windows use backslashes
}

struct MaskParts {
    std::string_view prefix;     // the archive-internal directory, with its separator
    std::string_view file_mask;  // what the files must match
};

MaskParts split_archive_mask(const Panel& panel) {
    const std::string_view mask = panel.mask;
    const auto sep = std::find_if(mask.rbegin(), mask.rend(), is_separator);
    if (sep == mask.rend()) return {{}, kAllFilesMask};
    const std::size_t cut = static_cast<std::size_t>(mask.rend() - sep);  // just after it
    const std::size_t start = std::min(panel.archive_prefix, cut);
    return {mask.substr(start, cut - start), mask.substr(cut)};
}

// Cuts a member's path to what this archive directory lists; false when it lies outside.
bool shorten_member(FileEntry& member, std::string_view prefix) {
    std::string_view rest = member.name;
    if (!prefix.empty()) {
        // Member paths are compared exactly: "SRC/" and "src/" are different directories.
        if (rest.substr(0, prefix.size()) == prefix) {
            rest.remove_prefix(prefix.size());
        } else if (rest != "..") {
            return false;
        }
    }
    const auto first_sep = std::find_if(rest.begin(), rest.end(), is_separator);
    if (first_sep != rest.end()) {
        member.attributes = kEntryDirectory;
        member.size = 0;
        member.name = std::string(rest.begin(), first_sep);
    } else {
        member.name = std::string(rest);
    }
    return true;
}

bool listed(const EntryList& list, const std::string& name) {
    return std::any_of(list.begin(), list.end(), [&](const EntryNode& n) {
        return !n.is_placeholder() && n.entry.name == name;
    });
}

}  // namespace

bool insert_archive_member(Panel& panel, FileEntry& member, SortMode mode) {
    const MaskParts parts = split_archive_mask(panel);
    if (!shorten_member(member, parts.prefix)) return false;
    if (member.name.empty()) return false;
    if (member.is_directory() ? member.name == "." : !mask_match(parts.file_mask, member.name)) {
        return false;
    }
    if (listed(panel.entries, member.name)) return false;
    if (!member.is_directory()) panel.total_bytes += member.size;
    ++panel.entry_count;
    sorted_insert(panel.entries, member, mode);
    return true;
}

}  // namespace vx
