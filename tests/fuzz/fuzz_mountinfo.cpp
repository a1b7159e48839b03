// libFuzzer target for the mount table reader: parsing any bytes, then giving letters
// and looking up drives on whatever was parsed, must neither crash nor break the rules
// that letters are unique and never A, B, H, I, J or M.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string_view>

#include "platform/drives.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::vector<vx::Mount> mounts = vx::parse_mountinfo(text);

    vx::DriveTable::Options options;
    options.roots.mountinfo.clear();
    vx::DriveTable table(options);
    table.load(text);
    // A second read of the same text halves: letters must survive a changed table.
    table.load(text.substr(size / 2));
    table.load(text);

    std::set<char> seen;
    for (const vx::Drive* d : table.lettered()) {
        const std::string_view forbidden = "ABHIJM";
        if (forbidden.find(d->letter) != std::string_view::npos) std::abort();
        if (!seen.insert(d->letter).second) std::abort();
        if (table.by_letter(d->letter) != d) std::abort();
    }
    for (const vx::Mount& m : mounts) {
        const vx::Drive* d = table.drive_of(m.mount_point);
        if (d && table.by_letter('C') && table.by_letter('C')->mount_point() != "/") std::abort();
        (void)vx::fs_kind(m.fs_type);
        (void)vx::fs_display_name(m.fs_type);
        (void)vx::letter_candidate(m);
    }
    return 0;
}
