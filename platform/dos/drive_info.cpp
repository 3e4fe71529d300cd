// What the drives tell of themselves: free space (36h, 7303h), volume
// information (71A0h), the drive and handle IOCTL subfunctions beyond
// 4400h/4401h, file information by handle (71A6h) and file time
// conversion (71A7h).
#include <cstdio>
#include "dos/disk_drives.h"
#include "dos/file_services.h"

namespace {

constexpr uint32_t SECTOR = 512;

uint16_t space_of(FileServices& fs, int d, Space& s) { return fs.drives.fs(d).space(s); }

uint32_t clamp32(uint64_t v) { return v > 0xFFFFFFFF ? 0xFFFFFFFFu : uint32_t(v); }

// The drive the path at a names ("C:\", "C:..."), or the current drive;
// 0, or the error to answer with.
uint16_t drive_at(FileServices& fs, RealAddr a, int& d) {
    std::string path;
    uint16_t e;
    if (!fs.path_at(a, path, e)) return e;
    d = fs.drives.current;
    if (path.size() >= 2 && path[1] == ':') d = (path[0] | 0x20) - 'a';
    if (!fs.drives.mapped(d)) return err::INVALID_DRIVE;
    return 0;
}

int ioctl_drive_number(FileServices& fs, const Cpu& c) { return c.bl() == 0 ? fs.drives.current : c.bl() - 1; }

}  // namespace

// 36h: DL drive (0 = default): AX sectors per cluster, BX free clusters,
// CX bytes per sector, DX total clusters; AX FFFFh for a bad drive. A
// folder counts in clusters of 64 sectors; figures beyond 2 GB are cut.
void free_space_36(FileServices& fs, Cpu& c) {
    int d = c.dl() == 0 ? fs.drives.current : c.dl() - 1;
    Space s;
    if (!fs.drives.mapped(d) || space_of(fs, d, s)) return c.set_ax(0xFFFF);
    uint32_t spc = s.sectors_per_cluster ? s.sectors_per_cluster : 64, cluster = spc * s.bytes_per_sector;
    c.set_ax(uint16_t(spc));
    c.set_bx(uint16_t(std::min<uint64_t>(s.free_bytes / cluster, 0xFFFF)));
    c.set_cx(uint16_t(s.bytes_per_sector));
    c.set_dx(uint16_t(std::min<uint64_t>(s.total_bytes / cluster, 0xFFFF)));
}

// 7303h: DS:DX a drive's root ("C:\"), ES:DI the 44-byte record, CX its
// size. A folder counts in clusters of 8 sectors; the sector figures are
// the clusters' (whole clusters only).
void free_space_7303(FileServices& fs, Cpu& c) {
    if (c.cx() < 0x2C) return c.fail(ERR_BAD_LENGTH);
    int d;
    Space s;
    if (uint16_t e = drive_at(fs, RealAddr{c.ds, c.dx()}, d)) return c.fail(e);
    if (uint16_t e = space_of(fs, d, s)) return c.fail(e);
    uint32_t spc = s.sectors_per_cluster ? s.sectors_per_cluster : 8;
    uint64_t cluster = uint64_t(spc) * s.bytes_per_sector;
    uint32_t free_clusters = clamp32(s.free_bytes / cluster), total_clusters = clamp32(s.total_bytes / cluster);
    Machine& m = fs.dos.m;
    RealAddr a{c.es, c.di()};
    for (uint32_t i = 0; i < 0x2C; ++i) m.wr8(a + i, 0);
    m.wr16(a + 0x00, 0x2C);
    m.wr16(a + 0x02, 0);
    m.wr32(a + 0x04, spc);
    m.wr32(a + 0x08, s.bytes_per_sector);
    m.wr32(a + 0x0C, free_clusters);
    m.wr32(a + 0x10, total_clusters);
    m.wr32(a + 0x14, clamp32(uint64_t(free_clusters) * spc));
    m.wr32(a + 0x18, clamp32(uint64_t(total_clusters) * spc));
    m.wr32(a + 0x1C, free_clusters);
    m.wr32(a + 0x20, total_clusters);
    c.ok();
}

// 71A0h: DS:DX root name, ES:DI buffer of CX bytes for the file system's name.
void volume_info_71a0(FileServices& fs, Cpu& c) {
    int d;
    if (uint16_t e = drive_at(fs, RealAddr{c.ds, c.dx()}, d)) return c.fail(e);
    const std::string name = fs.drives.fs(d).type_name();
    if (c.cx() > name.size()) fs.dos.m.write_asciiz(RealAddr{c.es, c.di()}, name);
    c.set_bx(0x4002);   // long names, letter case kept
    c.set_cx(255);
    c.set_dx(MAX_PATH);
    c.ok();
}

