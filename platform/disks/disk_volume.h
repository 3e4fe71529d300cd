// The medium of a disk image drive as its FAT file system reaches it: the
// diskette in the drive now, from the first byte of its volume, failing as
// the drive's driver fails (a faulty drive is not ready, a write-protected
// diskette refuses writes).
#pragma once
#include <memory>
#include "disks/disk_set.h"
#include "fs/fat/block_device.h"

class DriveMedium : public fat::Medium {
public:
    explicit DriveMedium(DiskDrive& drive) : drive_(drive) {}
    std::shared_ptr<fat::BlockDevice> current() override;

private:
    DiskDrive& drive_;
    std::shared_ptr<DiskImage> image_;
    std::shared_ptr<fat::BlockDevice> device_;
};
