// A mounted FAT volume.
#include "fs/fat/fat_volume.h"
#include <algorithm>
#include <cstring>

namespace fat {

namespace {

// v & (v - 1) clears the lowest set bit: 512 & 511 is 0, while 768 & 767 leaves 512. Zero has no
// bit set and is refused separately.
bool power_of_two(uint32_t v) { return v && !(v & (v - 1)); }

// FAT entries read at once while looking for free clusters.
constexpr uint32_t SCAN_WINDOW = 16384;

}  // namespace

// Checks the boot sector step by step and fills a new Volume, which reaches out only when
// everything fits. Later code divides by these values and computes offsets from them without
// checking again.
uint16_t Volume::mount(std::shared_ptr<BlockDevice> dev, int drive, CriticalError* sink,
                       std::shared_ptr<Volume>& out) {
    auto v = std::make_shared<Volume>();
    v->dev_ = std::move(dev);
    v->drive_ = drive;
    v->sink_ = sink;
    v->boot_.assign(512, 0);
    if (v->dev_->size() < 512) return err::GENERAL_FAILURE;
    if (uint16_t e = v->read(0, v->boot_.data(), 512, SYSTEM)) return e;
    BootSector b;
    std::memcpy(&b, v->boot_.data(), sizeof b);
    const Bpb& p = b.bpb;
    uint32_t bps = p.bytes_per_sector, spc = p.sectors_per_cluster;
    // A cluster holds at most 64 KB, such as 128 sectors of 512 bytes. A zero sectors-per-cluster
    // field fails power_of_two, so the division below cannot be by zero.
    if (bps < 512 || bps > 4096 || !power_of_two(bps) || !power_of_two(spc) || bps * spc > 65536 ||
        p.reserved_sectors == 0 || p.fats == 0 || p.fats > 4 || (p.media < 0xF8 && p.media != 0xF0))
        return err::GENERAL_FAILURE;
    uint32_t total = p.total_sectors16 ? p.total_sectors16 : p.total_sectors32;
    // On FAT12/16 the bytes at 24h are not a FAT size. If they are used because the 16-bit field
    // is 0, the check after the type is known refuses the volume.
    uint32_t spf = p.sectors_per_fat16 ? p.sectors_per_fat16 : b.x.fat32.fat32.sectors_per_fat32;
    // Rounded up to whole sectors: 100 entries take 3200 bytes, which is 7 sectors of 512.
    uint32_t root_sectors = (uint32_t(p.root_entries) * 32 + bps - 1) / bps;
    // In 64 bits, since the number of FATs times a 32-bit size can overflow 32.
    uint64_t first_data = uint64_t(p.reserved_sectors) + uint64_t(p.fats) * spf + root_sectors;
    // total must exceed first_data before the subtraction below, which would wrap otherwise.
    if (spf == 0 || total <= first_data || uint64_t(total) * bps > v->dev_->size()) return err::GENERAL_FAILURE;
    // A 1.44 MB floppy has 2880 sectors, 1 reserved, two FATs of 9 and 14 for the root, so data
    // starts at 33. That leaves 2847 clusters: FAT12.
    uint32_t clusters = uint32_t((total - first_data) / spc);
    if (clusters == 0) return err::GENERAL_FAILURE;
    // The type follows from the cluster count alone.
    v->type_ = clusters < 4085 ? Type::fat12 : clusters < 65525 ? Type::fat16 : Type::fat32;
    bool fat32 = v->type_ == Type::fat32;
    // The root entry count and the 16-bit FAT size are both 0 on FAT32 and both nonzero otherwise;
    // a mixture contradicts the type.
    if (fat32 != (p.root_entries == 0) || fat32 != (p.sectors_per_fat16 == 0)) return err::GENERAL_FAILURE;
    // The FAT must hold an entry for every cluster.
    uint64_t bits = fat32 ? 32 : v->type_ == Type::fat16 ? 16 : 12;
    // Two more than the clusters, because numbering starts at 2. The floppy above needs 2849 * 12
    // = 34188 bits and its FAT of 9 sectors has 36864.
    if ((uint64_t(clusters) + 2) * bits > uint64_t(spf) * bps * 8) return err::GENERAL_FAILURE;
    v->bps_ = bps;
    v->spc_ = spc;
    v->clusters_ = clusters;
    v->media_ = p.media;
    v->eoc_min_ = fat32 ? 0x0FFFFFF8 : v->type_ == Type::fat16 ? 0xFFF8 : 0xFF8;
    const ExtendedBpb& ext = fat32 ? b.x.fat32.ext : b.x.fat16;
    if (ext.signature == 0x29 || ext.signature == 0x28) v->serial_ = ext.serial;
    uint64_t fat_bytes = uint64_t(spf) * bps;
    uint64_t first_fat = uint64_t(p.reserved_sectors) * bps;
    const Fat32Bpb& f32 = b.x.fat32.fat32;
    if (fat32 && (f32.flags & 0x80)) {
        // Mirroring off: only the active copy is used.
        if ((f32.flags & 0x0F) >= p.fats) return err::GENERAL_FAILURE;
        // fats_ lists the copies in use: reads go to fats_[0] and set_next writes to all of them,
        // so one element is enough to leave the inactive copies alone.
        v->fats_.push_back(first_fat + (f32.flags & 0x0F) * fat_bytes);
    } else {
        for (uint32_t i = 0; i < p.fats; ++i) v->fats_.push_back(first_fat + i * fat_bytes);
    }
    v->root_offset_ = first_fat + p.fats * fat_bytes;
    v->root_entries_ = p.root_entries;
    v->data_offset_ = first_data * bps;
    if (fat32) {
        v->root_cluster_ = f32.root_cluster;
        if (!v->valid_cluster(v->root_cluster_)) return err::GENERAL_FAILURE;
        if (f32.fsinfo_sector && f32.fsinfo_sector < p.reserved_sectors) {
            FsInfo info;
            uint64_t at = uint64_t(f32.fsinfo_sector) * bps;
            if (uint16_t e = v->read(at, &info, sizeof info, SYSTEM)) return e;
            // All three signatures must match before the sector is used. Otherwise its offset is
            // not recorded and update_fsinfo leaves the disk alone.
            if (info.lead_signature == FSINFO_LEAD && info.struct_signature == FSINFO_STRUCT &&
                info.trail_signature == FSINFO_TRAIL) {
                v->fsinfo_offset_ = at;
                // Only a starting point for the search, so an unknown or impossible value is
                // simply not taken.
                if (v->valid_cluster(info.next_free)) v->hint_ = info.next_free;
            }
        }
    }
    out = std::move(v);
    return 0;
}

// Compares from 0Bh on, past the jump and the OEM name: up to 23h on FAT12/16, and up to 33h on
// FAT32 to take in the FAT size, flags, root cluster and FSInfo sector.
bool Volume::same_layout(const std::vector<uint8_t>& boot) const {
    size_t end = type_ == Type::fat32 ? 0x34 : 0x24;
    return boot.size() >= end && std::equal(boot.begin() + 0x0B, boot.begin() + end, boot_.begin() + 0x0B);
}

// Every driver error is a critical error (a write-protected medium's too).
uint16_t Volume::fault(uint8_t code, bool write, Area area) {
    if (sink_) *sink_ = CriticalError{true, uint8_t(drive_), code, uint8_t(area), write};
    return uint16_t(err::WRITE_PROTECT + code);   // the DOS error of a driver error code
}

uint16_t Volume::read(uint64_t off, void* buf, size_t n, Area area) {
    uint8_t code = 0;
    // The device's result decides, not the code, since 0 is a real error code too.
    return dev_->read(off, buf, n, code) ? 0 : fault(code, false, area);
}

uint16_t Volume::write(uint64_t off, const void* buf, size_t n, Area area) {
    uint8_t code = 0;
    return dev_->write(off, buf, n, code) ? 0 : fault(code, true, area);
}

uint64_t Volume::entry_offset(uint32_t c) const {
    switch (type_) {
    // FAT12 entries take a byte and a half: cluster 4 starts at byte 6 and cluster 5 at byte 7,
    // sharing that byte with its neighbour.
    case Type::fat12: return c + c / 2;
    case Type::fat16: return uint64_t(c) * 2;
    default: return uint64_t(c) * 4;
    }
}

// base is the offset in the FAT of the buffer's first byte, and the buffer must hold the entry
// whole. On FAT12 two bytes that read 1234h give 234h to an even cluster and 123h to an odd one.
uint32_t Volume::entry_in(const std::vector<uint8_t>& fat, uint64_t base, uint32_t c) const {
    const uint8_t* p = fat.data() + (entry_offset(c) - base);
    switch (type_) {
    case Type::fat12: {
        uint32_t v = p[0] | p[1] << 8;
        return c & 1 ? v >> 4 : v & 0xFFF;
    }
    case Type::fat16: return uint32_t(p[0] | p[1] << 8);
    default: return (p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24) & 0x0FFFFFFF;
    }
}

// out is the raw entry, which may be free, an end mark or damaged; callers must judge it before
// following it.
uint16_t Volume::next(uint32_t c, uint32_t& out) {
    if (!valid_cluster(c)) return err::GENERAL_FAILURE;
    std::vector<uint8_t> b(4, 0);
    uint64_t at = entry_offset(c);
    if (uint16_t e = read(fats_[0] + at, b.data(), type_ == Type::fat32 ? 4 : 2, TABLE)) return e;
    out = entry_in(b, at, c);
    return 0;
}

uint16_t Volume::set_next(uint32_t c, uint32_t v) {
    if (!valid_cluster(c)) return err::GENERAL_FAILURE;
    uint64_t at = entry_offset(c);
    // Each copy is read and changed on its own, so the bits kept are that copy's. The value is cut
    // to the entry's width, which lets callers pass 0FFFFFFFh as the end mark for every type.
    for (uint64_t base : fats_) {
        uint8_t b[4] = {};
        size_t n = type_ == Type::fat32 ? 4 : 2;
        if (type_ != Type::fat16)   // FAT12 shares bytes with the neighbour, FAT32 keeps the top bits
            if (uint16_t e = read(base + at, b, n, TABLE)) return e;
        switch (type_) {
        case Type::fat12: {
            uint16_t w = uint16_t(b[0] | b[1] << 8);
            // Storing ABCh over 1234h gives ABC4h for an odd cluster and 1ABCh for an even one;
            // the remaining digit belongs to the neighbour.
            w = c & 1 ? uint16_t((w & 0x000F) | (v & 0xFFF) << 4) : uint16_t((w & 0xF000) | (v & 0xFFF));
            b[0] = uint8_t(w);
            b[1] = uint8_t(w >> 8);
            break;
        }
        case Type::fat16:
            b[0] = uint8_t(v);
            b[1] = uint8_t(v >> 8);
            break;
        default: {
            uint32_t w = (b[0] | b[1] << 8 | b[2] << 16 | uint32_t(b[3]) << 24) & 0xF0000000;
            w |= v & 0x0FFFFFFF;
            for (int i = 0; i < 4; ++i) b[i] = uint8_t(w >> (8 * i));
        }
        }
        if (uint16_t e = write(base + at, b, n, TABLE)) return e;
    }
    return 0;
}

// First cluster 0 is a file without clusters: an empty list and success. On an error out may hold
// part of the chain and must not be used.
uint16_t Volume::chain(uint32_t first, std::vector<uint32_t>& out) {
    out.clear();
    if (first == 0) return 0;
    uint32_t c = first;
    for (;;) {
        // A chain holds each cluster once: a longer one loops.
        if (!valid_cluster(c) || out.size() >= clusters_) return err::GENERAL_FAILURE;
        out.push_back(c);
        uint32_t n;
        if (uint16_t e = next(c, n)) return e;
        if (end_of_chain(n)) return 0;
        c = n;
    }
}

// Goes n links on from c; n = 0 gives c itself. A chain that ends sooner is an error, because its
// end mark is no valid cluster.
uint16_t Volume::walk(uint32_t c, uint32_t n, uint32_t& out) {
    if (n > clusters_) return err::GENERAL_FAILURE;
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t v;
        if (uint16_t e = next(c, v)) return e;
        if (!valid_cluster(v)) return err::GENERAL_FAILURE;
        c = v;
    }
    if (!valid_cluster(c)) return err::GENERAL_FAILURE;
    out = c;
    return 0;
}

