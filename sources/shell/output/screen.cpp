// The screen through the video BIOS, and the version banner.
#include "output.h"
#include "regs.h"

const char version_banner[] = "Keldo Version 7.1.5";
const char banner_notice[] =
    "\r\nCommand interpreter of the Keldo operating system for IBM PC compatibles."
    "\r\nProvided as is, without warranty of any kind.\r\n\r\n";

namespace {

void video(Regs& r) { intcall(0x10, &r, &r); }

}  // namespace

void select_page_zero() {
    Regs r;
    initregs(r);
    r.ax = 0x0500;
    video(r);
}

// Row 0 stays empty: the banner and the first prompt begin on row 1.
void clear_screen() {
    select_page_zero();
    Regs r;
    initregs(r);
    r.ax = 0x0600;   // scroll up, 0 lines: blank the window
    r.bh = 0x07;     // light grey on black
    r.cx = 0;
    r.dh = uint8_t(screen_rows() - 1);
    r.dl = 79;       // wider screens are cleared over their first 80 columns
    video(r);

    initregs(r);
    r.ah = 0x0F;
    video(r);
    uint8_t page = r.bh;
    initregs(r);
    r.ah = 0x02;
    r.bh = page;
    r.dx = 0x0100;   // row 1, column 0
    video(r);
}
