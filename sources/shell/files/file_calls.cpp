// The DOS services that only the file and directory commands use.
#include "file_commands.h"

DosResult dos_directory_call(uint16_t service, const char* path) {
    Regs r;
    initregs(r);
    r.ax = service;
    r.dx = offset_of(path);
    return dos_call(r);
}

DosResult dos_rename(const char* from, const char* to) {
    Regs r;
    initregs(r);
    r.ax = 0x7156;
    r.dx = offset_of(from);
    r.di = offset_of(to);
    return dos_call(r);
}

uint8_t dos_read_key_quietly() {
    Regs r;
    initregs(r);
    r.ah = 0x08;
    intcall(0x21, &r, &r);
    return r.al;
}
