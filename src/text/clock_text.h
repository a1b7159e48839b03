// The texts of the clock in the top-right corner of the screen. The long display shows
// the time with seconds and, every fifth second, the date; the short display shows hours
// and minutes, every fifth second the date and every tenth the Internet time ("@0520":
// thousandths of the day on the Biel meridian, for which the clock's hour offset is
// added to the local time). Pure functions of the time and the settings: no clock is read
// here.
#pragma once

#include <string>

namespace vx::text {

// A local date and time: year (four digits), month 1-12, day 1-31, hour 0-23, minute
// and second 0-59 (a leap second 60 is shown as it is).
struct ClockTime {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

struct ClockStyle {
    bool long_display = true;  // with seconds
    bool hours_24 = true;      // else 12-hour with "a" or "p"
    int hour_offset = 0;       // added to the local time for the Internet time
};

// The Internet time of hour:minute moved by `hour_offset` hours, 0 to 999; any offset
// is taken round the day.
int internet_time(int hour, int minute, int hour_offset);

// The text the clock shows at `t`:
//   long:  "dd.mm.yyyy" at seconds divisible by 5, else "  hh:mm:ss" (24 hours) or
//          "  hh:mm:ssa" / "  hh:mm:ssp" (12 hours: 0 to 12 with "a", 13 to 23 less 12
//          with "p");
//   short: "@nnnn" at seconds divisible by 10, "dd.mm" (24 hours) or "mm-dd" (12 hours)
//          at the other multiples of 5, else "hh:mm" or "hh:mma" / "hh:mmp".
std::string clock_text(const ClockTime& t, const ClockStyle& style);

// The most cells a clock text of this style takes; the clock's field is this wide, so a
// shorter text clears what a longer one left.
int clock_field_width(const ClockStyle& style);

}  // namespace vx::text
