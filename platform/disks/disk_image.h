// A raw diskette or disk image on the host, and the geometry its sector 0 gives.
#pragma once
#include <cstdint>
#include <string>

// The geometry record of a boot sector (offsets 0Bh to 23h), as read.
struct BootRecord {
    uint16_t bytes_per_sector = 0;
    uint8_t sectors_per_cluster = 0;
    uint16_t reserved_sectors = 0;
    uint8_t fats = 0;
    uint16_t root_entries = 0;
    uint16_t total_sectors16 = 0;
    uint8_t media = 0;
    uint16_t sectors_per_fat = 0;
    uint16_t sectors_per_track = 0;
    uint16_t heads = 0;
    uint32_t hidden_sectors = 0;
    uint32_t total_sectors32 = 0;
    uint8_t raw[25] = {};            // the record's bytes, for a driver's build-BPB answer

    uint32_t total_sectors() const { return total_sectors16 ? total_sectors16 : total_sectors32; }
    // A FAT12/FAT16 volume that DOS could mount.
    bool plausible() const;
};

class DiskImage {
public:
    ~DiskImage();
    // Opens the image for reading and writing; read-only, as a diskette
    // with its write-protect tab set, when asked or when the host file is
    // write-protected. False with a message on failure.
    bool open(const std::string& path, std::string& error, bool read_only = false);
    const std::string& path() const { return path_; }
    bool writable() const { return writable_; }
    uint64_t size() const { return size_; }

    // The record of the volume's sector 0 (re-read each time: the guest may have written it).
    BootRecord boot_record() const;
    // The medium's physical geometry, settled when it is opened (writing
    // sector 0 later does not change it). Bytes per sector: the record's, or
    // 512 for an image without one; sectors per track and heads: the
    // record's, or those of the standard diskette format of the image's size.
    uint16_t sector_size() const { return sector_size_; }
    void chs_geometry(uint16_t& sectors_per_track, uint16_t& heads) const {
        sectors_per_track = sectors_per_track_;
        heads = heads_;
    }
    uint32_t sector_count() const { return uint32_t(size_ / sector_size_); }
    bool read_bytes(uint64_t off, void* buf, size_t n) const;
    bool write_bytes(uint64_t off, const void* buf, size_t n);

    // Where the FAT volume lies, in bytes: the whole image, or the first FAT
    // partition of a partition table in sector 0 (a partitioned hard disk).
    // Its sector 0 is the record boot_record() reads.
    uint64_t volume_offset() const { return volume_offset_; }
    uint64_t volume_size() const { return volume_size_; }

    // Whole sectors from lba on; false when any of them lies beyond the image
    // or the host fails.
    bool read_sectors(uint32_t lba, uint32_t count, uint8_t* buf) const;
    bool write_sectors(uint32_t lba, uint32_t count, const uint8_t* buf);

private:
    void settle_geometry();
    void find_volume();
    std::string path_;
    int fd_ = -1;
    bool writable_ = false;
    uint64_t size_ = 0;
    uint16_t sector_size_ = 512, sectors_per_track_ = 18, heads_ = 2;
    uint64_t volume_offset_ = 0, volume_size_ = 0;
};
