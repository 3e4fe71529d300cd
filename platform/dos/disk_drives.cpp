// Disk image drives for DOS: attaching the images, the drive parameter
// blocks (AH=32h) and the IOCTL answers (4408h, 4409h).
#include "dos/disk_drives.h"
#include "dos/disk_driver.h"
#include "disks/disk_set.h"
#include "disks/disk_volume.h"
#include "dos/drives.h"
#include "fs/fat/fat_fs.h"

namespace {

constexpr uint32_t EQUIPMENT = 0x410;   // BIOS data area: equipment word

int ioctl_drive_number(Dos& dos, const Cpu& c) {
    return c.bl() == 0 ? dos.drives->current : c.bl() - 1;
}

// AH=32h: DS:BX = the drive parameter block of drive DL (0 = default).
void drive_parameter_block(Dos& dos, Cpu& c) {
    int d = c.dl() == 0 ? dos.drives->current : c.dl() - 1;
    DiskDrive* drive = disk_set(dos.m)->drive(d);
    RealAddr dpb;
    if (!drive || drive->remote || !build_dpb(dos.m, *disk_set(dos.m), d, dpb)) {
        c.set_al(0xFF);
        return;
    }
    c.set_al(0);
    c.ds = dpb.seg;
    c.set_bx(dpb.off);
}

// Diskette drives in the equipment word: bit 0 and the count less one in bits 6-7.
void count_diskette_drives(Machine& m, DiskSet& set) {
    int n = (set.drive(0) ? 1 : 0) + (set.drive(1) ? 1 : 0);
    uint16_t w = m.rd16(EQUIPMENT);
    if (n) w = uint16_t((w & ~0xC0) | 0x01 | (n - 1) << 6);
    m.wr16(EQUIPMENT, w);
}

// A drive given several diskettes changes to the next one when a program
// waits for a key after the one in it has been written: the user swaps
// diskettes before answering the question that follows a write.
void change_written_diskettes(DiskSet& set) {
    for (auto& d : set.drives) {
        if (!d || !d->written || d->inserted + 1 >= d->diskettes.size()) continue;
        ++d->inserted;
        d->written = false;
        d->changed = true;
    }
}

void watch_key_waits(Machine& m, std::shared_ptr<DiskSet> set) {
    Service keyboard = m.service(0x16);
    if (!keyboard) return;
    m.set_service(0x16, [set, keyboard](Cpu& c) {
        if (c.ah() == 0x00 || c.ah() == 0x10) change_written_diskettes(*set);
        keyboard(c);
    });
}

}  // namespace

bool attach_disk(Dos& dos, const DiskOption& o, std::string& error) {
    int d = (o.letter | 0x20) - 'a';
    Drives::Drive& drive = dos.drives->drive(d);
    if (drive.mapped && !drive.is_disk) {
        error = std::string("drive ") + o.letter + ": is already a folder";
        return false;
    }
    auto image = std::make_shared<DiskImage>();
    if (!image->open(o.image, error, o.readonly)) return false;
    std::shared_ptr<DiskSet> set = disk_set(dos.m);
    std::unique_ptr<DiskDrive>& slot = set->drives[d];
    // The same letter again: one more diskette for the drive.
    if (!slot) slot = std::make_unique<DiskDrive>();
    slot->diskettes.push_back(image);
    slot->fixed |= o.fixed;
    slot->remote |= o.remote;
    slot->faulty |= o.faulty;
    if (!drive.mapped)
        dos.drives->add_disk(d, std::make_shared<fat::FatFs>(std::make_shared<DriveMedium>(*slot), d, &dos.critical,
                                                             dos.clock));
    return true;
}

bool is_disk_drive(const Dos& dos, int d) {
    return disk_set(dos.m)->drive(d) != nullptr;
}

void disk_ioctl(Dos& dos, Cpu& c) {
    DiskDrive* drive = disk_set(dos.m)->drive(ioctl_drive_number(dos, c));
    if (!drive) return c.fail(err::INVALID_DRIVE);
    switch (c.al()) {
    case 0x08:   // removable? AX = 0 removable, 1 fixed
        // A network drive has no medium to ask about: DOS fails with 1.
        if (drive->remote) return c.fail(err::INVALID_FUNCTION);
        c.set_ax(drive->fixed ? 1 : 0);
        c.ok();
        break;
    case 0x09:   // remote? DX bit 12; a local drive answers its driver's attributes
        c.set_dx(drive->remote ? 0x1000 : DRIVER_ATTRIBUTES);
        c.ok();
        break;
    default: c.fail(err::INVALID_FUNCTION); break;
    }
}

void register_disk_services(Dos& dos) {
    std::shared_ptr<DiskSet> set = disk_set(dos.m);
    install_disk_driver(dos.m, set);
    count_diskette_drives(dos.m, *set);
    watch_key_waits(dos.m, set);
    dos.on(0x32, [&dos](Cpu& c) { drive_parameter_block(dos, c); });
    // 4408h and 4409h for disk image drives; everything else as before.
    Dos::Handler others = dos.ioctl_drive;
    dos.ioctl_drive = [&dos, others](Cpu& c) {
        if ((c.al() == 0x08 || c.al() == 0x09) && is_disk_drive(dos, ioctl_drive_number(dos, c)))
            disk_ioctl(dos, c);
        else if (others)
            others(c);
        else
            c.fail(err::INVALID_FUNCTION);
    };
}
