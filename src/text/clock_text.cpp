// The clock's texts.
#include "text/clock_text.h"

#include <cstdio>

namespace vx::text {

namespace {

constexpr int kMinutesPerDay = 24 * 60;

// Two digits of a field that should already be in range; anything outside is cut into
// range so that the text keeps its width.
int two(int v) {
    // Clamping, not wrapping: 123 prints as 99 and -5 as 00.
    if (v < 0) return 0;
    return v > 99 ? 99 : v;
}

// The year is clamped the same way, so 12345 prints as 9999.
int four(int v) {
    if (v < 0) return 0;
    return v > 9999 ? 9999 : v;
}

// 12-hour form: 0 to 12 with "a", 13 to 23 less 12 with "p".
struct Hour12 {
    int hour;
    char mark;
};
// Hour 0 stays 0 and 12 stays 12, both with 'a': 13 -> 1p, 23 -> 11p.
Hour12 hour_12(int hour) {
    return hour > 12 ? Hour12{hour - 12, 'p'} : Hour12{hour, 'a'};
}

}  // namespace

int internet_time(int hour, int minute, int hour_offset) {
    // The arithmetic is done in long long minutes, so a large offset cannot overflow an int.
    long long m = static_cast<long long>(hour) * 60 + minute + static_cast<long long>(hour_offset) * 60;
    m %= kMinutesPerDay;
    // The % operator keeps the sign, so a negative sum gets a day added back. Example: 00:30 with
    // offset -1 is -30, which becomes 1410.
    if (m < 0) m += kMinutesPerDay;
    // Example: 11:30 is 690 minutes, and 690 * 1000 / 1440 gives 479.
    return static_cast<int>(m * 1000 / kMinutesPerDay);
}

std::string clock_text(const ClockTime& t, const ClockStyle& style) {
    char buf[32];
    const Hour12 h12 = hour_12(t.hour);
    if (style.long_display) {
        // The date takes every fifth second including :00, so those seconds never show the time.
        if (t.second % 5 == 0) {
            std::snprintf(buf, sizeof buf, "%02d.%02d.%4d", two(t.day), two(t.month), four(t.year));
        } else if (style.hours_24) {
            std::snprintf(buf, sizeof buf, "  %02d:%02d:%02d", two(t.hour), two(t.minute), two(t.second));
        } else {
            std::snprintf(buf, sizeof buf, "  %02d:%02d:%02d%c", two(h12.hour), two(t.minute), two(t.second),
                          h12.mark);
        }
        return buf;
    }
    // Multiples of 10 are tested first, so the Internet time shows at :00, :10 and so on, and the
    // date only at :05, :15 and so on.
    if (t.second % 10 == 0) {
        std::snprintf(buf, sizeof buf, "@%04d", internet_time(t.hour, t.minute, style.hour_offset));
    } else if (t.second % 5 == 0) {
        if (style.hours_24)
            std::snprintf(buf, sizeof buf, "%02d.%02d", two(t.day), two(t.month));
        else
            std::snprintf(buf, sizeof buf, "%02d-%02d", two(t.month), two(t.day));
    } else if (style.hours_24) {
        std::snprintf(buf, sizeof buf, "%02d:%02d", two(t.hour), two(t.minute));
    } else {
        std::snprintf(buf, sizeof buf, "%02d:%02d%c", two(h12.hour), two(t.minute), h12.mark);
    }
    return buf;
}

int clock_field_width(const ClockStyle& style) {
    // The widths match the longest texts: "  hh:mm:ss" and "dd.mm.yyyy" take 10 cells and the a/p
    // mark adds one; in the short display "hh:mm", "@nnnn" and "dd.mm" take 5 cells and "hh:mma"
    // takes 6.
    if (style.long_display) return style.hours_24 ? 10 : 11;
    return style.hours_24 ? 5 : 6;
}

}  // namespace vx::text
