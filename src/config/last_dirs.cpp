// The last-directories file as text: formatting and parsing are pure so they can be
// tested and fuzzed; the file itself is replaced through a temporary name.
#include "config/last_dirs.h"

#include "config/sibling_files.h"
#include "platform/file_services.h"

namespace vx {

namespace {

// Names are byte strings and kept exactly; only what cannot be one line is refused.
bool storable(std::string_view dir) {
    return dir.size() <= kLastDirectoryMaxBytes && dir.find('\n') == std::string_view::npos &&
           dir.find('\0') == std::string_view::npos;
}

std::string_view nextLine(std::string_view& text) {
    const std::size_t lf = text.find('\n');
    const std::string_view line = text.substr(0, lf);
    text.remove_prefix(lf == std::string_view::npos ? text.size() : lf + 1);
    return line;
}

std::string asStored(std::string_view line) {
    return storable(line) ? std::string(line) : std::string();
}

}  // namespace

std::string formatLastDirectories(const LastDirectories& dirs) {
    std::string out;
    for (const std::string* d : {&dirs.first, &dirs.second}) {
        if (storable(*d)) out += *d;
        out += '\n';
    }
    return out;
}

LastDirectories parseLastDirectories(std::string_view text) {
    LastDirectories dirs;
    dirs.first = asStored(nextLine(text));
    dirs.second = asStored(nextLine(text));
    return dirs;
}

bool saveLastDirectories(const std::string& path, const std::string& first,
                         const std::string& second) {
    return replaceFileContents(path, formatLastDirectories({first, second}));
}

std::optional<LastDirectories> loadLastDirectories(const std::string& path,
                                                   const DirectoryUsable& usable) {
    auto text = fs::read_whole_file(path);
    if (!text) return std::nullopt;
    LastDirectories dirs = parseLastDirectories(text.value);
    for (std::string* d : {&dirs.first, &dirs.second})
        if (!d->empty() && usable && !usable(*d)) *d = ".";
    return dirs;
}

}  // namespace vx
