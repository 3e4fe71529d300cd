// FAT directories: their slots read whole from the disk, the files and
// folders they hold with their long names, and room for new entries. A
// directory is named by its first cluster; 0 is the root (the fixed area
// of FAT12/16, the root cluster's chain on FAT32).
#pragma once
#include <cstdint>
#include <set>
#include <string>
#include <vector>
#include "fs/fat/fat_volume.h"

namespace fat {

// One file or folder of a directory, as read.
struct Record {
    std::string long_name, short_name;
    DirEntry raw{};
    uint32_t slot = 0, first_slot = 0;   // its short entry, and the first of its long-name entries

    uint32_t cluster(const Volume& v) const {
        return raw.cluster_low | (v.type() == Type::fat32 ? uint32_t(raw.cluster_high) << 16 : 0);
    }
};

class Directory {
public:
    // Reads the slots of directory first (0: the root). A chain that is
    // damaged gives 1Fh.
    uint16_t load(Volume& v, uint32_t first);
    uint32_t first() const { return first_; }

    // The files and folders in disk order; the label (when there) and the
    // "." and ".." entries apart.
    struct Contents {
        std::vector<Record> entries;
        bool has_label = false, has_dot = false, has_dotdot = false;
        Record label, dot, dotdot;
    };
    Contents contents() const;
    // The short names (11-byte form) the entries hold, but for the one
    // whose short entry is at slot except.
    std::set<std::string> short_names(uint32_t except = UINT32_MAX) const;

    // Writes n slots from at (the directory in memory follows).
    uint16_t write(uint32_t at, const DirEntry* slots, uint32_t n);
    // Marks the slots of a record deleted.
    uint16_t remove(const Record& r);
    // Room for n slots in a row, deleted or never used; a directory in
    // clusters grows by one when it has none. 5 when it cannot grow.
    uint16_t room(uint32_t n, uint32_t& at);
    // Adds an entry with its long name (empty: none) before it.
    uint16_t add(const std::string& long_name, const DirEntry& e, Record& made);

private:
    uint64_t offset(uint32_t slot) const;
    Area area() const { return first_ == 0 ? ROOT : DATA; }

    Volume* v_ = nullptr;
    uint32_t first_ = 0;
    std::vector<uint32_t> clusters_;   // empty for the fixed root
    std::vector<DirEntry> slots_;
};

// Where the short entry at slot of directory dir lies on the volume.
uint16_t slot_offset(Volume& v, uint32_t dir, uint32_t slot, uint64_t& off);

}  // namespace fat
