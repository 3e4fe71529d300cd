// The block device driver of the disk image drives, and their drive
// parameter blocks, in the DOS data segment.
#pragma once
#include <memory>
#include "disks/disk_set.h"

// Attributes: block device, open/close/removable-media requests (bit 11),
// 32-bit sector numbers (bit 1).
constexpr uint16_t DRIVER_ATTRIBUTES = 0x0802;

// The driver's header, which INT 24h shows for a disk error.
RealAddr disk_driver_header();
// Writes the driver header with its entries and links it into the device chain.
void install_disk_driver(Machine& m, std::shared_ptr<DiskSet> set);
// Fills the drive parameter block of disk drive d from its present medium
// (DOS 4 layout); false when the medium holds no FAT volume.
bool build_dpb(Machine& m, DiskSet& set, int d, RealAddr& dpb);
