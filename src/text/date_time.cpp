// File dates and times in the two clock forms.
#include "text/date_time.h"

#include "text/format.h"

namespace vx::text {

// Date bits 0-4 hold the day, 5-8 the month and 9-15 the years since 1980; time bits 11-15 hold
// the hour and 5-10 the minute, and the two-second bits are dropped.
DateTimeFields dos_date_time_fields(std::uint32_t dos_date, std::uint32_t dos_time) {
    DateTimeFields f;
    f.day = static_cast<int>(dos_date & 0x1F);
    f.month = static_cast<int>((dos_date >> 5) & 0x0F);
    // Example: a stored year of 21 gives (21 + 80) % 100 = 1, printed as "01".
    f.year = static_cast<int>(((dos_date >> 9) & 0x7F) + 80) % 100;
    f.hour = static_cast<int>((dos_time >> 11) & 0x1F);
    f.minute = static_cast<int>((dos_time >> 5) & 0x3F);
    return f;
}

std::string list_date_time(const DateTimeFields& f, bool clock_24h, bool wide) {
    const char* gap = wide ? "  " : " ";
    if (clock_24h) {
        return sformat("%s%02d.%02d.%02d%s%02d:%02d%s", gap, f.day, f.month, f.year, gap, f.hour,
                       f.minute, gap);
    }
    // Hour 12 keeps 'a' and hour 0 stays 0, as in the clock. The narrow form ends right after the
    // mark, while the wide form adds one blank.
    const bool pm = f.hour > 12;
    return sformat("%s%02d-%02d-%02d%s%02d:%02d%c%s", gap, f.month, f.day, f.year, gap,
                   pm ? f.hour - 12 : f.hour, f.minute, pm ? 'p' : 'a', wide ? " " : "");
}

}  // namespace vx::text
