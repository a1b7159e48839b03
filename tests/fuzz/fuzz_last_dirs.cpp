// libFuzzer target for the last-directories reader: any bytes parse into at most two
// directories that a line can hold, and writing them out reads back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "config/last_dirs.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

bool fitsALine(std::string_view dir) {
    return dir.size() <= vx::kLastDirectoryMaxBytes && dir.find('\n') == std::string_view::npos &&
           dir.find('\0') == std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const vx::LastDirectories dirs = vx::parseLastDirectories(text);
    check(fitsALine(dirs.first) && fitsALine(dirs.second));
    check(text.substr(0, dirs.first.size()) == dirs.first);

    const std::string again = vx::formatLastDirectories(dirs);
    check(again.size() == dirs.first.size() + dirs.second.size() + 2);
    check(vx::parseLastDirectories(again) == dirs);
    return 0;
}
