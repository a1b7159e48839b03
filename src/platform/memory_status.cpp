// /proc/meminfo read for the memory status.
#include "platform/memory_status.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <limits>

namespace vx {

namespace {

// The value of `key` ("MemTotal") in bytes: digits and " kB" (or no unit) after the
// colon and blanks.
std::optional<std::uint64_t> field(std::string_view text, std::string_view key) {
    // Scans line by line; `pos` moves past each newline, so a last line without a newline is still
    // read and an empty `text` finds nothing.
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        // The key must be followed directly by a colon, so the key "Swap" does not match a
        // "SwapFree:" line and "MemTotal" does not match "MemTotalX:".
        if (!line.starts_with(key) || line.size() <= key.size() || line[key.size()] != ':') continue;
        line.remove_prefix(key.size() + 1);
        while (line.starts_with(' ') || line.starts_with('\t')) line.remove_prefix(1);
        std::uint64_t value = 0;
        const auto [rest, ec] = std::from_chars(line.data(), line.data() + line.size(), value);
        // The first line with a matching key decides: if it has no digits or its number overflows
        // 64 bits, the result is nothing, and later lines are not searched.
        if (ec != std::errc{} || rest == line.data()) return std::nullopt;
        const std::string_view unit(rest, static_cast<std::size_t>(line.data() + line.size() - rest));
        if (unit.empty()) return value;
        // Any other text after the digits, including a trailing blank or another unit, makes the
        // field unreadable.
        if (unit != " kB") return std::nullopt;
        // Saturates instead of wrapping: a kB count above max/1024 gives the largest 64-bit value.
        if (value > std::numeric_limits<std::uint64_t>::max() / 1024) return std::numeric_limits<std::uint64_t>::max();
        return value * 1024;
    }
    return std::nullopt;
}

}  // namespace

std::optional<MemoryStatus> parse_memory_status(std::string_view meminfo) {
    const auto total = field(meminfo, "MemTotal");
    const auto available = field(meminfo, "MemAvailable");
    // A zero total is rejected because it is the divisor of the percentage below.
    if (!total || !available || *total == 0) return std::nullopt;
    const std::uint64_t swap = field(meminfo, "SwapFree").value_or(0);
    MemoryStatus s;
    // Clamping keeps total - free from wrapping when MemAvailable exceeds MemTotal; the load is
    // then 0.
    const std::uint64_t free = std::min(*available, *total);
    s.available = *available > std::numeric_limits<std::uint64_t>::max() - swap
                      ? std::numeric_limits<std::uint64_t>::max()
                      : *available + swap;
    // Rounded to the nearest percent without overflowing for any total.
    const long double used = static_cast<long double>(*total - free) * 100.0L / static_cast<long double>(*total);
    // With total 8000 and available 2001: 5999 * 100 / 8000 = 74.9875, and 74.9875 + 0.5 truncates
    // to 75.
    s.load_percent = static_cast<int>(used + 0.5L);
    return s;
}

fs::Result<MemoryStatus> memory_status() {
    fs::Result<MemoryStatus> r;
    const fs::Result<std::string> text = fs::read_whole_file("/proc/meminfo");
    if (!text.ok()) {
        r.error = text.error;
        return r;
    }
    if (auto s = parse_memory_status(text.value)) {
        r.value = *s;
    } else {
        r.error = ENODATA;
    }
    return r;
}

}  // namespace vx
