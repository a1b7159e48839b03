// The drive and volume record a panel keeps about the drive it shows: space, file-system
// kind, drive type and volume label.
#pragma once

#include <cstdint>
#include <string>

namespace vx {

struct DriveInfo {
    std::uint32_t total_clusters = 0;
    std::uint32_t free_clusters = 0;
    std::uint32_t sectors_per_cluster = 0;
    std::uint32_t bytes_per_sector = 0;
    int fs_kind = 0;     // 3 NFS, 1 FAT, 6 VFAT, 2 HPFS, 7 NTFS, 4 CDFS, 5 NETWARE, 99 other
    int drive_type = 0;  // kDriveRemovable ... kDriveRamDisk
    std::string label;   // at most 11 bytes, first "." removed; "NOTREADY" when not ready

    std::uint64_t free_bytes() const {
        return std::uint64_t{free_clusters} * sectors_per_cluster * bytes_per_sector;
    }
    std::uint64_t total_bytes() const {
        return std::uint64_t{total_clusters} * sectors_per_cluster * bytes_per_sector;
    }
};

}  // namespace vx
