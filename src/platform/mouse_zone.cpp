// Mouse zone records and the look-up of the zone under a click.
#include "platform/mouse_zone.h"

#include <algorithm>

namespace vx {
namespace {

constexpr unsigned kMark = 255;         // default record (y1), terminator (x1), off (state)
constexpr unsigned kBottomBase = 100;   // rows above this count from the bottom

}  // namespace

MouseZone MouseZone::cells(int x1, int y1, int x2, int y2, KeyCode left, KeyCode right) {
    MouseZone z;
    z.x1 = static_cast<std::uint16_t>(std::max(x1, 0));
    z.x2 = static_cast<std::uint16_t>(std::max(x2, 0));
    z.y1FromBottom = y1 < 0;
    z.y2FromBottom = y2 < 0;
    z.y1 = static_cast<std::uint16_t>(y1 < 0 ? -y1 : y1);
    z.y2 = static_cast<std::uint16_t>(y2 < 0 ? -y2 : y2);
    z.leftKey = left.value();
    z.rightKey = right.value();
    return z;
}

MouseZone MouseZone::classic(unsigned x1, unsigned y1, unsigned x2, unsigned y2,
                             std::uint32_t leftKey, std::uint32_t rightKey, unsigned state) {
    const auto row = [](unsigned v, bool& from_bottom) {
        from_bottom = v > kBottomBase && v != kMark;
        return static_cast<std::uint16_t>(from_bottom ? v - kBottomBase : v);
    };
    MouseZone z;
    z.x1 = static_cast<std::uint16_t>(x1);
    z.x2 = static_cast<std::uint16_t>(x2);
    z.y1 = row(y1, z.y1FromBottom);
    z.y2 = row(y2, z.y2FromBottom);
    z.leftKey = leftKey;
    z.rightKey = rightKey;
    z.defaultRecord = y1 == kMark;
    z.terminator = x1 == kMark && !z.defaultRecord;
    z.switchedOff = state == kMark;
    return z;
}

MouseZone MouseZone::end() {
    MouseZone z;
    z.terminator = true;
    return z;
}

void MouseZoneTable::install(std::vector<MouseZone> zones, int screen_rows) {
    source_ = std::move(zones);
    resize(screen_rows);
}

void MouseZoneTable::resize(int screen_rows) {
    resolved_ = source_;
    for (auto& z : resolved_) {
        // A row n from the bottom is screen_rows - n; a zone whose last row lies above the
        // screen can never be hit.
        const int y1 = z.y1FromBottom ? screen_rows - z.y1 : z.y1;
        const int y2 = z.y2FromBottom ? screen_rows - z.y2 : z.y2;
        if (y2 < 0) z.switchedOff = true;
        z.y1 = static_cast<std::uint16_t>(std::clamp(y1, 0, 0xFFFF));
        z.y2 = static_cast<std::uint16_t>(std::clamp(y2, 0, 0xFFFF));
        z.y1FromBottom = z.y2FromBottom = false;
    }
}

void MouseZoneTable::clear() {
    source_.clear();
    resolved_.clear();
}

const MouseZone* MouseZoneTable::lookup(int x, int y) const {
    const std::size_t n = std::min(resolved_.size(), kMaxRecords);
    for (std::size_t i = 0; i < n; ++i) {
        const MouseZone& z = resolved_[i];
        if (z.stops_scan()) return z.defaultRecord ? &z : nullptr;
        if (!z.switchedOff && z.contains(x, y)) return &z;
    }
    return nullptr;
}

}  // namespace vx
