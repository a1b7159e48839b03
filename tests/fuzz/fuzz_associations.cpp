// libFuzzer target for the quick-start association file: any bytes give at most 299
// associations, each a lower-case mask without blanks and a one-line command that fits
// a line, and matching them against names always gives one of the look-up's answers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "exec/associations.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto lines = vx::exec::parse_associations(text);
    check(lines.size() <= vx::exec::kMaxAssociationLines);
    for (const auto& a : lines) {
        check(!a.mask.empty() && a.mask.front() != '#');
        check(a.mask.find_first_of(" \t\r\n") == std::string::npos);
        for (const char c : a.mask) check(!(c >= 'A' && c <= 'Z'));
        check(!a.command.empty() && a.command.size() <= vx::exec::kMaxAssociationLineLength);
        check(a.command.find_first_of("\r\n") == std::string::npos && a.command.find('\0') == std::string::npos);
        check(a.command == " " || (a.command.front() != ' ' && a.command.back() != ' '));
    }
    for (const bool desktop : {false, true}) {
        for (const std::string_view name : {"a.txt", "Makefile", "x.tar.GZ", "/d.d/f", ".bashrc", "\xff.\xfe"}) {
            const auto r = vx::exec::match_associations(lines, name, [desktop](const std::string&) { return desktop; });
            check(r.result >= 0 && r.result <= 2);
            check(r.result == 1 || r.command == vx::exec::kQuickStartPrefix);
        }
    }
    return 0;
}