// Looks at clusters from up to but not including to, and stops at want. count is added to, not
// reset, so allocate can continue one search over two ranges. Without free_ones the clusters are
// only counted.
uint16_t Volume::scan(uint32_t from, uint32_t to, std::vector<uint32_t>* free_ones, uint32_t want, uint32_t& count) {
    std::vector<uint8_t> window;
    for (uint32_t start = from; start < to && count < want; start += SCAN_WINDOW) {
        uint32_t end = std::min(to, start + SCAN_WINDOW);
        // The window reaches to the end of the last entry. On FAT16 clusters 2 to 16385 lie at
        // bytes 4 to 32771, which is 32768 bytes.
        uint64_t base = entry_offset(start), last = entry_offset(end - 1) + (type_ == Type::fat32 ? 4 : 2);
        window.assign(size_t(last - base), 0);
        if (uint16_t e = read(fats_[0] + base, window.data(), window.size(), TABLE)) return e;
        for (uint32_t c = start; c < end && count < want; ++c) {
            if (entry_in(window, base, c) != 0) continue;
            ++count;
            if (free_ones) free_ones->push_back(c);
        }
    }
    return 0;
}

uint16_t Volume::free_clusters(uint32_t& n) {
    n = 0;
    return scan(2, clusters_ + 2, nullptr, UINT32_MAX, n);
}

