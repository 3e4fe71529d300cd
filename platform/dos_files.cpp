// File, directory and long-file-name services over the drives.
#include "dos.h"
#include "drives.h"

void register_file_services(Dos& dos) {
    dos.on(0x71, [&dos](Cpu& c) {
        if (c.al() == 0x4B) {
            dos.exec_service(c, dos.m.read_asciiz(RealAddr{c.ds, c.dx()}, 260));
            return;
        }
        c.fail(0x7100);   // not supported: the caller falls back to the old services
    });
}
