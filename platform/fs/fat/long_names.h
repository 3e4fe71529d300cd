// VFAT long names: the long-name entries that go before a short entry, in
// UCS-2, with the checksum of the short name they belong to. DOS names are
// bytes of code page 437; a character the page does not hold reads as "_".
#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "fs/fat/fat_layout.h"

namespace fat {

// The checksum of an 11-byte short name, as long-name entries carry it.
uint8_t name_checksum(const char* name11);

// The long-name entries of a name, in the order they lie on the disk (the
// last piece, marked LAST_LONG, first). Empty for a name longer than 255.
std::vector<LongNameEntry> long_entries(const std::string& name, uint8_t checksum);

// Collects a name from its long-name entries, read in disk order.
class LongNameReader {
public:
    // Takes the next entry; false when it does not continue a long name.
    void take(const LongNameEntry& e);
    // The long name that belongs to a short entry with this checksum, or
    // empty, also when its entries belong to it but hold no name a reader
    // may take (see name_of); either way the reader starts afresh.
    std::string finish(uint8_t checksum);
    // Whether the entries taken last belonged to the short entry finished.
    bool belonged() const { return belongs_; }
    void reset() {
        expected_ = 0;
        chars_.clear();
    }

private:
    static std::string name_of(const std::u16string& chars);

    std::u16string chars_;
    uint8_t expected_ = 0, checksum_ = 0;
    bool belongs_ = false;
};

// The 11-byte form of a short name, and the short name of a directory entry.
std::string short_name_of(const DirEntry& e);

}  // namespace fat