// Searches from the hint to the end, then from 2 up to the hint. It may find fewer than count, and
// on a full disk got is empty with result 0, so callers must look at got. last is the cluster to
// append to, or 0 for a new chain.
uint16_t Volume::allocate(uint32_t last, uint32_t count, std::vector<uint32_t>& got, bool zeroed) {
    got.clear();
    if (count == 0) return 0;
    uint32_t found = 0, hint = valid_cluster(hint_) ? hint_ : 2;
    if (uint16_t e = scan(hint, clusters_ + 2, &got, count, found)) return e;
    if (uint16_t e = scan(2, hint, &got, count, found)) return e;
    if (got.empty()) return 0;
    // The new clusters form their chain before the file's last one leads there.
    for (size_t i = 0; i < got.size(); ++i) {
        if (zeroed) {
            std::vector<uint8_t> zero(cluster_bytes(), 0);
            if (uint16_t e = write(cluster_offset(got[i]), zero.data(), zero.size(), DATA)) return e;
        }
        if (uint16_t e = set_next(got[i], i + 1 < got.size() ? got[i + 1] : 0x0FFFFFFF)) return e;
    }
    if (last)
        if (uint16_t e = set_next(last, got[0])) return e;
    // This may lie past the last cluster; the check at the next call then starts from 2.
    hint_ = got.back() + 1;
    return update_fsinfo(-int64_t(got.size()), got.back());
}

