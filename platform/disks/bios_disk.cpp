// The BIOS disk services (INT 13h) over disk images: A: is BIOS drive 00h,
// B: is 01h. Diskette rules apply: CHS addressing within the image's
// geometry, no transfer across a 64 KB boundary, status in the BIOS data area.
#include <cstdio>
#include <map>
#include <vector>
#include "bios/bios.h"
#include "disks/disk_set.h"

namespace {

namespace status {
constexpr uint8_t OK = 0x00, BAD_COMMAND = 0x01, WRITE_PROTECTED = 0x03, NOT_FOUND = 0x04,
                  DMA_BOUNDARY = 0x09, TIMEOUT = 0x80;
}
constexpr uint32_t DISKETTE_STATUS = 0x441;   // BIOS data area: last diskette status

struct Context {
    Machine& m;
    DiskSet& set;
    Cpu& c;
    void finish(uint8_t st) {
        c.set_ah(st);
        c.set_carry(st != status::OK);
        if (c.dl() < 0x80) m.wr8(DISKETTE_STATUS, st);
    }
};

// The drive of DL, or null after answering the call with an error.
DiskDrive* usable_drive(Context& x) {
    DiskDrive* d = x.set.bios_drive(x.c.dl());
    if (!d) {
        x.finish(x.c.dl() < 2 ? status::TIMEOUT : status::BAD_COMMAND);
        return nullptr;
    }
    if (d->faulty) {
        x.finish(status::TIMEOUT);
        return nullptr;
    }
    return d;
}

void reset(Context& x) {
    if (usable_drive(x)) x.finish(status::OK);
}

void last_status(Context& x) {
    uint8_t st = x.m.rd8(DISKETTE_STATUS);
    x.c.set_ah(st);
    x.c.set_carry(st != status::OK);
}

// 02h read, 03h write, 04h verify: AL sectors from CH/CL/DH to ES:BX.
void transfer(Context& x, uint8_t op) {
    Cpu& c = x.c;
    uint8_t count = c.al();
    c.set_al(0);
    DiskDrive* d = usable_drive(x);
    if (!d) return;
    DiskImage& img = d->image();
    uint16_t spt, heads;
    img.chs_geometry(spt, heads);
    uint16_t cylinder = uint16_t(c.ch() | (c.cl() & 0xC0) << 2);
    uint8_t sector = c.cl() & 0x3F, head = c.dh();
    // A malformed call is refused; a place the diskette has no sector at
    // is looked for and not found, as on a real diskette.
    if (count == 0 || count > 128 || sector == 0) return x.finish(status::BAD_COMMAND);
    if (sector > spt || head >= heads) return x.finish(status::NOT_FOUND);
    uint32_t lba = (uint32_t(cylinder) * heads + head) * spt + sector - 1;
    uint32_t bytes = img.sector_size();
    RealAddr buf{c.es, c.bx()};
    if (op != 0x04 && (buf.linear() & 0xFFFF) + uint32_t(count) * bytes > 0x10000)
        return x.finish(status::DMA_BOUNDARY);
    if (op == 0x03 && !img.writable()) return x.finish(status::WRITE_PROTECTED);
    std::vector<uint8_t> data(bytes);
    uint8_t done = 0;
    for (; done < count; ++done) {
        uint32_t at = buf.linear() + done * bytes;
        if (op == 0x03) {
            x.m.read(at, data.data(), bytes);
            if (!img.write_sectors(lba + done, 1, data.data())) break;
            d->written = true;
        } else {
            if (!img.read_sectors(lba + done, 1, data.data())) break;
            if (op == 0x02) {
                x.m.write(at, data.data(), bytes);
                x.m.code_changed(at, bytes);
            }
        }
    }
    c.set_al(done);
    x.finish(done == count ? status::OK : status::NOT_FOUND);
}

uint8_t diskette_type(uint64_t bytes) {
    if (bytes <= 368640) return 0x01;    // 360 KB
    if (bytes <= 737280) return 0x03;    // 720 KB
    if (bytes <= 1228800) return 0x02;   // 1.2 MB
    if (bytes <= 1474560) return 0x04;   // 1.44 MB
    return 0x06;                         // 2.88 MB
}

void parameters(Context& x) {
    Cpu& c = x.c;
    DiskDrive* d = usable_drive(x);
    if (!d) return;
    DiskImage& img = d->image();
    uint16_t spt, heads;
    img.chs_geometry(spt, heads);
    uint32_t cylinders = img.sector_count() / (uint32_t(spt) * heads);
    uint16_t last = uint16_t(cylinders ? std::min<uint32_t>(cylinders - 1, 1023) : 0);
    c.set_ax(0);
    c.set_bl(diskette_type(img.size()));
    c.set_ch(uint8_t(last));
    c.set_cl(uint8_t(spt | (last >> 2 & 0xC0)));
    c.set_dh(uint8_t(heads - 1));
    c.set_dl(uint8_t((x.set.drive(0) ? 1 : 0) + (x.set.drive(1) ? 1 : 0)));
    RealAddr table = Bios::diskette_table();
    c.es = table.seg;
    c.set_di(table.off);
    x.finish(status::OK);
}

void drive_type(Context& x) {
    // 02h: a diskette drive that reports diskette changes; 00h: none.
    x.c.set_ah(x.set.bios_drive(x.c.dl()) ? 0x02 : 0x00);
    x.c.set_carry(false);
}

void change_line(Context& x) {
    DiskDrive* d = usable_drive(x);
    if (!d) return;
    bool changed = d->changed;
    x.finish(changed ? 0x06 : status::OK);
}

void unsupported(Context& x) {
    std::fprintf(stderr, "keldo-pc: unimplemented INT 13h service AX=%04X\n", x.c.ax());
    x.finish(status::BAD_COMMAND);
}

void bios_disk(Machine& m, DiskSet& set, Cpu& c) {
    Context x{m, set, c};
    switch (c.ah()) {
    case 0x00: reset(x); break;
    case 0x01: last_status(x); break;
    case 0x02:
    case 0x03:
    case 0x04: transfer(x, c.ah()); break;
    case 0x08: parameters(x); break;
    case 0x15: drive_type(x); break;
    case 0x16: change_line(x); break;
    default: unsupported(x); break;
    }
}

std::map<const Machine*, std::weak_ptr<DiskSet>>& sets() {
    static std::map<const Machine*, std::weak_ptr<DiskSet>> all;
    return all;
}

}  // namespace

void install_bios_disk(Machine& m, std::shared_ptr<DiskSet> set) {
    m.set_service(0x13, [&m, set](Cpu& c) { bios_disk(m, *set, c); });
}

std::shared_ptr<DiskSet> disk_set(Machine& m) {
    std::shared_ptr<DiskSet> s = sets()[&m].lock();
    if (!s) {
        s = std::make_shared<DiskSet>();
        sets()[&m] = s;
        install_bios_disk(m, s);
    }
    return s;
}
