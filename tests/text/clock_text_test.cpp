// The clock's texts over times of the day and the four styles, and the Internet time.
#include <gtest/gtest.h>

#include "text/clock_text.h"

namespace vx::text {
namespace {

constexpr ClockStyle kLong24{true, true, 0}, kLong12{true, false, 0};
constexpr ClockStyle kShort24{false, true, 0}, kShort12{false, false, 0};

TEST(ClockText, TextsOverTimesAndStyles) {
    struct Case {
        ClockTime t;
        ClockStyle style;
        const char* text;
    };
    const Case cases[] = {
        // Long: the date at every fifth second, else the time with seconds.
        {{2026, 12, 14, 9, 5, 0}, kLong24, "14.12.2026"},
        {{2026, 3, 7, 9, 5, 35}, kLong24, "07.03.2026"},
        {{2026, 3, 7, 9, 5, 7}, kLong24, "  09:05:07"},
        {{2026, 3, 7, 23, 59, 59}, kLong24, "  23:59:59"},
        {{2026, 3, 7, 9, 5, 7}, kLong12, "  09:05:07a"},
        {{2026, 3, 7, 0, 1, 2}, kLong12, "  00:01:02a"},   // midnight hour keeps 0
        {{2026, 3, 7, 12, 30, 1}, kLong12, "  12:30:01a"},  // hours 0 to 12 are "a"
        {{2026, 3, 7, 13, 0, 1}, kLong12, "  01:00:01p"},
        {{2026, 3, 7, 23, 59, 58}, kLong12, "  11:59:58p"},
        {{2026, 3, 7, 23, 59, 55}, kLong12, "07.03.2026"},  // the date has no 12-hour form
        // Short: the Internet time at every tenth second, the date at the other fifth ones.
        {{2026, 3, 7, 12, 0, 0}, kShort24, "@0500"},
        {{2026, 3, 7, 12, 0, 50}, kShort12, "@0500"},
        {{2026, 3, 7, 18, 0, 20}, kShort24, "@0750"},
        {{2026, 3, 7, 12, 0, 5}, kShort24, "07.03"},
        {{2026, 3, 7, 12, 0, 45}, kShort12, "03-07"},  // month first
        {{2026, 3, 7, 8, 4, 1}, kShort24, "08:04"},
        {{2026, 3, 7, 8, 4, 59}, kShort12, "08:04a"},
        {{2026, 3, 7, 20, 4, 59}, kShort12, "08:04p"},
        {{2026, 3, 7, 20, 4, 59}, kShort24, "20:04"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.t.hour << ":" << c.t.minute << ":" << c.t.second << " long "
                                        << c.style.long_display << " 24h " << c.style.hours_24);
        EXPECT_EQ(clock_text(c.t, c.style), c.text);
    }
}

TEST(ClockText, InternetTimeWithHourOffsets) {
    struct Case {
        int hour, minute, offset, beat;
    };
    const Case cases[] = {
        {0, 0, 0, 0},       {12, 0, 0, 500},    {23, 59, 0, 999},
        {2, 24, 0, 100},    // 144 minutes are exactly 100 beats, not one less
        {0, 36, 0, 25},     {11, 0, 1, 500},    // one hour east of the local time
        {23, 0, 1, 0},      {23, 30, 2, 62},    // past midnight the day starts again
        {0, 30, -1, 979},   {1, 0, -25, 0},     // before midnight, and more than a day back
        {6, 0, 48, 250},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(internet_time(c.hour, c.minute, c.offset), c.beat)
            << c.hour << ":" << c.minute << " offset " << c.offset;
    }
    // The short display passes its offset on.
    EXPECT_EQ(clock_text({2026, 3, 7, 11, 0, 30}, {false, true, 1}), "@0500");
}

// The field is as wide as the widest text of its style, so a shorter text that follows
// a longer one covers it completely once padded; every second of a day is checked.
TEST(ClockText, EveryTextFitsItsFieldAndFieldsAreTight) {
    for (const ClockStyle& style : {kLong24, kLong12, kShort24, kShort12}) {
        int widest = 0;
        for (int h = 0; h < 24; ++h) {
            for (int m = 0; m < 60; ++m) {
                for (int s = 0; s < 60; ++s) {
                    const int n = static_cast<int>(clock_text({2026, 12, 31, h, m, s}, style).size());
                    ASSERT_LE(n, clock_field_width(style)) << h << ":" << m << ":" << s;
                    widest = std::max(widest, n);
                }
            }
        }
        EXPECT_EQ(widest, clock_field_width(style));
    }
}

// Fields out of range (a broken clock source) keep the text's width.
TEST(ClockText, OutOfRangeFieldsKeepTheWidth) {
    EXPECT_EQ(clock_text({123456, -3, 400, 7, 8, 9}, kLong24), "  07:08:09");
    EXPECT_EQ(clock_text({123456, -3, 400, 7, 8, 10}, kLong24), "99.00.9999");
    EXPECT_EQ(clock_text({2026, 1, 1, -5, 200, 1}, kShort24), "00:99");
}

}  // namespace
}  // namespace vx::text
