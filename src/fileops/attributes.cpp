// The attribute, time and date dialog, and the attribute and time setters it uses.
#include "fileops/attributes.h"

#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>

#include <cerrno>
#include <cstdio>

#include "panels/panel_view.h"
#include "platform/file_services.h"
#include "platform/key_code.h"
#include "ui/line_editor.h"
#include "ui/message_box.h"
#include "ui/window.h"

namespace vx {

namespace {

constexpr int kMinYear = 1980, kMaxYear = 2107;  // what a DOS date word can hold

bool on_fat(const std::string& path) {
    struct statfs sf {};
    return statfs(path.c_str(), &sf) == 0 && sf.f_type == MSDOS_SUPER_MAGIC;
}

// Reads up to `max_digits` digits after optional blanks.
std::optional<int> read_number(std::string_view& text, int max_digits) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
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
    return text.find_first_not_of(' ') == std::string_view::npos;
}

int days_in_month(int month, int year) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

// What the dialog shows of an entry: a link shows its own time, which is what T sets.
struct Shown {
    std::uint8_t attr = 0;
    std::uint16_t date = 0, time = 0;
};

Shown look_up(const std::string& path, std::uint8_t fallback) {
    Shown s;
    s.attr = fallback;
    const fs::Result<fs::DirEntry> e = fs::get_attributes(path);
    if (!e) return s;
    s.attr = e.value.attr;
    s.date = e.value.dos_date;
    s.time = e.value.dos_time;
    struct stat st {};
    if (e.value.is_link && lstat(path.c_str(), &st) == 0) {
        const fs::DosDateTime own = fs::to_dos_date_time(st.st_mtime);
        s.date = own.date;
        s.time = own.time;
    }
    return s;
}

std::string time_text(std::uint16_t time) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%2.2d:%02d", time >> 11, (time >> 5) & 63);
    return buf;
}

std::string date_text(std::uint16_t date) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "%2.2d.%02d.%4d", date & 31, (date >> 5) & 15,
                  (date >> 9) + kMinYear);
    return buf;
}

void show_entry(const Shown& s) {
    windowPrintf(1, 2, " Time : %-8s", time_text(s.time).c_str());
    windowPrintf(1, 3, " Date : %-9s", date_text(s.date).c_str());
    windowPrintf(1, 4, " Attr : %s", attribute_letters(s.attr).c_str());
}

void report(const fs::Status& st, const std::string& name) {
    if (st.ok()) return;
    if (st.unsupported()) {
        showMessage("Attribute not supported on this file system");
    } else {
        showMessagef("Error : Attributes of %s not changed !", name.c_str());
    }
}

// T: the time on row 2, then the date on row 3, each ended with Enter.
void edit_time(const std::string& path, const std::string& name, const Shown& s) {
    constexpr int kColumn = 9, kVisible = 11, kMaxLength = 13;
    std::string time = time_text(s.time);
    std::size_t cursor = 0;
    if (editLine(kColumn, 2, time, kVisible, kMaxLength, 0, cursor) != keys::Enter) return;
    std::string date = date_text(s.date);
    cursor = 0;
    if (editLine(kColumn, 3, date, kVisible, kMaxLength, 0, cursor) != keys::Enter) return;
    const std::optional<TimeOfDay> t = parse_time(time);
    const std::optional<CalendarDate> d = parse_date(date);
    if (!t || !d) {
        showMessage("Invalid time or date !");
        return;
    }
    report(set_time_and_date(path, *t, *d), name);
}

char letter_of(KeyCode k) {
    const std::uint32_t v = k.value();
    if (v >= 'a' && v <= 'z') return static_cast<char>(v - 'a' + 'A');
    if (v >= 'A' && v <= 'Z') return static_cast<char>(v);
    return 0;
}

std::uint8_t bit_of(char letter) {
    switch (letter) {
        case 'A':
            return fs::kAttrArchive;
        case 'H':
            return fs::kAttrHidden;
        case 'R':
            return fs::kAttrReadOnly;
        case 'S':
            return fs::kAttrSystem;
        default:
            return 0;
    }
}

}  // namespace

fs::Status toggle_attribute(const std::string& path, std::uint8_t bit) {
    const fs::Result<fs::DirEntry> cur = fs::get_attributes(path);
    if (!cur) return fs::Status{cur.error};
    if (bit != fs::kAttrReadOnly || cur.value.is_link || on_fat(path)) {
        return fs::set_attributes(path, cur.value.attr ^ bit);
    }
    // Root may write a file without write bits, so the bits decide as well: otherwise
    // root could take the write bits away but never give them back.
    const mode_t mode = cur.value.mode & 07777;
    const bool read_only = (cur.value.attr & fs::kAttrReadOnly) != 0 || (mode & 0222) == 0;
    const mode_t next = read_only ? (mode | S_IWUSR) : (mode & ~mode_t{0222});
    if (chmod(path.c_str(), next) != 0) return fs::Status{errno};
    return {};
}

std::optional<TimeOfDay> parse_time(std::string_view text) {
    const std::optional<int> hour = read_number(text, 2);
    if (!hour || !read_char(text, ':')) return std::nullopt;
    const std::optional<int> minute = read_number(text, 2);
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
    if (*month < 1 || *month > 12 || *year < kMinYear || *year > kMaxYear) return std::nullopt;
    if (*day < 1 || *day > days_in_month(*month, *year)) return std::nullopt;
    return CalendarDate{*day, *month, *year};
}

fs::Status set_time_and_date(const std::string& path, TimeOfDay time, CalendarDate date) {
    const auto dos_date =
        static_cast<std::uint16_t>((date.year - kMinYear) << 9 | date.month << 5 | date.day);
    const auto dos_time = static_cast<std::uint16_t>(time.hour << 11 | time.minute << 5);
    return fs::set_file_time(path, dos_date, dos_time, fs::Follow::no);
}

void attribute_dialog(const std::string& path, std::uint8_t attributes) {
    const std::string name(fs::base_name(path));
    WindowSlot box;
    if (openInfoBoxf(box,
                     " File : %-12s\n Time : %-8s\n Date : %-9s\n Attr :      \n \n"
                     " Change: ^Time ^Archive ^Read only ^Hidden ^System",
                     name.c_str(), "", "") != 0) {
        return;
    }
    for (;;) {
        const Shown s = look_up(path, attributes);
        selectWindow(box.get());
        show_entry(s);
        const KeyCode key = readAnswerKey();
        if (key == keys::Enter || key == keys::Esc) break;
        const char letter = letter_of(key);
        if (letter == 'T') {
            if (!(s.attr & fs::kAttrDirectory)) edit_time(path, name, s);
        } else if (const std::uint8_t bit = bit_of(letter)) {
            report(toggle_attribute(path, bit), name);
        }
    }
    closeInfoBox(box);
}

}  // namespace vx
