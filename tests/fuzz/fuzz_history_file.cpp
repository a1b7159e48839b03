// libFuzzer target for the history file reader: any bytes give at most the entry limit of
// texts that a record can hold, and writing them out reads back the same list.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "ui/history.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const vx::ParsedHistory parsed = vx::parseHistory(bytes);
    check(parsed.list.size() <= vx::kHistoryMaxEntries);
    for (const vx::HistoryEntry& e : parsed.list)
        check(e.text.size() <= vx::kHistoryMaxTextBytes && e.text.find('\0') == std::string::npos);

    const std::string again = vx::formatHistory(parsed.list);
    if (!parsed.damaged && parsed.list.size() < vx::kHistoryMaxEntries) check(again == bytes);
    const vx::ParsedHistory back = vx::parseHistory(again);
    check(!back.damaged && back.list == parsed.list);
    return 0;
}
