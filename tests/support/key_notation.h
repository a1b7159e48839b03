// The byte notation of the terminal key table fixture: \e = ESC, \xNN, \\ = backslash.
// Shared by the key decoder tests and the fuzz corpus writer.
#pragma once

#include <string>
#include <string_view>

namespace vx::test {

inline std::string unescape(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\' || i + 1 == s.size()) {
            out += s[i];
        } else if (s[i + 1] == 'e') {
            out += '\x1b';
            ++i;
        } else if (s[i + 1] == 'x' && i + 3 < s.size()) {
            out += static_cast<char>(std::stoi(std::string(s.substr(i + 2, 2)), nullptr, 16));
            i += 3;
        } else {
            out += s[i + 1];
            ++i;
        }
    }
    return out;
}

}  // namespace vx::test
