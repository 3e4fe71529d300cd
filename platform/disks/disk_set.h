// The disk image drives of one emulated PC, shared by the DOS block device
// driver, the drive parameter blocks and the BIOS disk services.
#pragma once
#include <array>
#include <memory>
#include <vector>
#include "disks/disk_image.h"
#include "machine/machine.h"

struct DiskDrive {
    // The diskettes given for the drive; the first is in it at start.
    std::vector<std::shared_ptr<DiskImage>> diskettes;
    size_t inserted = 0;
    bool fixed = false, remote = false, faulty = false;
    bool written = false;          // the inserted diskette was written since it went in
    bool changed = false;          // a new diskette went in since the last media check
    DiskImage& image() { return *diskettes[inserted]; }
};

struct DiskSet {
    std::array<std::unique_ptr<DiskDrive>, 26> drives;   // by DOS drive, 0 = A:
    RealAddr request{0, 0};        // the request header of the last strategy call
    DiskDrive* drive(int d) { return d >= 0 && d < 26 ? drives[d].get() : nullptr; }
    // The drive the BIOS knows as number n (00h = A:, 01h = B:), or null.
    DiskDrive* bios_drive(uint8_t n) { return n < 2 ? drive(n) : nullptr; }
};

// The disk set of a machine, made on first use. It lives as long as the
// machine's disk services, which hold it.
std::shared_ptr<DiskSet> disk_set(Machine& m);
// The BIOS disk services (INT 13h) over the set.
void install_bios_disk(Machine& m, std::shared_ptr<DiskSet> set);
