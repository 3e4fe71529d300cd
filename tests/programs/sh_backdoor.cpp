// Hands its command tail to the command interpreter through INT 2Eh, then
// tells whether every register came back as it was.
#include "dos.h"

extern "C" void dos_main() {
    Regs in, out;
    initregs(in);
    in.eax = 0x11112222;
    in.ebx = 0x33334444;
    in.ecx = 0x55556666;
    in.edx = 0x77778888;
    in.esi = 0x80;          // DS:SI: the counted tail in the prefix
    in.edi = 0x9999AAAA;
    in.ebp = 0x0000BBBB;
    in.eflags = 0;
    intcall(0x2e, &in, &out);
    bool same = out.eax == in.eax && out.ebx == in.ebx && out.ecx == in.ecx && out.edx == in.edx &&
                out.esi == in.esi && out.edi == in.edi && out.ebp == in.ebp && out.ds == in.ds &&
                out.es == in.es;
    const char* msg = same ? "back, registers kept\r\n" : "back, registers changed\r\n";
    uint16_t n = 0;
    while (msg[n]) ++n;
    dos_write(1, msg, n);
    dos_exit(7);
}
