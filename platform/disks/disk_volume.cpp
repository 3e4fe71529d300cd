// The medium of a disk image drive for its FAT file system.
#include "disks/disk_volume.h"

namespace {

// Offsets are relative to the volume and moved by volume_offset() on each access. The device
// shares ownership of its image, so it stays with that diskette after another goes in, while the
// drive is held by reference and must outlive it.
class ImageVolume : public fat::BlockDevice {
public:
    ImageVolume(DiskDrive& drive, std::shared_ptr<DiskImage> image) : drive_(drive), image_(std::move(image)) {}
    uint64_t size() const override { return image_->volume_size(); }
    bool writable() const override { return image_->writable(); }

    bool read(uint64_t off, void* buf, size_t n, uint8_t& error) override {
        if (!reachable(off, n, error)) return false;
        if (!image_->read_bytes(image_->volume_offset() + off, buf, n)) return error = fat::fault::READ_FAULT, false;
        return true;
    }

    bool write(uint64_t off, const void* buf, size_t n, uint8_t& error) override {
        // The order of the checks decides which error is reported: a faulty drive is not ready
        // even when its diskette is also write-protected.
        if (!reachable(off, n, error)) return false;
        if (!image_->writable()) return error = fat::fault::WRITE_PROTECT, false;
        if (!image_->write_bytes(image_->volume_offset() + off, buf, n)) return error = fat::fault::WRITE_FAULT, false;
        // Reached only after the whole write succeeded, so a refused or failed one leaves the flag
        // alone.
        drive_.written = true;   // the next diskette may go in now
        return true;
    }

private:
    bool reachable(uint64_t off, size_t n, uint8_t& error) const {
        if (drive_.faulty) return error = fat::fault::NOT_READY, false;
        if (off + n > size()) return error = fat::fault::NOT_FOUND, false;
        return true;
    }

    DiskDrive& drive_;
    std::shared_ptr<DiskImage> image_;
};

}  // namespace

// The same device object is returned as long as the same image is in the drive, and a new one once
// it differs. A drive without diskettes gives null.
std::shared_ptr<fat::BlockDevice> DriveMedium::current() {
    if (drive_.diskettes.empty()) return nullptr;
    std::shared_ptr<DiskImage> now = drive_.diskettes[drive_.inserted];
    if (now != image_) {
        image_ = now;
        device_ = std::make_shared<ImageVolume>(drive_, now);
    }
    return device_;
}
