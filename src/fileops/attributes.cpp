// The attribute and time setters: read-only as write permission, hidden, system and
// archive on FAT, the modification time by path.
#include "fileops/attributes.h"

#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>

#include <cerrno>

#include "platform/file_services.h"

namespace vx {

namespace {

// A DOS date keeps the year in 7 bits counted from 1980, so 1980 + 127 = 2107.
constexpr int kMinYear = 1980, kMaxYear = 2107;  // what a DOS date word can hold

// A failing statfs counts as not FAT.
bool on_fat(const std::string& path) {
    struct statfs sf {};
    return statfs(path.c_str(), &sf) == 0 && sf.f_type == MSDOS_SUPER_MAGIC;
}

// Reads up to `max_digits` digits after optional blanks.
std::optional<int> read_number(std::string_view& text, int max_digits) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    // Example: "  7:05" gives 7 and leaves ":05"; with two digits allowed, "123" gives 12 and
    // leaves "3", which the next `read_char` rejects.
    int value = 0, digits = 0;
    while (!text.empty() && digits < max_digits && text.front() >= '0' && text.front() <= '9') {
        value = value * 10 + (text.front() - '0');
        text.remove_prefix(1);
        ++digits;
    }
    if (digits == 0) return std::nullopt;
    return value;
}

bool read_char(std::string_view& text, char c) {
    if (text.empty() || text.front() != c) return false;
    text.remove_prefix(1);
    return true;
}

bool only_blanks(std::string_view text) {
    // Empty text counts as blank, so nothing may follow but spaces.
    return text.find_first_not_of(' ') == std::string_view::npos;
}

int days_in_month(int month, int year) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // 2000 is a leap year and 2100 is not. The month must already be 1 to 12, as `parse_date`
    // checks before calling.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

}  // namespace

OpResult toggle_attribute(const std::string& path, std::uint8_t bit) {
    const fs::Result<fs::DirEntry> cur = fs::get_attributes(path);
    if (!cur) return OpResult::failure(OpStep::check_source, path, cur.error);
    // Bits other than read-only, links and FAT files all go through `set_attributes` with the one
    // bit flipped by XOR.
    if (bit != fs::kAttrReadOnly || cur.value.is_link || on_fat(path)) {
        const fs::Status st = fs::set_attributes(path, cur.value.attr ^ bit);
        if (st.ok()) return {};
        return OpResult::failure(OpStep::set_attributes, path, st.error);
    }
    // Root may write a file without write bits, so the bits decide as well: otherwise
    // root could take the write bits away but never give them back.
    const mode_t mode = cur.value.mode & 07777;
    const bool read_only = (cur.value.attr & fs::kAttrReadOnly) != 0 || (mode & 0222) == 0;
    // Example: 0644 becomes 0444, and 0444 becomes 0644; a file made writable gains only the
    // owner's write bit.
    const mode_t next = read_only ? (mode | S_IWUSR) : (mode & ~mode_t{0222});
    if (chmod(path.c_str(), next) != 0)
        return OpResult::failure(OpStep::set_attributes, path, errno);
    return {};
}

std::optional<TimeOfDay> parse_time(std::string_view text) {
    const std::optional<int> hour = read_number(text, 2);
    if (!hour || !read_char(text, ':')) return std::nullopt;
    const std::optional<int> minute = read_number(text, 2);
    // Example: " 9:5 " gives 09:05, while "24:00", "9:60" and "9:05x" are rejected.
    if (!minute || !only_blanks(text) || *hour > 23 || *minute > 59) return std::nullopt;
    return TimeOfDay{*hour, *minute};
}

std::optional<CalendarDate> parse_date(std::string_view text) {
    const std::optional<int> day = read_number(text, 2);
    if (!day || !read_char(text, '.')) return std::nullopt;
    const std::optional<int> month = read_number(text, 2);
    if (!month || !read_char(text, '.')) return std::nullopt;
    const std::optional<int> year = read_number(text, 4);
    if (!year || !only_blanks(text)) return std::nullopt;
    // A year typed in two digits, such as "24", is below 1980 and so rejected.
    if (*month < 1 || *month > 12 || *year < kMinYear || *year > kMaxYear) return std::nullopt;
    if (*day < 1 || *day > days_in_month(*month, *year)) return std::nullopt;
    return CalendarDate{*day, *month, *year};
}

OpResult set_time_and_date(const std::string& path, TimeOfDay time, CalendarDate date) {
    const auto dos_date =
        static_cast<std::uint16_t>((date.year - kMinYear) << 9 | date.month << 5 | date.day);
    // The seconds field stays 0.
    const auto dos_time = static_cast<std::uint16_t>(time.hour << 11 | time.minute << 5);
    // `Follow::no` sets a link's own time instead of its target's, matching what the dialog shows.
    const fs::Status st = fs::set_file_time(path, dos_date, dos_time, fs::Follow::no);
    if (st.ok()) return {};
    return OpResult::failure(OpStep::set_time, path, st.error);
}

}  // namespace vx
