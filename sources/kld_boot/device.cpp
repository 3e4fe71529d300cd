// Reading and writing sector 0 through the drive's own device driver, found
// by its drive parameter block.
#include "boot_sector.h"
#include "dos.h"
#include "farmem.h"
#include "request.h"

uint8_t _RWBUFFER[512];
static uint8_t _RWVOLBUFFER[12];
static RequestHeader _REQBLOCK;

namespace {

// One request of one sector at sector 0. The driver must report the request
// done without error; sectors of another size than the image's are refused,
// since the transfer would run past the buffer.
bool sector_zero(uint8_t drive, uint8_t command, void* transfer) {
    Regs r;
    initregs(r);
    r.ah = 0x32;
    r.dl = uint8_t(drive + 1);
    intcall(0x21, &r, &r);
    if (r.al == 0xFF) return false;
    uint16_t dpb_seg = r.ds, dpb_off = r.bx;
    if (peek16(dpb_seg, uint16_t(dpb_off + dpb::BYTES_PER_SECTOR)) != sizeof(BootSector)) return false;
    uint16_t header_off = peek16(dpb_seg, uint16_t(dpb_off + dpb::DRIVER));
    uint16_t header_seg = peek16(dpb_seg, uint16_t(dpb_off + dpb::DRIVER + 2));

    uint8_t* p = reinterpret_cast<uint8_t*>(&_REQBLOCK);
    for (unsigned i = 0; i < sizeof _REQBLOCK; ++i) p[i] = 0;
    _REQBLOCK.length = sizeof _REQBLOCK;
    _REQBLOCK.unit = drive;
    _REQBLOCK.command = command;
    _REQBLOCK.media = peek8(dpb_seg, uint16_t(dpb_off + dpb::MEDIA));
    _REQBLOCK.transfer_offset = offset_of(transfer);
    _REQBLOCK.transfer_segment = own_segment();
    _REQBLOCK.count = 1;
    _REQBLOCK.start = 0;
    _REQBLOCK.volume_offset = offset_of(_RWVOLBUFFER);
    _REQBLOCK.volume_segment = own_segment();
    _REQBLOCK.start32 = 0;

    _CALLDRIVER(header_seg, peek16(header_seg, uint16_t(header_off + driver::STRATEGY)), &_REQBLOCK);
    _CALLDRIVER(header_seg, peek16(header_seg, uint16_t(header_off + driver::INTERRUPT)), &_REQBLOCK);
    return (_REQBLOCK.status & (request::ERROR | request::DONE)) == request::DONE;
}

}  // namespace

bool _READBOOTSECTOR(uint8_t drive) { return sector_zero(drive, request::READ, _RWBUFFER); }

bool _WRITEBOOTSECTOR(uint8_t drive) { return sector_zero(drive, request::WRITE, &KELDO_BOOTSECTOR); }
