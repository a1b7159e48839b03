// The records every file list is made of: FileEntry (one listed file or directory) and
// EntryNode (its place in a panel's list, with the user's marks).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vx {

struct TreeNode;  // a directory of the tree window; only recursive find lists point at one

// Attribute bits of FileEntry::attributes (the DOS byte, worked out from the mode).
inline constexpr std::uint8_t kEntryReadOnly = 0x01;
inline constexpr std::uint8_t kEntryHidden = 0x02;
inline constexpr std::uint8_t kEntrySystem = 0x04;
inline constexpr std::uint8_t kEntryDirectory = 0x10;
inline constexpr std::uint8_t kEntryArchive = 0x20;

// Bits of EntryNode::marks.
inline constexpr std::uint32_t kMarkSelected = 0x0001;
inline constexpr std::uint32_t kMarkPlaceholder = 0x0080;  // the whole value: an empty listing
inline constexpr std::uint32_t kMarkOlder = 0x0100;        // directory compare results
inline constexpr std::uint32_t kMarkNewer = 0x0200;
inline constexpr std::uint32_t kMarkMissing = 0x0400;
inline constexpr std::uint32_t kMarkSmaller = 0x0800;
inline constexpr std::uint32_t kMarkLarger = 0x1000;
inline constexpr std::uint32_t kMarkSizeComputed = 0x2000;  // a directory's size was computed
inline constexpr std::uint32_t kMarkStale = 0x4000;         // only while a refresh runs
inline constexpr std::uint32_t kMarkDiffers = 0x8000;
inline constexpr std::uint32_t kMarkCompareBits =
    kMarkOlder | kMarkNewer | kMarkMissing | kMarkSmaller | kMarkLarger | kMarkDiffers;

struct FileEntry {
    std::string name;        // the bytes as stored: never lowered, never recoded
    std::uint64_t size = 0;  // bytes; 0 for directories read from disk
    std::uint16_t time = 0;  // DOS time word (hours, minutes, seconds / 2)
    std::uint16_t date = 0;  // DOS date word (years since 1980, month, day)
    std::uint8_t attributes = 0;
    bool is_link = false;     // a symbolic link, listed as what it points to
    bool executable = false;  // a regular file with an execute bit

    bool is_directory() const { return (attributes & kEntryDirectory) != 0; }
    bool is_parent() const { return name == ".."; }
};

struct EntryNode {
    FileEntry entry;
    std::uint32_t marks = 0;
    TreeNode* directory = nullptr;  // the directory it was found in (recursive find lists only)

    bool selected() const { return (marks & kMarkSelected) != 0; }
    bool is_placeholder() const { return marks == kMarkPlaceholder; }
    bool is_directory() const { return entry.is_directory(); }
    bool is_parent() const { return entry.is_parent(); }
    const std::string& name() const { return entry.name; }
};

// A directory entry named "..", as the reader adds it to every listing but "/".
FileEntry parent_entry();

}  // namespace vx
