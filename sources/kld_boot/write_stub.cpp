// kld_boot's main routine KELDO_WRITESTUB: asks, reads the diskette's boot
// sector, puts its geometry into the Keldo boot sector and writes that back.
#include "boot_sector.h"
#include "command_line.h"
#include "dos.h"
#include "farmem.h"
#include "request.h"

namespace {

char KELDO_PRESSKEYWHENREADY[] = "\r\n\r\nPress Space to write boot sector on disk A. ";
constexpr unsigned KELDO_PRESSKEYWHENREADY_DRIVE = sizeof "\r\n\r\nPress Space to write boot sector on disk " - 1;
static_assert(sizeof KELDO_PRESSKEYWHENREADY > KELDO_PRESSKEYWHENREADY_DRIVE + 1, "drive letter position");
const char KELDO_DISKA_WRITTENSUCCESFULLY[] = "\r\nDisk updated. ";
const char KELDO_DISKA_WRITEANOTHER[] = "\r\nDisk updated. Would you like to write another? ";
const char KELDO_DISKA_NOTREADYORERROR[] = "\r\nDisk error or drive not ready. Try again? ";
const char KELDO_INVALIDDRIVE[] = "\r\nDrive is invalid. Cannot write boot sector. ";
const char KELDO_WELCOME[] = "\r\n\r\nKeldo Write Boot Sector Utility. \r\nUsage: kld_boot [drive]\r\n";
const char KELDO_OEMNAME[8] = {'K', 'e', 'l', 'd', 'o', '6', '.', '0'};

constexpr uint8_t KEY_ENTER = 0x0D, KEY_SPACE = 0x20, KEY_CTRL_C = 0x03;
constexpr uint8_t EXIT_OK = 0, EXIT_INVALID_DRIVE = 2;
constexpr uint16_t BDA_SEG = 0x40, BDA_TICKS = 0x6C;
constexpr uint16_t REMOTE_DRIVE = 0x1000;

uint8_t read_key() {
    Regs r;
    initregs(r);
    r.ah = 0x00;
    intcall(0x16, &r, &r);
    return r.al;
}

bool declines(uint8_t key) { return key == 'n' || key == 'N' || key == KEY_CTRL_C; }

// The usage goes with the refusal when the drive cannot even be asked
// about: the character is no drive, or the removable query fails (no such
// drive, or a network drive); a drive that answers but must not be written
// needs none.
[[noreturn]] void invalid_drive(bool show_usage) {
    if (show_usage) _DISPLAYMSG(KELDO_WELCOME);
    _DISPLAYMSG(KELDO_INVALIDDRIVE);
    dos_exit(EXIT_INVALID_DRIVE);
}

// IOCTL 4408h or 4409h for drive (0 = A:).
bool drive_ioctl(uint8_t function, uint8_t drive, Regs& r) {
    initregs(r);
    r.ax = uint16_t(0x4400 | function);
    r.bl = uint8_t(drive + 1);
    intcall(0x21, &r, &r);
    return !carry(r);
}

// Steps 7 to 9: the disk's geometry, our OEM name, a fresh serial number.
void prepare_image() {
    __builtin_memcpy(reinterpret_cast<uint8_t*>(&KELDO_BOOTSECTOR) + GEOMETRY_OFFSET, _RWBUFFER + GEOMETRY_OFFSET,
               GEOMETRY_SIZE);
    __builtin_memcpy(KELDO_BOOTSECTOR.__BSOEMNAME, KELDO_OEMNAME, sizeof KELDO_OEMNAME);
    KELDO_BOOTSECTOR.__BSVOLUMEID = peek32(BDA_SEG, BDA_TICKS);
}

[[noreturn]] void KELDO_WRITESTUB() {
    CommandLine cl = read_command_line();
    if (!cl.valid) invalid_drive(true);
    Regs r;
    if (!drive_ioctl(0x08, cl.drive, r)) invalid_drive(true);
    // A fixed disk is refused: its boot sector holds its own loader, and
    // this one is for diskettes.
    if (r.ax != 0) invalid_drive(false);
    if (drive_ioctl(0x09, cl.drive, r) && (r.dx & REMOTE_DRIVE)) invalid_drive(false);
    for (;;) {
        KELDO_PRESSKEYWHENREADY[KELDO_PRESSKEYWHENREADY_DRIVE] = char('A' + cl.drive);
        if (!cl.silent) {
            _DISPLAYMSG(KELDO_PRESSKEYWHENREADY);
            for (;;) {
                uint8_t key = read_key();
                if (key == KEY_ENTER || key == KEY_SPACE) break;
                if (declines(key)) dos_exit(EXIT_OK);
            }
        }
        if (_READBOOTSECTOR(cl.drive)) {
            prepare_image();
            if (_WRITEBOOTSECTOR(cl.drive)) {
                if (cl.one_shot) {
                    _DISPLAYMSG(KELDO_DISKA_WRITTENSUCCESFULLY);
                    dos_exit(EXIT_OK);
                }
                _DISPLAYMSG(KELDO_DISKA_WRITEANOTHER);
                if (declines(read_key())) dos_exit(EXIT_OK);
                continue;
            }
        }
        _DISPLAYMSG(KELDO_DISKA_NOTREADYORERROR);
        if (declines(read_key())) dos_exit(EXIT_OK);
    }
}

}  // namespace

extern "C" void dos_main() { KELDO_WRITESTUB(); }
