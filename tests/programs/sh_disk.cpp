// Opens A:\X.TXT for reading (3Dh), as a program that meets a drive that is
// not ready does, and prints how the call ended: "opened" or "error N"
// (decimal); the return code is 0 or 1.
#include "sh_util.h"

extern "C" void dos_main() {
    static const char name[] = "A:\\X.TXT";
    Regs r;
    initregs(r);
    r.ax = 0x3d00;
    r.dx = offset_of(name);
    DosResult open = dos_call(r);
    if (open.ok) {
        out("opened\r\n");
        dos_exit(0);
    }
    out("error ");
    out_number(open.value);
    out("\r\n");
    dos_exit(1);
}
