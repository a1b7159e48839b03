// Short 8.3 names for copies onto FAT volumes that cannot hold long names.
#pragma once

#include <string>
#include <string_view>

namespace vx {

// File-system kinds that hold only 8.3 names (FAT, NetWare).
inline constexpr int kFsKindFat = 1;
inline constexpr int kFsKindNetware = 5;

// Whether a name fits 8.3: no "." and at most 8 bytes, or exactly one "." with at most
// 8 bytes before it and at most 3 after it.
bool fits_short_name(std::string_view name);

// The 8.3 replacement of a name that does not fit (at most 12 bytes): blanks become
// "_", the base part's dots become "_", after 8 bytes a "." and the text after the
// name's last dot (or the rest of the name), cut at 12. VERYLONGNAME.TXT gives
// VERYLONG.TXT, my.file.txt my_file_.txt, LONGFILENAME LONGFILE.NAM, a.b.c a_b_c.
std::string short_name(std::string_view name);

// Whether copies from a volume of kind `source_kind` to one of `destination_kind` get
// short names.
bool short_names_needed(int source_kind, int destination_kind);

// The file-system kind of the drive a path lies on (99 when unknown).
int volume_kind_of(const std::string& path);

// Replaces the destination's last component by its short name when the source's volume
// holds long names and the destination's does not; true when it changed.
bool make_short_name(const std::string& source, std::string& destination);

}  // namespace vx
