// DOS service wrappers over the one interrupt stub.
#include "dos.h"
#include "farmem.h"

// Every DOS call begins here: the registers and segments cleared by one
// string instruction, the flags set after them.
void initregs(Regs& r) {
    uint32_t d = offset_of(&r), n = offsetof(Regs, eflags) / 4;
    asm volatile("rep stosl" : "+D"(d), "+c"(n) : "a"(0) : "memory");
    r.ds = r.es = own_segment();
    r.eflags = FLAG_CARRY;
}

DosResult dos_call(Regs& r) {
    intcall(0x21, &r, &r);
    return {!carry(r), r.ax};
}

DosResult dos_transfer(uint8_t service, uint16_t handle, uint16_t segment, uint16_t offset, uint16_t count) {
    Regs r;
    initregs(r);
    r.ah = service;
    r.bx = handle;
    r.cx = count;
    r.ds = segment;
    r.dx = offset;
    return dos_call(r);
}

DosResult dos_write(uint16_t handle, const void* buf, uint16_t count) {
    return dos_transfer(DOS_WRITE, handle, own_segment(), offset_of(buf), count);
}

DosResult dos_read(uint16_t handle, void* buf, uint16_t count) {
    return dos_transfer(DOS_READ, handle, own_segment(), offset_of(buf), count);
}

DosResult dos_close(uint16_t handle) {
    Regs r;
    initregs(r);
    r.ah = 0x3e;
    r.bx = handle;
    return dos_call(r);
}

void dos_putc(char c) {
    Regs r;
    initregs(r);
    r.ah = 0x02;
    r.dl = uint8_t(c);
    intcall(0x21, &r, nullptr);
}

void dos_print_dollar(const char* text) {
    Regs r;
    initregs(r);
    r.ah = 0x09;
    r.dx = offset_of(text);
    intcall(0x21, &r, nullptr);
}

void dos_exit(uint8_t code) {
    Regs r;
    initregs(r);
    r.ah = 0x4c;
    r.al = code;
    intcall(0x21, &r, nullptr);
    for (;;) {}
}

uint16_t dos_current_psp() {
    Regs r;
    initregs(r);
    r.ah = 0x51;
    intcall(0x21, &r, &r);
    return r.bx;
}

uint16_t dos_device_info(uint16_t handle, bool& ok) {
    Regs r;
    initregs(r);
    r.ax = 0x4400;
    r.bx = handle;
    DosResult res = dos_call(r);
    ok = res.ok;
    return r.dx;
}

uint32_t dos_get_vector(uint8_t n) {
    Regs r;
    initregs(r);
    r.ah = 0x35;
    r.al = n;
    intcall(0x21, &r, &r);
    return uint32_t(r.es) << 16 | r.bx;
}

void dos_set_vector(uint8_t n, uint16_t seg, uint16_t off) {
    Regs r;
    initregs(r);
    r.ah = 0x25;
    r.al = n;
    r.ds = seg;
    r.dx = off;
    intcall(0x21, &r, nullptr);
}
