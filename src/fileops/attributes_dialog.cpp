// The attribute, time and date dialog for one entry, around the setters of attributes.h.
#include "fileops/attributes_dialog.h"

#include <sys/stat.h>

#include <cstdio>
#include <optional>
#include <string>

#include "fileops/attributes.h"
#include "panels/panel_view.h"
#include "platform/file_services.h"
#include "platform/key_code.h"
#include "ui/line_editor.h"
#include "ui/message_box.h"
#include "ui/window.h"

namespace vx {

namespace {

constexpr int kMinYear = 1980;  // the year of a DOS date word's 0

// What the dialog shows of an entry: a link shows its own time, which is what T sets.
struct Shown {
    std::uint8_t attr = 0;
    std::uint16_t date = 0, time = 0;
};

// When the lookup fails, the caller's attributes are shown with date and time 0, which shows as
// "00:00" and "00.00.1980".
Shown look_up(const std::string& path, std::uint8_t fallback) {
    Shown s;
    s.attr = fallback;
    const fs::Result<fs::DirEntry> e = fs::get_attributes(path);
    if (!e) return s;
    s.attr = e.value.attr;
    s.date = e.value.dos_date;
    s.time = e.value.dos_time;
    struct stat st {};
    // For a link, the time comes from lstat, the link itself, since that is what T changes.
    if (e.value.is_link && lstat(path.c_str(), &st) == 0) {
        const fs::DosDateTime own = fs::to_dos_date_time(st.st_mtime);
        s.date = own.date;
        s.time = own.time;
    }
    return s;
}

std::string time_text(std::uint16_t time) {
    char buf[16];
    // Example: 18592 (9<<11 | 5<<5) shows as "09:05".
    std::snprintf(buf, sizeof buf, "%2.2d:%02d", time >> 11, (time >> 5) & 63);
    return buf;
}

std::string date_text(std::uint16_t date) {
    char buf[24];
    // Example: 22639 shows as "15.03.2024".
    std::snprintf(buf, sizeof buf, "%2.2d.%02d.%4d", date & 31, (date >> 5) & 15,
                  (date >> 9) + kMinYear);
    return buf;
}

void show_entry(const Shown& s) {
    windowPrintf(1, 2, " Time : %-8s", time_text(s.time).c_str());
    windowPrintf(1, 3, " Date : %-9s", date_text(s.date).c_str());
    windowPrintf(1, 4, " Attr : %s", attribute_letters(s.attr).c_str());
}

void report(const OpResult& st, const std::string& name) {
    if (st.ok()) return;
    // An unsupported change gets its own message; every other failure names the entry.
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
    // Both fields are edited before either is parsed, so leaving either one with anything but
    // Enter changes nothing.
    if (editLine(kColumn, 2, time, kVisible, kMaxLength, 0, cursor) != keys::Enter) return;
    std::string date = date_text(s.date);
    cursor = 0;
    if (editLine(kColumn, 3, date, kVisible, kMaxLength, 0, cursor) != keys::Enter) return;
    const std::optional<TimeOfDay> t = parse_time(time);
    const std::optional<CalendarDate> d = parse_date(date);
    // If either field is invalid, neither is set.
    if (!t || !d) {
        showMessage("Invalid time or date !");
        return;
    }
    report(set_time_and_date(path, *t, *d), name);
}

char letter_of(KeyCode k) {
    const std::uint32_t v = k.value();
    // Only ASCII letters count, folded to upper case; anything else becomes 0, which `bit_of` also
    // maps to 0 and the loop ignores.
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

void attribute_dialog(const std::string& path, std::uint8_t attributes) {
    const std::string name(fs::base_name(path));
    WindowSlot box;
    // The time and date are opened blank and filled in by `show_entry` on every pass. If the box
    // cannot open, the dialog returns without doing anything.
    if (openInfoBoxf(box,
                     " File : %-12s\n Time : %-8s\n Date : %-9s\n Attr :      \n \n"
                     " Change: ^Time ^Archive ^Read only ^Hidden ^System",
                     name.c_str(), "", "") != 0) {
        return;
    }
    for (;;) {
        // The entry is looked up again on each pass, so the box shows the effect of the last
        // change.
        const Shown s = look_up(path, attributes);
        selectWindow(box.get());
        show_entry(s);
        const KeyCode key = readAnswerKey();
        if (key == keys::Enter || key == keys::Esc) break;
        const char letter = letter_of(key);
        if (letter == 'T') {
            // T does nothing for a directory.
            if (!(s.attr & fs::kAttrDirectory)) edit_time(path, name, s);
        } else if (const std::uint8_t bit = bit_of(letter)) {
            report(toggle_attribute(path, bit), name);
        }
    }
    closeInfoBox(box);
}

}  // namespace vx
