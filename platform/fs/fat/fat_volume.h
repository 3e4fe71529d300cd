// A mounted FAT volume: its geometry from the boot sector, the file
// allocation table (every copy written, the first one read), the clusters,
// and FAT32's FSInfo. Every access goes to the device and nothing of the
// disk is kept but the geometry, so that the block device driver, INT 13h
// and the file services always see each other's writes.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>
#include "fs/dos_errors.h"
#include "fs/fat/block_device.h"
#include "fs/fat/fat_layout.h"

namespace fat {

enum class Type { fat12, fat16, fat32 };
// The disk areas INT 24h tells apart.
enum Area : uint8_t { SYSTEM = 0, TABLE = 1, ROOT = 2, DATA = 3 };

class Volume {
public:
    // Mounts the volume on dev: 0, a disk error, or 1Fh (general failure)
    // when the boot sector holds no FAT volume that fits the device.
    static uint16_t mount(std::shared_ptr<BlockDevice> dev, int drive, CriticalError* sink,
                          std::shared_ptr<Volume>& out);

    BlockDevice& device() { return *dev_; }
    bool writable() const { return dev_->writable(); }
    // 0 when the medium takes writes; otherwise 13h, with the critical
    // error a write into the area meets on a write-protected disk (driver
    // error 00h) left for the services.
    uint16_t check_writable(Area area) { return writable() ? 0 : fault(fault::WRITE_PROTECT, true, area); }
    // Whether a boot sector read now lays the volume out as the one mounted
    // (its parameter block, FAT32's part too); a new boot program or serial
    // number leaves the volume as it is.
    bool same_layout(const std::vector<uint8_t>& boot) const;

    Type type() const { return type_; }
    uint32_t bytes_per_sector() const { return bps_; }
    uint32_t sectors_per_cluster() const { return spc_; }
    uint32_t cluster_bytes() const { return bps_ * spc_; }
    uint32_t cluster_count() const { return clusters_; }   // data clusters: numbers 2 to cluster_count() + 1
    uint32_t serial() const { return serial_; }
    uint8_t media() const { return media_; }
    // The root: a fixed area (FAT12/16, cluster 0 here) or a chain (FAT32).
    uint32_t root_cluster() const { return root_cluster_; }
    uint64_t root_offset() const { return root_offset_; }
    uint32_t root_entries() const { return root_entries_; }

    bool valid_cluster(uint32_t c) const { return c >= 2 && c <= clusters_ + 1; }
    bool end_of_chain(uint32_t v) const { return v >= eoc_min_; }
    uint64_t cluster_offset(uint32_t c) const { return data_offset_ + uint64_t(c - 2) * cluster_bytes(); }

    // The FAT entry of cluster c; set_next writes every copy.
    uint16_t next(uint32_t c, uint32_t& out);
    uint16_t set_next(uint32_t c, uint32_t v);
    // The clusters of the chain from first, in order; a chain that loops,
    // leaves the volume or runs into a free cluster is damaged (1Fh).
    uint16_t chain(uint32_t first, std::vector<uint32_t>& out);
    // The cluster n links further on from c (n = 0: c itself).
    uint16_t walk(uint32_t c, uint32_t n, uint32_t& out);
    // Links up to count free clusters behind last (0: a new chain, whose
    // first cluster is got[0]); fewer when the volume is full. Directory
    // clusters come zeroed.
    uint16_t allocate(uint32_t last, uint32_t count, std::vector<uint32_t>& got, bool zeroed);
    // Frees the chain from first on; with keep, the cluster before it ends the chain.
    uint16_t free_chain(uint32_t first, uint32_t keep = 0);
    uint16_t free_clusters(uint32_t& n);

    uint16_t read(uint64_t off, void* buf, size_t n, Area area);
    uint16_t write(uint64_t off, const void* buf, size_t n, Area area);

private:
    uint16_t fault(uint8_t code, bool write, Area area);
    uint16_t scan(uint32_t from, uint32_t to, std::vector<uint32_t>* free_ones, uint32_t want, uint32_t& count);
    uint32_t entry_in(const std::vector<uint8_t>& fat, uint64_t base, uint32_t c) const;
    uint64_t entry_offset(uint32_t c) const;
    uint16_t update_fsinfo(int64_t delta, uint32_t last);

    std::shared_ptr<BlockDevice> dev_;
    int drive_ = 0;
    CriticalError* sink_ = nullptr;
    std::vector<uint8_t> boot_;
    Type type_ = Type::fat12;
    uint32_t bps_ = 512, spc_ = 1, clusters_ = 0, eoc_min_ = 0xFF8, serial_ = 0;
    uint8_t media_ = 0xF0;
    std::vector<uint64_t> fats_;     // offsets of the copies written; the first is read
    uint64_t root_offset_ = 0, data_offset_ = 0;
    uint32_t root_entries_ = 0, root_cluster_ = 0;
    uint64_t fsinfo_offset_ = 0;     // 0: none
    uint32_t hint_ = 2;              // where to look for a free cluster first
};

}  // namespace fat
