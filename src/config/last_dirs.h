// The last-directories file: the file panels' directories, one a line, written when the
// main loop ends and read at start to put the panels back where they were.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vx {

// The longest directory a line holds; a longer one is not stored.
constexpr std::size_t kLastDirectoryMaxBytes = 4095;

// The two panels' directories; an empty one stands for none.
struct LastDirectories {
    std::string first;
    std::string second;
    friend bool operator==(const LastDirectories&, const LastDirectories&) = default;
};

// The file's text: each directory and a line feed. A directory that a line cannot hold
// (longer than the limit, or holding a line feed or NUL) is written as an empty line.
std::string formatLastDirectories(const LastDirectories& dirs);
// The first two lines of `text`; a line that no directory could have been written as
// is read as empty. A last line without its line feed counts.
LastDirectories parseLastDirectories(std::string_view text);

// Replaces the file (through a temporary name). `first` is the first panel's directory,
// `second` the other panel's, empty when only one panel is open. False on failure.
bool saveLastDirectories(const std::string& path, const std::string& first,
                         const std::string& second);

// Whether a remembered directory can be gone back to (its drive is ready).
using DirectoryUsable = std::function<bool(const std::string& dir)>;
// Reads the file; nullopt when it is missing or unreadable. A directory that `usable`
// turns down is replaced by "." so that panel starts in the current directory.
std::optional<LastDirectories> loadLastDirectories(const std::string& path,
                                                   const DirectoryUsable& usable = {});

}  // namespace vx
