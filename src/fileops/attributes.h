// The attribute and time setters: read-only as write permission, hidden, system and
// archive where the file system keeps them (FAT), and the modification time set by path
// without opening the file. The dialog around them is in attributes_dialog.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fileops/op_result.h"
#include "platform/file_services.h"

namespace vx {

// Flips one attribute bit (fs::kAttrReadOnly, kAttrHidden, kAttrSystem, kAttrArchive) of
// `path`. Read-only outside FAT is write permission: a file that is read-only (the user
// may not write it, or it has no write bit at all) gets the owner's write bit, any other
// loses every write bit. Hidden, system and archive change only on FAT; elsewhere, and
// for a link (which has no mode of its own), the result is ENOTSUP and nothing changes.
// A failure is step set_attributes (check_source when `path` cannot be looked up).
OpResult toggle_attribute(const std::string& path, std::uint8_t bit);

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
// A failure is step set_time.
OpResult set_time_and_date(const std::string& path, TimeOfDay time, CalendarDate date);

}  // namespace vx

