// How much memory the system has to give: the available physical memory plus the free
// swap space, and how much of the physical memory is in use, from /proc/meminfo.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/file_services.h"

namespace vx {

struct MemoryStatus {
    std::uint64_t available = 0;  // bytes: MemAvailable + SwapFree
    int load_percent = 0;         // 0-100: the share of MemTotal not available
};

// From the text of /proc/meminfo; nothing when MemTotal or MemAvailable is missing or
// unreadable (a missing SwapFree counts as no swap).
std::optional<MemoryStatus> parse_memory_status(std::string_view meminfo);
fs::Result<MemoryStatus> memory_status();

}  // namespace vx
