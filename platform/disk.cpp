// Disk image drives.
#include "disk.h"

bool attach_disk(Dos&, const DiskOption& o, std::string& error) {
    error = "disk images are not available yet: " + o.image;
    return false;
}

bool is_disk_drive(const Dos&, int) { return false; }

void disk_ioctl(Dos&, Cpu& c) { c.fail(err::INVALID_DRIVE); }

void register_disk_services(Dos&) {}
