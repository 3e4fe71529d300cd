// Handle services: close, read, write, seek, duplicate, commit and the
// device information of IOCTL.
#include "dos/dos.h"
#include <vector>

namespace {

// Handle services keep their state in the system file table: apart from close, each one turns the
// handle in BX into a table index with handle_entry, works on that SftEntry and ends in ok or
// fail. Handles made by duplicate and force_duplicate name the same entry, so they share its file
// position and raw mode, and refs counts them. Services that change an entry call sft_sync
// afterwards. register_handle_services binds them to their INT 21h function numbers.
void close_handle(Dos& dos, Cpu& c) {
    if (uint16_t e = dos.handle_close(c.bx())) c.fail(e);
    else c.ok();
}

void read_handle(Dos& dos, Cpu& c) {
    int e = dos.handle_entry(c.bx());
    if (e < 0) return c.fail(err::INVALID_HANDLE);
    SftEntry& s = dos.sft[e];
    // The low two bits of the open mode hold the access: 0 is read only, 1 is write only.
    if ((s.open_mode & 3) == 1) return c.fail(err::ACCESS_DENIED);
    if (c.cx() == 0) {   // nothing asked for: not even CON waits for a line
        c.set_ax(0);
        return c.ok();
    }
    std::vector<uint8_t> buf(c.cx());
    std::shared_ptr<FileObject> f = s.file;   // keeps the file alive during the call
    dos.raw_io = s.raw;
    IoResult r = f->read(dos, c, s.pos, buf.data(), c.cx());
    dos.raw_io = false;
    // An interrupted call ends with neither ok nor fail, and the position, AX and the program's
    // buffer are left alone here.
    if (r.interrupted) return;
    if (!r.ok) return c.fail(r.error);
    dos.m.write(RealAddr{c.ds, c.dx()}, buf.data(), r.count);
    // Only files have a position. It moves by the count really read, which may be less than CX.
    if (!(f->device_info() & devinfo::DEVICE)) s.pos += r.count;
    dos.sft_sync(uint16_t(e));
    c.set_ax(uint16_t(r.count));
    c.ok();
}

void write_handle(Dos& dos, Cpu& c) {
    int e = dos.handle_entry(c.bx());
    if (e < 0) return c.fail(err::INVALID_HANDLE);
    SftEntry& s = dos.sft[e];
    // A device takes writes even through a handle opened for reading only.
    if ((s.open_mode & 3) == 0 && !(s.file->device_info() & devinfo::DEVICE))
        return c.fail(err::ACCESS_DENIED);
    // Unlike in read_handle, a count of zero still goes through to the file's write.
    std::vector<uint8_t> buf(c.cx());
    dos.m.read(RealAddr{c.ds, c.dx()}, buf.data(), c.cx());
    std::shared_ptr<FileObject> f = s.file;
    dos.raw_io = s.raw;
    IoResult r = f->write(dos, c, s.pos, buf.data(), c.cx());
    dos.raw_io = false;
    if (r.interrupted) return;
    if (!r.ok) return c.fail(r.error);
    if (!(f->device_info() & devinfo::DEVICE)) s.pos += r.count;
    dos.sft_sync(uint16_t(e));
    c.set_ax(uint16_t(r.count));
    c.ok();
}

void seek_handle(Dos& dos, Cpu& c) {
    int e = dos.handle_entry(c.bx());
    if (e < 0) return c.fail(err::INVALID_HANDLE);
    SftEntry& s = dos.sft[e];
    // CX:DX is a signed offset, so FFFF:FFFF means -1 from the current position or the end. From
    // the start it is taken as unsigned instead, giving 4294967295.
    int64_t offset = int32_t(uint32_t(c.cx()) << 16 | c.dx());
    int64_t base;
    switch (c.al()) {
    case 0: base = 0; offset = uint32_t(offset); break;
    case 1: base = s.pos; break;
    case 2: base = s.file->size(); break;
    default: return c.fail(err::INVALID_FUNCTION);
    }
    int64_t pos = base + offset;
    if (pos < 0) pos = 0;   // DOS keeps the pointer at the start of the file
    if (!(s.file->device_info() & devinfo::DEVICE)) s.pos = uint32_t(pos);
    else pos = 0;
    dos.sft_sync(uint16_t(e));
    // The new position goes back in DX:AX: 12345h gives DX = 1 and AX = 2345h. A device answers 0.
    c.set_ax(uint16_t(pos));
    c.set_dx(uint16_t(uint32_t(pos) >> 16));
    c.ok();
}

void duplicate(Dos& dos, Cpu& c) {
    int e = dos.handle_entry(c.bx());
    if (e < 0) return c.fail(err::INVALID_HANDLE);
    int h = dos.handle_alloc(uint16_t(e));
    if (h < 0) return c.fail(err::TOO_MANY_OPEN);
    // Counted only once a handle has been found, so a full handle table leaves refs unchanged.
    ++dos.sft[e].refs;
    dos.sft_sync(uint16_t(e));
    c.set_ax(uint16_t(h));
    c.ok();
}

void force_duplicate(Dos& dos, Cpu& c) {
    int e = dos.handle_entry(c.bx());
    if (e < 0) return c.fail(err::INVALID_HANDLE);
    uint16_t target = c.cx();
    // The target indexes the handle table directly in the write below, so it must lie inside it.
    if (target >= dos.jft_size(dos.current_psp)) return c.fail(err::INVALID_HANDLE);
    if (target == c.bx()) return c.ok();
    ++dos.sft[e].refs;   // before the close: the two handles may share the entry
    if (dos.handle_entry(target) >= 0) dos.handle_close(target);
    dos.m.wr8(dos.jft_address(dos.current_psp).linear() + target, uint8_t(e));
    dos.sft_sync(uint16_t(e));
    c.ok();
}

void commit(Dos& dos, Cpu& c) {
    int e = dos.handle_entry(c.bx());
    if (e < 0) return c.fail(err::INVALID_HANDLE);
    dos.sft[e].file->commit();
    dos.sft_sync(uint16_t(e));
    c.ok();
}

void ioctl_device_info(Dos& dos, Cpu& c) {
    int e = dos.handle_entry(c.bx());
    if (e < 0) return c.fail(err::INVALID_HANDLE);
    uint16_t info = dos.sft[e].file->device_info();
    // Raw mode is kept in the table entry, not in the file object, so its bit is merged in here.
    if ((info & devinfo::DEVICE) && dos.sft[e].raw) info |= devinfo::RAW;
    c.set_dx(info);
    c.set_ax(info);
    c.ok();
}

// 4401h: of a device's bits only raw mode (bit 5) can change; DH must be 0.
void set_device_info(Dos& dos, Cpu& c) {
    int e = dos.handle_entry(c.bx());
    if (e < 0) return c.fail(err::INVALID_HANDLE);
    SftEntry& s = dos.sft[e];
    // For a file the call succeeds and changes nothing, whatever DX holds.
    if (!(s.file->device_info() & devinfo::DEVICE)) return c.ok();
    if (c.dh() != 0) return c.fail(err::INVALID_DATA);
    s.raw = c.dl() & devinfo::RAW;
    dos.sft_sync(uint16_t(e));
    c.ok();
}

}  // namespace

void register_handle_services(Dos& dos) {
    dos.on(0x3E, [&dos](Cpu& c) { close_handle(dos, c); });
    dos.on(0x3F, [&dos](Cpu& c) { read_handle(dos, c); });
    dos.on(0x40, [&dos](Cpu& c) { write_handle(dos, c); });
    dos.on(0x42, [&dos](Cpu& c) { seek_handle(dos, c); });
    dos.on(0x45, [&dos](Cpu& c) { duplicate(dos, c); });
    dos.on(0x46, [&dos](Cpu& c) { force_duplicate(dos, c); });
    dos.on(0x68, [&dos](Cpu& c) { commit(dos, c); });
    dos.on(0x44, [&dos](Cpu& c) {
        switch (c.al()) {
        case 0x00: ioctl_device_info(dos, c); break;
        case 0x01: set_device_info(dos, c); break;
        default:
            // Other IOCTL subfunctions go to the ioctl_drive hook if one is set.
            if (dos.ioctl_drive) dos.ioctl_drive(c);
            else c.fail(err::INVALID_FUNCTION);
        }
    });
}
