// Mouse zones: the screen areas a screen installs so that a click becomes a key. A table
// is data only; the key reader does the clicks, double clicks and held modifiers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/key_code.h"

namespace vx {

// The keys a click gives on a list: the left button, a quick second left click on the
// same cell, the right button.
inline constexpr std::uint32_t kClickKey = 0xFE0D;
inline constexpr std::uint32_t kDoubleClickKey = 0x7E0D;
inline constexpr std::uint32_t kRightClickKey = 0xFD0D;
// The keys of a dialog's or menu's items: kZoneKeyBase + the item's index. A quick second
// left click on the same cell of one gives Enter.
inline constexpr std::uint32_t kZoneKeyBase = 0x0500;
inline constexpr std::uint32_t kZoneKeyLast = 0x051E;

struct MouseZone {
    std::uint16_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // 0-based cells, both ends included
    std::uint32_t leftKey = 0, rightKey = 0;
    // The row counts from the bottom: 1 is the last row, 2 the one above it.
    bool y1FromBottom = false, y2FromBottom = false;
    bool defaultRecord = false;  // applies where no zone before it matches; ends the scan
    bool terminator = false;     // ends the table
    bool switchedOff = false;    // never matches

    // A record in the classic notation of the zone tables: y1 = 255 marks the default
    // record, x1 = 255 the end of the table, a row above 100 (other than 255) counts from
    // the bottom (101 = the last row), state 255 switches the zone off.
    static MouseZone classic(unsigned x1, unsigned y1, unsigned x2, unsigned y2,
                             std::uint32_t leftKey, std::uint32_t rightKey, unsigned state = 0);
    static MouseZone end();
    // A zone in 0-based cells; a row below 0 counts from the bottom (-1 the last row), a
    // column below 0 is column 0.
    static MouseZone cells(int x1, int y1, int x2, int y2, KeyCode left, KeyCode right = KeyCode());

    bool stops_scan() const { return terminator || defaultRecord; }
    bool contains(int x, int y) const { return x >= x1 && x <= x2 && y >= y1 && y <= y2; }
};

// The zone table of the current screen.
class MouseZoneTable {
public:
    // At most this many records are looked at.
    static constexpr std::size_t kMaxRecords = 500;

    // Makes `zones` current for a screen of `screen_rows` rows.
    void install(std::vector<MouseZone> zones, int screen_rows);
    // Recomputes the bottom-relative rows for a new screen height.
    void resize(int screen_rows);
    void clear();
    bool empty() const { return source_.empty(); }
    const std::vector<MouseZone>& installed() const { return source_; }

    // The zone for a click at (x, y): the first enabled zone before the first default
    // record or terminator that contains it, else that record when it is a default
    // record. Rows of the result are absolute. nullptr when none applies.
    const MouseZone* lookup(int x, int y) const;

private:
    std::vector<MouseZone> source_;    // as installed
    std::vector<MouseZone> resolved_;  // rows made absolute for the current height
};

}  // namespace vx