// 71A6h: BX handle, DS:DX the 52-byte file information record.
void file_info_71a6(FileServices& fs, Cpu& c) {
    if (fs.dos.handle_entry(c.bx()) < 0) return c.fail(err::INVALID_HANDLE);
    OpenFile* f = fs.open_file(c.bx());
    if (!f) return c.fail(err::INVALID_FUNCTION);
    Machine& m = fs.dos.m;
    RealAddr a{c.ds, c.dx()};
    OpenFile::Identity id = f->identity();
    m.wr32(a + 0x00, f->current_attributes());
    m.wr64(a + 0x04, file_time(f->stamp(Stamp::created)));
    m.wr64(a + 0x0C, file_time(f->stamp(Stamp::accessed)));
    m.wr64(a + 0x14, file_time(f->stamp(Stamp::written)));
    m.wr32(a + 0x1C, id.volume);
    m.wr32(a + 0x20, 0);
    m.wr32(a + 0x24, f->size());
    m.wr32(a + 0x28, id.links);
    m.wr32(a + 0x2C, uint32_t(id.index >> 32));
    m.wr32(a + 0x30, uint32_t(id.index));
    c.ok();
}

// 71A7h: BL 0 turns the file time at DS:SI into DOS form (CX time, DX date,
// BH hundredths); BL 1 turns CX, DX and BH into a file time at ES:DI.
void time_convert_71a7(FileServices& fs, Cpu& c) {
    Machine& m = fs.dos.m;
    if (c.bl() == 0) {
        RealAddr a{c.ds, c.si()};
        uint64_t ft = m.rd64(a);
        time_t t = unix_from_file_time(ft);
        DosStamp s = dos_stamp(t);
        c.set_cx(s.time);
        c.set_dx(s.date);
        c.set_bh(uint8_t((t & 1) * 100 + ft / 100000 % 100));
        return c.ok();
    }
    if (c.bl() == 1) {
        DosStamp s{c.cx(), c.dx()};
        if (!valid_stamp(s)) return c.fail(err::INVALID_DATA);
        uint64_t ft = file_time(unix_time(s)) + uint64_t(c.bh()) * 100000;
        m.wr64(RealAddr{c.es, c.di()}, ft);
        return c.ok();
    }
    c.fail(err::INVALID_FUNCTION);
}

// IOCTL beyond 4400h and 4401h. Folder drives are fixed and count as
// remote (redirected), so that nothing takes them for a disk to write
// sectors to; disk image drives answer through their driver.
void ioctl_drive(FileServices& fs, Cpu& c) {
    switch (c.al()) {
    case 0x06:   // input status: FFh while a file has data left
    case 0x07: { // output status
        int e = fs.dos.handle_entry(c.bx());
        if (e < 0) return c.fail(err::INVALID_HANDLE);
        const SftEntry& s = fs.dos.sft[e];
        bool ready = c.al() == 0x07 || (s.file->device_info() & devinfo::DEVICE) || s.pos < s.file->size();
        c.set_al(ready ? 0xFF : 0x00);
        return c.ok();
    }
    case 0x08:
    case 0x09: {
        int d = ioctl_drive_number(fs, c);
        if (is_disk_drive(fs.dos, d)) return disk_ioctl(fs.dos, c);
        if (!fs.drives.is_folder(d)) return c.fail(err::INVALID_DRIVE);
        if (c.al() == 0x08) c.set_ax(1);   // not removable
        else c.set_dx(0x1000);             // remote
        return c.ok();
    }
    case 0x0A: {   // is a handle remote? DX: device information, bit 15 for a folder file
        int e = fs.dos.handle_entry(c.bx());
        if (e < 0) return c.fail(err::INVALID_HANDLE);
        uint16_t info = fs.dos.sft[e].file->device_info();
        c.set_dx(info);   // a folder drive's files carry bit 15 themselves
        return c.ok();
    }
    case 0x0E:   // logical drive map: one letter per drive
    case 0x0F: {
        int d = ioctl_drive_number(fs, c);
        if (!fs.drives.mapped(d)) return c.fail(err::INVALID_DRIVE);
        c.set_al(0);
        return c.ok();
    }
    default:
        std::fprintf(stderr, "keldo-pc: unimplemented IOCTL AX=%04X\n", c.ax());
        c.fail(err::INVALID_FUNCTION);
    }
}
