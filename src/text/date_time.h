// File dates and times as Vormix shows them: the DOS date and time words split into their
// fields, and the text of the file lists in the 24-hour form ("04.07.01 13:05", day
// first) or the 12-hour form ("07-04-01 01:05p", month first, a or p after the minutes).
#pragma once

#include <cstdint>
#include <string>

namespace vx::text {

// Day 1-31, month 1-12, the year as two digits (2000 is 0), hour 0-23, minute 0-59.
struct DateTimeFields {
    int day = 0, month = 0, year = 0, hour = 0, minute = 0;
};
DateTimeFields dos_date_time_fields(std::uint32_t dos_date, std::uint32_t dos_time);

// The date and time column of a file list: " dd.mm.yy hh:mm " or " mm-dd-yy hh:mma"
// (hours 0 to 12 with "a", 13 to 23 less 12 with "p"), 16 cells. The wide form, 20 cells,
// has two blanks before the date and before the time and one more at the end.
std::string list_date_time(const DateTimeFields& f, bool clock_24h, bool wide = false);

}  // namespace vx::text
