// The attribute, time and date dialog and the setters behind it: read-only as write
// permission, hidden, system and archive where the file system keeps them (FAT), and the
// modification time set by path without opening the file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_services.h"

namespace vx {

// Flips one attribute bit (fs::kAttrReadOnly, kAttrHidden, kAttrSystem, kAttrArchive) of
// `path`. Read-only outside FAT is write permission: a file that is read-only (the user
// may not write it, or it has no write bit at all) gets the owner's write bit, any other
// loses every write bit. Hidden, system and archive change only on FAT; elsewhere, and
// for a link (which has no mode of its own), the result is ENOTSUP and nothing changes.
fs::Status toggle_attribute(const std::string& path, std::uint8_t bit);

struct TimeOfDay {
    int hour = 0;
    int minute = 0;
};
struct CalendarDate {
    int day = 1;
    int month = 1;
    int year = 1980;
};

// "hh:mm" and "dd.mm.yyyy" as typed (one or two digits, blanks around them allowed);
// nullopt for anything else or a moment DOS cannot hold (before 1980, after 2107, 31.02.).
std::optional<TimeOfDay> parse_time(std::string_view text);
std::optional<CalendarDate> parse_date(std::string_view text);

// Sets the modification time to the local moment (seconds 0) with utimensat on the path:
// the file is never opened, and a link gets a time of its own.
fs::Status set_time_and_date(const std::string& path, TimeOfDay time, CalendarDate date);

// The dialog for one entry: its name, time, date and attribute letters; A, H, R and S
// flip an attribute, T edits the time and then the date (files only), Enter or Esc end
// it. `attributes` is shown when the entry can no longer be looked up.
void attribute_dialog(const std::string& path, std::uint8_t attributes);

}  // namespace vx
