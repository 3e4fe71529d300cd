// Boot mode: the BIOS loads sector 0 of a disk image and jumps to it.
#include "disks/boot.h"
#include <vector>
#include "disks/disk_set.h"
#include "machine/machine.h"

namespace {
constexpr RealAddr BOOT_SECTOR{0x0000, 0x7C00};
constexpr uint32_t EQUIPMENT = 0x410;
}

bool start_boot(Machine& m, const std::string& path, std::string& error) {
    auto image = std::make_shared<DiskImage>();
    if (!image->open(path, error)) return false;
    std::vector<uint8_t> sector(512);
    if (!image->read_bytes(0, sector.data(), sector.size())) {
        error = "cannot read the boot sector of " + path;
        return false;
    }
    // The image is diskette drive A: (BIOS drive 00h).
    std::shared_ptr<DiskSet> set = disk_set(m);
    set->drives[0] = std::make_unique<DiskDrive>();
    set->drives[0]->diskettes.push_back(image);
    m.wr16(EQUIPMENT, uint16_t((m.rd16(EQUIPMENT) & ~0xC0) | 0x01));
    m.write(BOOT_SECTOR.linear(), sector.data(), sector.size());
    m.code_changed(BOOT_SECTOR.linear(), uint32_t(sector.size()));
    Cpu c;
    c.cs = BOOT_SECTOR.seg;
    c.ip = BOOT_SECTOR.off;
    c.ss = 0x0000;
    c.sp = 0x7C00;
    c.set_dl(0x00);
    c.flags = FL_IF;
    m.write_cpu(c);
    return true;
}
