// Short 8.3 names for copies onto FAT volumes.
#include "fileops/short_name.h"

#include "panels/drive_table.h"
#include "platform/drives.h"

namespace vx {

bool fits_short_name(std::string_view name) {
    const std::size_t dot = name.find('.');
    // "README" fits; "LONGFILENAME" with 12 bytes does not.
    if (dot == std::string_view::npos) return name.size() <= 8;
    if (name.find('.', dot + 1) != std::string_view::npos) return false;
    // "ABCDEFGHI.TX" fails because its dot lies at 9.
    return dot <= 8 && name.size() - dot - 1 <= 3;
}

std::string short_name(std::string_view name) {
    constexpr std::size_t kMax = 12;
    std::string out;
    bool in_extension = false;
    // Output stops at 12 bytes, 8 + "." + 3.
    for (std::size_t i = 0; i < name.size() && out.size() < kMax; ++i) {
        // After 8 bytes of base a dot is added once, and reading jumps past the name's last dot
        // when it lies ahead; without one it goes on, so LONGFILENAME gives LONGFILE.NAM.
        if (!in_extension && out.size() == 8) {
            out += '.';
            in_extension = true;
            const std::size_t last_dot = name.rfind('.');
            if (last_dot != std::string_view::npos && last_dot >= i) i = last_dot + 1;
            // A name whose last dot is its last byte ends here, so "ABCDEFGHIJ." gives "ABCDEFGH."
            // with no extension.
            if (i >= name.size()) break;
        }
        const char c = name[i];
        // Slashes are dropped rather than replaced.
        if (c == '/') continue;
        if (c == ' ') {
            out += '_';
        } else if (c == '.') {
            if (in_extension) continue;  // the character after it comes next
            out += '_';
        } else {
            out += c;
        }
    }
    return out;
}

bool short_names_needed(int source_kind, int destination_kind) {
    // Only FAT or NetWare destinations qualify, and a FAT source is left out.
    const bool short_target = destination_kind == kFsKindFat || destination_kind == kFsKindNetware;
    return short_target && source_kind != kFsKindFat;
}

int volume_kind_of(const std::string& path) {
    const Drive* drive = drive_table().drive_of(path);
    // 99 matches neither short kind, so a path on no known drive is never shortened.
    return drive ? fs_kind(drive->mount.fs_type) : 99;
}

bool make_short_name(const std::string& source, std::string& destination) {
    const std::string_view name = fs::base_name(destination);
    if (name.empty() || fits_short_name(name)) return false;
    if (!short_names_needed(volume_kind_of(source), volume_kind_of(destination))) return false;
    const std::string replaced = short_name(name);
    // Only the trailing component is replaced; the directory part stays as it was.
    destination.replace(destination.size() - name.size(), name.size(), replaced);
    return true;
}

}  // namespace vx
