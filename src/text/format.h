// printf-style formatting into a std::string, for the boxes and messages that take a
// format and arguments.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>

namespace vx {

std::string sformat(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string vsformat(const char* fmt, va_list args);

}  // namespace vx
