// Raw disk images on the host.
#include "disks/disk_image.h"
#include <algorithm>
#include <cerrno>
#include <iterator>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Bytes are joined one at a time, so neither the host's byte order nor the pointer's alignment
// matters: 34h 12h gives 1234h.
uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t le32(const uint8_t* p) { return le16(p) | uint32_t(le16(p + 2)) << 16; }
// Zero needs its own test, because 0 & (0 - 1) is 0 and would otherwise pass.
bool power_of_two(uint32_t v) { return v && !(v & (v - 1)); }

// Standard diskette formats by image size, for images without a record.
struct Format { uint32_t bytes; uint16_t sectors_per_track, heads; };
// Each size is cylinders × heads × sectors × 512, such as 80 × 2 × 18 × 512 = 1474560.
// settle_geometry() looks for an exact match.
constexpr Format kDiskettes[] = {
    {163840, 8, 1},  {184320, 9, 1},  {327680, 8, 2},   {368640, 9, 2},
    {737280, 9, 2},  {1228800, 15, 2}, {1474560, 18, 2}, {2949120, 36, 2},
};

}  // namespace

// A default BootRecord, which boot_record() returns after a failed read, fails here because its
// sector size is 0. The test on sectors_per_fat turns away FAT32, which keeps 0 in that 16-bit
// field.
bool BootRecord::plausible() const {
    return bytes_per_sector >= 128 && bytes_per_sector <= 4096 && power_of_two(bytes_per_sector) &&
           power_of_two(sectors_per_cluster) && reserved_sectors >= 1 && fats >= 1 &&
           sectors_per_fat >= 1 && total_sectors() > 0 && media >= 0xF0;
}

DiskImage::~DiskImage() {
    if (fd_ >= 0) close(fd_);
}

bool DiskImage::open(const std::string& path, std::string& error, bool read_only) {
    path_ = path;
    fd_ = read_only ? -1 : ::open(path.c_str(), O_RDWR);
    // Settled before the read-only attempt below, since that one also leaves a valid descriptor in
    // fd_.
    writable_ = fd_ >= 0;
    // Only a refusal to write leads to a second try. For other failures, such as a missing file,
    // errno stays as the first open set it and goes into the message.
    if (fd_ < 0 && (read_only || errno == EACCES || errno == EROFS)) fd_ = ::open(path.c_str(), O_RDONLY);
    struct stat st;
    // st_size gives the image size only for a regular file, so directories and devices are
    // refused. The errno text is added only when the open itself failed.
    if (fd_ < 0 || fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = "cannot open disk image " + path + (fd_ < 0 ? std::string(": ") + std::strerror(errno) : "");
        return false;
    }
    size_ = uint64_t(st.st_size);
    if (size_ < 512) {
        error = "disk image " + path + " is smaller than one sector";
        return false;
    }
    // The volume comes first, because settle_geometry() reads its record at volume_offset_.
    find_volume();
    settle_geometry();
    return true;
}

// A partition table: sector 0 holds no boot record of a volume but ends in
// 55h AAh, and one of its four entries is a FAT partition inside the image.
void DiskImage::find_volume() {
    // The whole image is the default, and every early return below leaves it in force.
    volume_offset_ = 0;
    volume_size_ = size_;
    uint8_t s[512];
    if (!read_bytes(0, s, sizeof s) || s[510] != 0x55 || s[511] != 0xAA) return;
    // A volume's own boot sector (FAT32's too, which the record check leaves out).
    uint16_t bps = le16(s + 0x0B);
    // This must come before the table is read: a volume's boot sector may end in 55h AAh too, and
    // its code bytes would then be taken for partition entries.
    if (bps >= 512 && bps <= 4096 && power_of_two(bps) && power_of_two(s[0x0D]) && le16(s + 0x0E) && s[0x10])
        return;
    static const uint8_t fat_types[] = {0x01, 0x04, 0x06, 0x0B, 0x0C, 0x0E};
    for (int i = 0; i < 4; ++i) {
        const uint8_t* e = s + 0x1BE + 16 * i;
        // Held in 64 bits so that the sum and the multiplication by 512 below cannot wrap. A start
        // of 63 gives a byte offset of 32256.
        uint64_t start = le32(e + 8), count = le32(e + 12);
        bool fat = std::find(std::begin(fat_types), std::end(fat_types), e[4]) != std::end(fat_types);
        if (!fat || start == 0 || count == 0 || (start + count) * 512 > size_) continue;
        volume_offset_ = start * 512;
        volume_size_ = count * 512;
        return;
    }
}

// A short read counts as a failure. pread takes its own offset, so calls share no file position.
bool DiskImage::read_bytes(uint64_t off, void* buf, size_t n) const {
    return pread(fd_, buf, n, off_t(off)) == ssize_t(n);
}

bool DiskImage::write_bytes(uint64_t off, const void* buf, size_t n) {
    // The bound keeps the image at its size, as pwrite past the end would make the host file grow.
    return writable_ && off + n <= size_ && pwrite(fd_, buf, n, off_t(off)) == ssize_t(n);
}

BootRecord DiskImage::boot_record() const {
    BootRecord r;
    uint8_t s[0x24] = {};
    if (!read_bytes(volume_offset_, s, sizeof s)) return r;
    // The 25 raw bytes from 0Bh end at 23h, the last byte of s.
    std::memcpy(r.raw, s + 0x0B, sizeof r.raw);
    r.bytes_per_sector = le16(s + 0x0B);
    r.sectors_per_cluster = s[0x0D];
    r.reserved_sectors = le16(s + 0x0E);
    r.fats = s[0x10];
    r.root_entries = le16(s + 0x11);
    r.total_sectors16 = le16(s + 0x13);
    r.media = s[0x15];
    r.sectors_per_fat = le16(s + 0x16);
    r.sectors_per_track = le16(s + 0x18);
    r.heads = le16(s + 0x1A);
    r.hidden_sectors = le32(s + 0x1C);
    r.total_sectors32 = le32(s + 0x20);
    return r;
}

void DiskImage::settle_geometry() {
    BootRecord r = boot_record();
    sector_size_ = r.plausible() ? r.bytes_per_sector : 512;
    // The sector size above is kept even when this test fails, so a sound record with unusable
    // track values loses only those. The limit of 63 is the largest sector number that fits the
    // six bits of a BIOS disk address.
    if (r.plausible() && r.sectors_per_track && r.sectors_per_track <= 63 && r.heads && r.heads <= 256) {
        sectors_per_track_ = r.sectors_per_track;
        heads_ = r.heads;
        return;
    }
    // These values remain when the size matches no diskette format.
    sectors_per_track_ = 63;
    heads_ = 16;
    for (const Format& f : kDiskettes) {
        if (f.bytes == size_) {
            sectors_per_track_ = f.sectors_per_track;
            heads_ = f.heads;
        }
    }
}

bool DiskImage::read_sectors(uint32_t lba, uint32_t count, uint8_t* buf) const {
    uint64_t n = sector_size_;
    // The sum is made in 64 bits, so a high lba cannot wrap round and pass. Sectors count from the
    // start of the image, not of the volume.
    if (uint64_t(lba) + count > sector_count()) return false;
    return read_bytes(lba * n, buf, size_t(count * n));
}

bool DiskImage::write_sectors(uint32_t lba, uint32_t count, const uint8_t* buf) {
    uint64_t n = sector_size_;
    if (!writable_ || uint64_t(lba) + count > sector_count()) return false;
    return pwrite(fd_, buf, size_t(count * n), off_t(lba * n)) == ssize_t(count * n);
}