uint16_t Volume::free_chain(uint32_t first, uint32_t keep) {
    std::vector<uint32_t> all;
    // The whole chain is read first, because clearing an entry loses the link to the next one. A
    // damaged chain thus fails before anything is changed.
    if (uint16_t e = chain(first, all)) return e;
    // keep is the last cluster that stays. It gets its end mark first, so the kept part never
    // leads into freed clusters.
    if (keep)
        if (uint16_t e = set_next(keep, 0x0FFFFFFF)) return e;
    for (uint32_t c : all)
        if (uint16_t e = set_next(c, 0)) return e;
    if (!all.empty()) hint_ = std::min(hint_, all.front());
    return update_fsinfo(int64_t(all.size()), 0);
}

// delta is the change in free clusters, and last the newest allocated one, or 0 to leave next_free
// alone. Volumes without a usable FSInfo sector skip all this.
uint16_t Volume::update_fsinfo(int64_t delta, uint32_t last) {
    if (!fsinfo_offset_ || delta == 0) return 0;
    FsInfo info;
    if (uint16_t e = read(fsinfo_offset_, &info, sizeof info, SYSTEM)) return e;
    // The stored count is used only if it and the result are possible: 100 with delta -3 becomes
    // 97. With 2, or with the unknown mark FFFFFFFFh, the FAT is counted instead; it already holds
    // the change, so delta is not added.
    if (info.free_count <= clusters_ && int64_t(info.free_count) + delta >= 0 &&
        int64_t(info.free_count) + delta <= int64_t(clusters_)) {
        info.free_count = uint32_t(int64_t(info.free_count) + delta);
    } else {
        uint32_t n;
        if (uint16_t e = free_clusters(n)) return e;
        info.free_count = n;
    }
    if (last) info.next_free = last;
    return write(fsinfo_offset_, &info, sizeof info, SYSTEM);
}

}  // namespace fat
