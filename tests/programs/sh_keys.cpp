// Waits for keys (DOS input without echo, which checks Ctrl-C) and shows
// each one until "q"; returns 5. The carry flag is clear when it calls DOS,
// so that only the Ctrl-C handler's own carry flag can ask for an abort.
#include "dos.h"

extern "C" void dos_main() {
    dos_write(1, "waiting\r\n", 9);
    for (;;) {
        Regs r;
        initregs(r);
        r.ah = 0x08;
        r.eflags = 0;
        intcall(0x21, &r, &r);
        if (r.al == 'q') break;
        char c = char(r.al);
        dos_write(1, "key ", 4);
        dos_write(1, &c, 1);
        dos_write(1, "\r\n", 2);
    }
    dos_exit(5);
}
