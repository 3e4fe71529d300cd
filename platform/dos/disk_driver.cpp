// The block device driver of the disk image drives. Its header lives in the
// DOS data segment; the strategy and interrupt entries are far jumps to
// keldo-pc's trap sites in ROM, whose RETF returns to the caller. Unit n is
// drive n (0 = A:), so the driver answers for every disk image drive.
#include "dos/disk_driver.h"
#include <vector>
#include "dos/dos.h"

namespace {

// The driver header, then the two entry thunks (JMP FAR, 5 bytes each).
constexpr uint16_t HEADER = dosdata::DPB_AREA + 26 * 0x40;
constexpr uint16_t STRATEGY_THUNK = HEADER + 18, INTERRUPT_THUNK = STRATEGY_THUNK + 5;
static_assert(INTERRUPT_THUNK + 5 <= dosdata::SWAP_AREA, "driver header overlaps the swap area");
constexpr uint16_t DPB_SIZE = 0x21, DPB_SLOT = 0x40;
constexpr uint16_t BPB_COPY = DPB_SIZE;   // a build-BPB answer, in the rest of the slot
static_assert(BPB_COPY + 25 <= DPB_SLOT, "BPB copy outside its slot");

// Request header offsets and status bits.
namespace rq {
constexpr uint16_t LENGTH = 0x00, UNIT = 0x01, COMMAND = 0x02, STATUS = 0x03, MEDIA = 0x0D,
                   MEDIA_CHANGED = 0x0E, TRANSFER = 0x0E, BPB = 0x12, COUNT = 0x12, START = 0x14,
                   START32 = 0x1A;
constexpr uint16_t ERROR = 0x8000, BUSY = 0x0200, DONE = 0x0100;
constexpr uint16_t WRITE_PROTECT = 0x00, UNKNOWN_UNIT = 0x01, NOT_READY = 0x02,
                   UNKNOWN_COMMAND = 0x03, NOT_FOUND = 0x08, WRITE_FAULT = 0x0A, READ_FAULT = 0x0B,
                   UNKNOWN_MEDIA = 0x07;
}

RealAddr dos_at(uint16_t off) { return {layout::DOS_SEG, off}; }
RealAddr at(RealAddr a, uint16_t off) { return {a.seg, uint16_t(a.off + off)}; }

// Slot of drive d's parameter block: disk drives in letter order, so that
// the chain from the list of lists is in drive order.
RealAddr dpb_slot(DiskSet& set, int d) {
    int k = 0;
    for (int i = 0; i < d; ++i)
        if (set.drive(i)) ++k;
    return dos_at(uint16_t(dosdata::DPB_AREA + k * DPB_SLOT));
}

void fill_dpb(Machine& m, RealAddr dpb, int d, const BootRecord& b) {
    uint16_t root_sectors = uint16_t((uint32_t(b.root_entries) * 32 + b.bytes_per_sector - 1) / b.bytes_per_sector);
    uint32_t first_root = b.reserved_sectors + uint32_t(b.fats) * b.sectors_per_fat;
    uint32_t first_data = first_root + root_sectors;
    uint32_t clusters = b.total_sectors() > first_data ? (b.total_sectors() - first_data) / b.sectors_per_cluster : 0;
    uint8_t shift = 0;
    while ((1u << shift) < b.sectors_per_cluster) ++shift;
    m.wr8(dpb, uint8_t(d));
    m.wr8(at(dpb, 0x01), uint8_t(d));
    m.wr16(at(dpb, 0x02), b.bytes_per_sector);
    m.wr8(at(dpb, 0x04), uint8_t(b.sectors_per_cluster - 1));
    m.wr8(at(dpb, 0x05), shift);
    m.wr16(at(dpb, 0x06), b.reserved_sectors);
    m.wr8(at(dpb, 0x08), b.fats);
    m.wr16(at(dpb, 0x09), b.root_entries);
    m.wr16(at(dpb, 0x0B), uint16_t(first_data));
    m.wr16(at(dpb, 0x0D), uint16_t(std::min<uint32_t>(clusters + 1, 0xFFFF)));
    m.wr16(at(dpb, 0x0F), b.sectors_per_fat);
    m.wr16(at(dpb, 0x11), uint16_t(first_root));
    m.wrfar(at(dpb, 0x13), dos_at(HEADER));
    m.wr8(at(dpb, 0x17), b.media);
    m.wr16(at(dpb, 0x1D), 0);
    m.wr16(at(dpb, 0x1F), 0xFFFF);   // free clusters unknown
}

// DOS fills each block in the chain at start from the geometry the driver
// reports for its unit, before anything reads the disk; a medium without a
// FAT volume leaves only the drive, unit and driver in its block.
void link_dpbs(Machine& m, DiskSet& set) {
    RealAddr prev{0xFFFF, 0xFFFF};
    for (int d = 0; d < 26; ++d) {
        if (!set.drive(d)) continue;
        RealAddr slot = dpb_slot(set, d);
        BootRecord b = set.drive(d)->image().boot_record();
        if (b.plausible()) fill_dpb(m, slot, d, b);
        m.wr8(slot, uint8_t(d));
        m.wr8(at(slot, 0x01), uint8_t(d));
        m.wrfar(at(slot, 0x13), dos_at(HEADER));
        m.wr8(at(slot, 0x18), 0xFF);             // not accessed yet
        m.wrfar(at(slot, 0x19), {0xFFFF, 0xFFFF});
        if (prev.seg != 0xFFFF) m.wrfar(at(prev, 0x19), slot);
        prev = slot;
    }
    if (prev.seg == 0xFFFF) m.wrfar(dos_at(dosdata::DPB_AREA + 0x19), {0xFFFF, 0xFFFF});
}

// The medium changes when the drive's next diskette goes in.
uint8_t media_check(DiskDrive& d) {
    if (d.fixed) return 0x01;            // not changed
    if (d.changed) {
        d.changed = false;
        return 0xFF;                     // changed
    }
    return 0x01;
}

uint16_t transfer(Machine& m, DiskDrive& d, RealAddr r, uint8_t command) {
    DiskImage& img = d.image();
    uint32_t start = m.rd16(at(r, rq::START));
    if (start == 0xFFFF && m.rd8(at(r, rq::LENGTH)) >= 0x1E) start = m.rd32(at(r, rq::START32));
    uint16_t count = m.rd16(at(r, rq::COUNT));
    RealAddr buf = m.rdfar(at(r, rq::TRANSFER));
    uint32_t bytes = img.sector_size();
    // The unit is the volume: on a partitioned disk, its first FAT partition.
    uint32_t first = uint32_t(img.volume_offset() / bytes), sectors = uint32_t(img.volume_size() / bytes);
    std::vector<uint8_t> data(bytes);
    uint16_t done = 0, error = 0;
    if (command != 0x04 && !img.writable()) error = rq::WRITE_PROTECT | rq::ERROR;
    for (; !error && done < count; ++done) {
        uint32_t lin = buf.linear() + uint32_t(done) * bytes;
        if (uint64_t(start) + done >= sectors) {
            error = rq::ERROR | rq::NOT_FOUND;
        } else if (command == 0x04) {
            if (!img.read_sectors(first + start + done, 1, data.data())) error = rq::ERROR | rq::READ_FAULT;
            else {
                m.write(lin, data.data(), bytes);
                m.code_changed(lin, bytes);
            }
        } else {
            m.read(lin, data.data(), bytes);
            if (!img.write_sectors(first + start + done, 1, data.data())) error = rq::ERROR | rq::WRITE_FAULT;
            else d.written = true;
        }
        if (error) break;
    }
    m.wr16(at(r, rq::COUNT), done);
    return error;
}

uint16_t build_bpb(Machine& m, DiskSet& set, int unit, RealAddr r) {
    BootRecord b = set.drive(unit)->image().boot_record();
    if (!b.plausible()) return rq::ERROR | rq::UNKNOWN_MEDIA;
    RealAddr copy = at(dpb_slot(set, unit), BPB_COPY);
    m.write(copy.linear(), b.raw, sizeof b.raw);
    m.wrfar(at(r, rq::BPB), copy);
    return 0;
}

bool is_transfer(uint8_t command) { return command == 0x04 || command == 0x08 || command == 0x09; }

void serve_request(Machine& m, DiskSet& set, RealAddr r) {
    int unit = m.rd8(at(r, rq::UNIT));
    uint8_t command = m.rd8(at(r, rq::COMMAND));
    DiskDrive* d = set.drive(unit);
    uint16_t st = 0;
    // Whether the drive is removable is known without its medium, so a
    // faulty drive answers that one; everything else needs the medium.
    if (!d) st = rq::ERROR | rq::UNKNOWN_UNIT;
    else if (d->faulty && command != 0x0F) st = rq::ERROR | rq::NOT_READY;
    if (st && is_transfer(command)) m.wr16(at(r, rq::COUNT), 0);   // nothing transferred
    if (!st) switch (command) {
    case 0x00: break;                                      // initialise: nothing to do
    case 0x01: m.wr8(at(r, rq::MEDIA_CHANGED), media_check(*d)); break;
    case 0x02: st = build_bpb(m, set, unit, r); break;
    case 0x04:
    case 0x08:
    case 0x09: st = transfer(m, *d, r, command); break;   // read, write, write with verify
    case 0x0D:
    case 0x0E: break;                                      // open, close
    case 0x0F: st = d->fixed ? rq::BUSY : 0; break;        // removable? busy = fixed
    default: st = rq::ERROR | rq::UNKNOWN_COMMAND; break;
    }
    m.wr16(at(r, rq::STATUS), uint16_t(st | rq::DONE));
}

void far_jump(Machine& m, uint16_t off, RealAddr to) {
    m.wr8(dos_at(off), 0xEA);
    m.wrfar(dos_at(uint16_t(off + 1)), to);
}

}  // namespace

