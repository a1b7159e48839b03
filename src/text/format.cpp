// printf-style formatting into a std::string.
#include "text/format.h"

#include <cstdio>

namespace vx {

std::string vsformat(const char* fmt, va_list args) {
    va_list copy;
    va_copy(copy, args);
    // The length is measured on a copy, since a va_list can be walked only once.
    const int n = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    // A formatting error or an empty result gives an empty string.
    if (n <= 0) return {};
    // One extra byte holds vsnprintf's terminator, and resize removes it afterwards.
    std::string out(static_cast<std::size_t>(n) + 1, '\0');
    std::vsnprintf(out.data(), out.size(), fmt, args);
    out.resize(static_cast<std::size_t>(n));
    return out;
}

std::string sformat(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::string out = vsformat(fmt, args);
    va_end(args);
    return out;
}

}  // namespace vx
