// The on-disk structures of a FAT volume: the boot sector with its BIOS
// parameter block (the FAT12/16 and the FAT32 forms), the FAT32 FSInfo
// sector, directory entries and long-name entries. All little-endian, as
// the disk holds them.
#pragma once
#include <cstddef>
#include <cstdint>

namespace fat {

#pragma pack(push, 1)

// Bytes 0 to 23h: common to every FAT boot sector.
struct Bpb {
    uint8_t jump[3];
    char oem[8];
    uint16_t bytes_per_sector;     // 0Bh
    uint8_t sectors_per_cluster;   // 0Dh
    uint16_t reserved_sectors;     // 0Eh
    uint8_t fats;                  // 10h
    uint16_t root_entries;         // 11h: 0 on FAT32
    uint16_t total_sectors16;      // 13h
    uint8_t media;                 // 15h
    uint16_t sectors_per_fat16;    // 16h: 0 on FAT32
    uint16_t sectors_per_track;    // 18h
    uint16_t heads;                // 1Ah
    uint32_t hidden_sectors;       // 1Ch
    uint32_t total_sectors32;      // 20h
};
static_assert(sizeof(Bpb) == 0x24, "BIOS parameter block");
static_assert(offsetof(Bpb, bytes_per_sector) == 0x0B && offsetof(Bpb, media) == 0x15, "BPB layout");
static_assert(offsetof(Bpb, total_sectors32) == 0x20, "BPB layout");

// The extended record after the BPB: at 24h on FAT12/16, at 40h on FAT32.
struct ExtendedBpb {
    uint8_t drive_number;
    uint8_t reserved;
    uint8_t signature;             // 29h: the next three fields are there
    uint32_t serial;
    char label[11];
    char type[8];
};
static_assert(sizeof(ExtendedBpb) == 26, "extended BPB");

// What FAT32 has between the BPB and its extended record (24h to 3Fh).
struct Fat32Bpb {
    uint32_t sectors_per_fat32;    // 24h
    uint16_t flags;                // 28h: bit 7 set: only the FAT in bits 0-3 is used
    uint16_t version;              // 2Ah
    uint32_t root_cluster;         // 2Ch
    uint16_t fsinfo_sector;        // 30h
    uint16_t backup_boot_sector;   // 32h
    uint8_t reserved[12];
};
static_assert(sizeof(Fat32Bpb) == 0x1C, "FAT32 BPB");

struct BootSector {
    Bpb bpb;
    union {
        ExtendedBpb fat16;         // at 24h
        struct {
            Fat32Bpb fat32;        // at 24h
            ExtendedBpb ext;       // at 40h
        } fat32;
    } x;
};
static_assert(offsetof(BootSector, x.fat16.serial) == 0x27, "FAT16 serial number");
static_assert(offsetof(BootSector, x.fat32.fat32.root_cluster) == 0x2C, "FAT32 root cluster");
static_assert(offsetof(BootSector, x.fat32.ext.serial) == 0x43, "FAT32 serial number");
static_assert(sizeof(BootSector) == 0x5A, "boot sector fields");

// FAT32's FSInfo sector: the free cluster count and where to look next.
struct FsInfo {
    uint32_t lead_signature;       // 41615252h
    uint8_t reserved1[480];
    uint32_t struct_signature;     // 61417272h
    uint32_t free_count;           // FFFFFFFFh: unknown
    uint32_t next_free;            // FFFFFFFFh: unknown
    uint8_t reserved2[12];
    uint32_t trail_signature;      // AA550000h
};
static_assert(sizeof(FsInfo) == 512, "FSInfo sector");
static_assert(offsetof(FsInfo, free_count) == 0x1E8 && offsetof(FsInfo, next_free) == 0x1EC, "FSInfo layout");
constexpr uint32_t FSINFO_LEAD = 0x41615252, FSINFO_STRUCT = 0x61417272, FSINFO_TRAIL = 0xAA550000;

// A directory entry.
struct DirEntry {
    char name[11];                 // 8 + 3, blank padded; name[0] E5h: deleted, 00h: end, 05h: a leading E5h
    uint8_t attrs;
    uint8_t case_flags;            // 0Ch
    uint8_t created_tenths;        // 0Dh: hundredths of a second, 0 to 199
    uint16_t created_time;         // 0Eh
    uint16_t created_date;         // 10h
    uint16_t accessed_date;        // 12h
    uint16_t cluster_high;         // 14h: FAT32
    uint16_t written_time;         // 16h
    uint16_t written_date;         // 18h
    uint16_t cluster_low;          // 1Ah
    uint32_t size;                 // 1Ch
};
static_assert(sizeof(DirEntry) == 32, "directory entry");
static_assert(offsetof(DirEntry, cluster_high) == 0x14 && offsetof(DirEntry, written_time) == 0x16,
              "directory entry layout");
static_assert(offsetof(DirEntry, cluster_low) == 0x1A && offsetof(DirEntry, size) == 0x1C, "directory entry layout");

// A long-name entry: 13 UCS-2 characters of the name, in three pieces.
struct LongNameEntry {
    uint8_t order;                 // 1 to 20; 40h marks the last (the first on disk)
    uint16_t chars1[5];
    uint8_t attrs;                 // 0Fh
    uint8_t type;                  // 0
    uint8_t checksum;              // of the short name it belongs to
    uint16_t chars2[6];
    uint16_t cluster;              // 0
    uint16_t chars3[2];
};
static_assert(sizeof(LongNameEntry) == 32, "long-name entry");
static_assert(offsetof(LongNameEntry, attrs) == 0x0B && offsetof(LongNameEntry, checksum) == 0x0D,
              "long-name entry layout");
static_assert(offsetof(LongNameEntry, chars2) == 0x0E && offsetof(LongNameEntry, chars3) == 0x1C,
              "long-name entry layout");

#pragma pack(pop)

constexpr uint8_t DELETED = 0xE5, END = 0x00, KANJI_E5 = 0x05;
constexpr uint8_t LONG_NAME = 0x0F;        // the attributes of a long-name entry
constexpr uint8_t LAST_LONG = 0x40;
constexpr unsigned CHARS_PER_LONG = 13, MAX_LONG_ENTRIES = 20;
constexpr uint32_t MAX_DIR_ENTRIES = 65536;   // a folder holds no more

}  // namespace fat
