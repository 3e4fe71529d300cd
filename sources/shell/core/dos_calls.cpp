// DOS services only the shell uses.
#include "dos_calls.h"

char dos_switch_char() {
    Regs r;
    initregs(r);
    r.ax = 0x3700;
    intcall(0x21, &r, &r);
    return r.al == 0xFF ? '/' : char(r.dl);
}

void dos_select_drive(uint8_t drive) {
    Regs r;
    initregs(r);
    r.ah = 0x0e;
    r.dl = drive;
    intcall(0x21, &r, nullptr);
}

uint8_t dos_current_drive() {
    Regs r;
    initregs(r);
    r.ah = 0x19;
    intcall(0x21, &r, &r);
    return r.al;
}

DosResult dos_resize_block(uint16_t segment, uint16_t paragraphs) {
    Regs r;
    initregs(r);
    r.ax = 0x4a00;
    r.es = segment;
    r.bx = paragraphs;
    return dos_call(r);
}

DosResult dos_allocate(uint16_t paragraphs) {
    Regs r;
    initregs(r);
    r.ah = 0x48;
    r.bx = paragraphs;
    return dos_call(r);
}

void dos_set_dta(const void* area) {
    Regs r;
    initregs(r);
    r.ah = 0x1a;
    r.dx = offset_of(area);
    intcall(0x21, &r, nullptr);
}

void dos_buffered_input(uint8_t* buffer) {
    Regs r;
    initregs(r);
    r.ah = 0x0a;
    r.dx = offset_of(buffer);
    intcall(0x21, &r, nullptr);
}

uint8_t dos_flush_and_read_key() {
    Regs r;
    initregs(r);
    r.ax = 0x0c01;
    intcall(0x21, &r, &r);
    return r.al;
}

DosResult dos_seek(uint16_t handle, uint8_t whence, int32_t offset, uint32_t* position) {
    Regs r;
    initregs(r);
    r.ah = 0x42;
    r.al = whence;
    r.bx = handle;
    r.cx = uint16_t(uint32_t(offset) >> 16);
    r.dx = uint16_t(offset);
    DosResult res = dos_call(r);
    if (position) *position = uint32_t(r.dx) << 16 | r.ax;
    return res;
}

DosResult dos_duplicate(uint16_t handle) {
    Regs r;
    initregs(r);
    r.ah = 0x45;
    r.bx = handle;
    return dos_call(r);
}

DosResult dos_force_duplicate(uint16_t handle, uint16_t onto) {
    Regs r;
    initregs(r);
    r.ah = 0x46;
    r.bx = handle;
    r.cx = onto;
    return dos_call(r);
}

DosResult dos_commit(uint16_t handle) {
    Regs r;
    initregs(r);
    r.ah = 0x68;
    r.bx = handle;
    return dos_call(r);
}
