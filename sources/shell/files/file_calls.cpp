// The DOS services that only the file and directory commands use.
#include "file_commands.h"

DosResult dos_name_call(uint16_t service, const char* path, const char* second) {
    Regs r;
    initregs(r);
    r.ax = service;
    r.dx = offset_of(path);
    r.di = offset_of(second);
    return dos_call(r);
}

uint8_t dos_read_key_quietly() {
    Regs r;
    initregs(r);
    r.ah = 0x08;
    intcall(0x21, &r, &r);
    return r.al;
}