RealAddr disk_driver_header() { return dos_at(HEADER); }

void install_disk_driver(Machine& m, std::shared_ptr<DiskSet> set) {
    RealAddr h = dos_at(HEADER);
    m.wrfar(h, {0xFFFF, 0xFFFF});
    m.wr16(at(h, 4), DRIVER_ATTRIBUTES);
    m.wr16(at(h, 6), STRATEGY_THUNK);
    m.wr16(at(h, 8), INTERRUPT_THUNK);
    m.wr8(at(h, 10), 26);
    for (uint16_t i = 11; i < 18; ++i) m.wr8(at(h, i), 0);
    far_jump(m, STRATEGY_THUNK, Machine::trap_address(TRAP_DRIVER_STRATEGY));
    far_jump(m, INTERRUPT_THUNK, Machine::trap_address(TRAP_DRIVER_INTERRUPT));
    m.set_service(TRAP_DRIVER_STRATEGY, [set](Cpu& c) { set->request = {c.es, c.bx()}; });
    m.set_service(TRAP_DRIVER_INTERRUPT, [&m, set](Cpu&) { serve_request(m, *set, set->request); });
    link_dpbs(m, *set);
    // After the last character device of the chain.
    bool any = false;
    for (int d = 0; d < 26; ++d) any |= set->drive(d) != nullptr;
    if (!any) return;
    RealAddr dev = dos_at(uint16_t(dosdata::LIST_OF_LISTS + 0x22));
    for (int guard = 0; guard < 64; ++guard) {
        RealAddr next = m.rdfar(dev);
        if (next.off == 0xFFFF || next == h) break;
        dev = next;
    }
    if (m.rdfar(dev).off == 0xFFFF) m.wrfar(dev, h);
}

bool build_dpb(Machine& m, DiskSet& set, int d, RealAddr& dpb) {
    DiskDrive* drive = set.drive(d);
    if (!drive) return false;
    BootRecord b = drive->image().boot_record();
    if (!b.plausible()) return false;
    dpb = dpb_slot(set, d);
    fill_dpb(m, dpb, d, b);
    m.wr8(at(dpb, 0x18), 0x00);      // accessed
    return true;
}
