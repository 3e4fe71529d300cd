// What the drives tell of themselves: free space (36h, 7303h), volume
// information (71A0h), the drive and handle IOCTL subfunctions beyond
// 4400h/4401h, file information by handle (71A6h) and file time
// conversion (71A7h).
#include <cstdio>
#include <sys/statvfs.h>
#include "disks/disk.h"
#include "dos/file_services.h"

namespace {

constexpr uint32_t SECTOR = 512;

struct Space {
    uint64_t free = 0, total = 0;
};

// A folder drive's free space: --free when given, else the host's.
Space space_of(const Drives::Drive& d) {
    Space s;
    struct statvfs v;
    if (fstatvfs(d.host.fd(), &v) == 0) {
        s.free = uint64_t(v.f_bavail) * v.f_frsize;
        s.total = uint64_t(v.f_blocks) * v.f_frsize;
    }
    if (d.fixed_free) s.free = d.free_bytes;
    if (s.total < s.free) s.total = s.free;
    return s;
}

uint32_t clamp32(uint64_t v) { return v > 0xFFFFFFFF ? 0xFFFFFFFFu : uint32_t(v); }

// The folder drive the path at a names ("C:\", "C:..."), or the current
// drive; 0, or the error to answer with.
uint16_t folder_drive_at(FileServices& fs, RealAddr a, int& d) {
    std::string path;
    uint16_t e;
    if (!fs.path_at(a, path, e)) return e;
    d = fs.drives.current;
    if (path.size() >= 2 && path[1] == ':') d = (path[0] | 0x20) - 'a';
    if (d < 0 || d >= 26 || !fs.drives.is_folder(d)) return err::INVALID_DRIVE;
    return 0;
}

int ioctl_drive_number(FileServices& fs, const Cpu& c) { return c.bl() == 0 ? fs.drives.current : c.bl() - 1; }

}  // namespace

// 36h: DL drive (0 = default): AX sectors per cluster, BX free clusters,
// CX bytes per sector, DX total clusters; AX FFFFh for a bad drive.
void free_space_36(FileServices& fs, Cpu& c) {
    int d = c.dl() == 0 ? fs.drives.current : c.dl() - 1;
    if (!fs.drives.is_folder(d)) return c.set_ax(0xFFFF);
    Space s = space_of(fs.drives.drive(d));
    const uint32_t spc = 64, cluster = spc * SECTOR;   // figures beyond 2 GB are cut
    c.set_ax(spc);
    c.set_bx(uint16_t(std::min<uint64_t>(s.free / cluster, 0xFFFF)));
    c.set_cx(SECTOR);
    c.set_dx(uint16_t(std::min<uint64_t>(s.total / cluster, 0xFFFF)));
}

// 7303h: DS:DX a drive's root ("C:\"), ES:DI the 44-byte record, CX its size.
void free_space_7303(FileServices& fs, Cpu& c) {
    if (c.cx() < 0x2C) return c.fail(ERR_BAD_LENGTH);
    int d;
    if (uint16_t e = folder_drive_at(fs, RealAddr{c.ds, c.dx()}, d)) return c.fail(e);
    Space s = space_of(fs.drives.drive(d));
    const uint32_t spc = 8;
    uint32_t free_sectors = clamp32(s.free / SECTOR), total_sectors = clamp32(s.total / SECTOR);
    Machine& m = fs.dos.m;
    RealAddr a{c.es, c.di()};
    for (uint32_t i = 0; i < 0x2C; ++i) m.wr8(a + i, 0);
    m.wr16(a + 0x00, 0x2C);
    m.wr16(a + 0x02, 0);
    m.wr32(a + 0x04, spc);
    m.wr32(a + 0x08, SECTOR);
    m.wr32(a + 0x0C, free_sectors / spc);
    m.wr32(a + 0x10, total_sectors / spc);
    m.wr32(a + 0x14, free_sectors);
    m.wr32(a + 0x18, total_sectors);
    m.wr32(a + 0x1C, free_sectors / spc);
    m.wr32(a + 0x20, total_sectors / spc);
    c.ok();
}

// 71A0h: DS:DX root name, ES:DI buffer of CX bytes for the file system's name.
void volume_info_71a0(FileServices& fs, Cpu& c) {
    int d;
    if (uint16_t e = folder_drive_at(fs, RealAddr{c.ds, c.dx()}, d)) return c.fail(e);
    const std::string name = "FAT";
    if (c.cx() > name.size()) fs.dos.m.write_asciiz(RealAddr{c.es, c.di()}, name);
    c.set_bx(0x4002);   // long names, letter case kept
    c.set_cx(255);
    c.set_dx(MAX_PATH);
    c.ok();
}

// 71A6h: BX handle, DS:DX the 52-byte file information record.
void file_info_71a6(FileServices& fs, Cpu& c) {
    if (fs.dos.handle_entry(c.bx()) < 0) return c.fail(err::INVALID_HANDLE);
    HostFile* f = fs.host_file(c.bx());
    if (!f) return c.fail(err::INVALID_FUNCTION);
    struct stat st;
    if (fstat(f->fd(), &st) != 0) return c.fail(err::ACCESS_DENIED);
    HostRef ref{f->fd()};
    Machine& m = fs.dos.m;
    RealAddr a{c.ds, c.dx()};
    auto ft = [&](uint32_t at, time_t t) {
        uint64_t v = file_time(t);
        m.wr32(a + at, uint32_t(v));
        m.wr32(a + at + 4, uint32_t(v >> 32));
    };
    m.wr32(a + 0x00, read_attributes(ref, st));
    ft(0x04, created_time(ref, st));
    ft(0x0C, st.st_atime);
    ft(0x14, unix_time(f->node().stamp));
    m.wr32(a + 0x1C, uint32_t(st.st_dev));
    m.wr32(a + 0x20, 0);
    m.wr32(a + 0x24, uint32_t(st.st_size > 0xFFFFFFFF ? 0xFFFFFFFF : st.st_size));
    m.wr32(a + 0x28, uint32_t(st.st_nlink));
    m.wr32(a + 0x2C, uint32_t(uint64_t(st.st_ino) >> 32));
    m.wr32(a + 0x30, uint32_t(st.st_ino));
    c.ok();
}

// 71A7h: BL 0 turns the file time at DS:SI into DOS form (CX time, DX date,
// BH hundredths); BL 1 turns CX, DX and BH into a file time at ES:DI.
void time_convert_71a7(FileServices& fs, Cpu& c) {
    Machine& m = fs.dos.m;
    if (c.bl() == 0) {
        RealAddr a{c.ds, c.si()};
        uint64_t ft = m.rd32(a) | uint64_t(m.rd32(a + 4)) << 32;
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
        RealAddr a{c.es, c.di()};
        m.wr32(a, uint32_t(ft));
        m.wr32(a + 4, uint32_t(ft >> 32));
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
        c.set_dx(info & devinfo::DEVICE ? info : uint16_t(info | 0x8000));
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
