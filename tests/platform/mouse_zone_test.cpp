// Mouse zone tables: bottom-relative rows, the default record, the first match, the
// 500-record limit and switched-off zones.
#include <gtest/gtest.h>

#include <vector>

#include "platform/mouse_zone.h"

namespace vx {
namespace {

// The left key of the zone under (x, y); 0 when none applies.
std::uint32_t key_at(const MouseZoneTable& t, int x, int y) {
    const MouseZone* z = t.lookup(x, y);
    return z ? z->leftKey : 0;
}

TEST(MouseZone, BottomRelativeRowsFollowTheScreenHeight) {
    MouseZoneTable t;
    t.install({MouseZone::classic(0, 101, 79, 101, 0xA1, 0),    // the last row
               MouseZone::classic(0, 103, 79, 102, 0xA2, 0),    // the two rows above it
               MouseZone::classic(0, 2, 79, 100, 0xA3, 0),      // 100 is an absolute row
               MouseZone::classic(0, 1, 9, 102, 0xA4, 0)},      // mixed: row 1 down to 102
              25);
    struct Hit {
        int rows, y;
        std::uint32_t key;
    };
    const Hit hits[] = {{25, 24, 0xA1}, {25, 23, 0xA2}, {25, 22, 0xA2}, {25, 21, 0xA3}, {25, 1, 0xA4},
                        {50, 49, 0xA1}, {50, 48, 0xA2}, {50, 47, 0xA2}, {50, 24, 0xA3}, {50, 100, 0xA3},
                        {10, 9, 0xA1},  {10, 8, 0xA2},  {10, 6, 0xA3}};
    int rows = 25;
    for (const Hit& h : hits) {
        if (h.rows != rows) t.resize(rows = h.rows);
        EXPECT_EQ(key_at(t, 5, h.y), h.key) << h.rows << " rows, row " << h.y;
    }
    // The zone found carries absolute rows.
    const MouseZone* last = t.lookup(5, 9);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->y1, 9);
    EXPECT_EQ(last->y2, 9);
    EXPECT_FALSE(last->y1FromBottom);
    // A screen too small for a bottom-relative zone never hits it.
    t.install({MouseZone::classic(0, 110, 79, 105, 0xB1, 0), MouseZone::classic(0, 255, 0, 0, 0xB2, 0)}, 3);
    EXPECT_EQ(key_at(t, 5, 0), 0xB2u);
}

TEST(MouseZone, ScanStopsAtTheDefaultRecordOrTheEnd) {
    MouseZoneTable t;
    const MouseZone inner = MouseZone::classic(10, 5, 20, 8, 0x0501, 0x0601);
    const MouseZone outer = MouseZone::classic(0, 0, 79, 24, 0x0502, 0x0602);
    struct Table {
        std::vector<MouseZone> zones;
        std::uint32_t inside, outside, beyond;  // left keys at (15,6), (50,20), (50,30)
    };
    const Table tables[] = {
        // The first zone that contains the click wins.
        {{inner, outer, MouseZone::end()}, 0x0501, 0x0502, 0},
        {{outer, inner, MouseZone::end()}, 0x0502, 0x0502, 0},
        // A default record applies where nothing before it matches, and ends the scan.
        {{inner, MouseZone::classic(0, 255, 0, 0, 0x0999, 0x0998), outer}, 0x0501, 0x0999, 0x0999},
        {{inner, MouseZone::classic(255, 255, 255, 255, 0x0999, 0)}, 0x0501, 0x0999, 0x0999},
        // The terminator ends the table: nothing after it counts.
        {{inner, MouseZone::classic(255, 0, 0, 0, 0, 0), outer}, 0x0501, 0, 0},
        // Switched-off zones never match.
        {{MouseZone::classic(10, 5, 20, 8, 0x0777, 0, 255), outer}, 0x0502, 0x0502, 0},
        {{MouseZone::classic(0, 0, 79, 24, 0x0777, 0, 255), MouseZone::classic(0, 255, 0, 0, 0x0999, 0)},
         0x0999, 0x0999, 0x0999},
        // No terminator at all: the table ends with its records.
        {{inner}, 0x0501, 0, 0},
        {{}, 0, 0, 0},
    };
    for (std::size_t i = 0; i < std::size(tables); ++i) {
        SCOPED_TRACE(i);
        t.install(tables[i].zones, 25);
        EXPECT_EQ(key_at(t, 15, 6), tables[i].inside);
        EXPECT_EQ(key_at(t, 50, 20), tables[i].outside);
        EXPECT_EQ(key_at(t, 50, 30), tables[i].beyond);
    }
    t.install({MouseZone::classic(0, 255, 0, 0, 0x0999, 0x0998)}, 25);
    const MouseZone* z = t.lookup(3, 3);
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(z->rightKey, 0x0998u);
    t.clear();
    EXPECT_TRUE(t.empty());
    EXPECT_EQ(t.lookup(3, 3), nullptr);
}

TEST(MouseZone, AtMost500RecordsAreLookedAt) {
    for (const std::size_t filler : {MouseZoneTable::kMaxRecords - 1, MouseZoneTable::kMaxRecords}) {
        SCOPED_TRACE(filler);
        std::vector<MouseZone> zones(filler, MouseZone::classic(0, 0, 0, 0, 0x0111, 0));
        zones.push_back(MouseZone::classic(0, 1, 79, 24, 0x0222, 0));
        zones.push_back(MouseZone::classic(0, 255, 0, 0, 0x0999, 0));
        MouseZoneTable t;
        t.install(zones, 25);
        EXPECT_EQ(key_at(t, 0, 0), 0x0111u);
        EXPECT_EQ(key_at(t, 5, 5), filler < MouseZoneTable::kMaxRecords ? 0x0222u : 0u);
    }
}

}  // namespace
}  // namespace vx
