// Small output helpers shared by keldo-pc's test programs: every test
// prints what it observed, one fact per line, for the e2e tests to compare.
#pragma once
#include <stdint.h>
#include "dos.h"
#include "farmem.h"
#include "regs.h"
#include "sh_util.h"   // out() and the bounded command_tail()

inline uint16_t text_length(const char* s) {
    uint16_t n = 0;
    while (s[n]) ++n;
    return n;
}

inline void out_hex(uint32_t v, int digits) {
    char buf[9];
    for (int i = digits - 1; i >= 0; --i) {
        buf[i] = "0123456789ABCDEF"[v & 15];
        v >>= 4;
    }
    buf[digits] = 0;
    out(buf);
}

inline void out_dec(uint32_t v) {
    char buf[11];
    int i = 10;
    buf[i] = 0;
    do {
        buf[--i] = char('0' + v % 10);
        v /= 10;
    } while (v);
    out(buf + i);
}

// "name=XXXX" and a line end.
inline void fact(const char* name, uint32_t v, int digits = 4) {
    out(name);
    out("=");
    out_hex(v, digits);
    out("\r\n");
}

inline void line(const char* s) {
    out(s);
    out("\r\n");
}

// A BIOS interrupt with AX to DX; the registers and flags it answers with.
inline Regs bios(uint8_t n, uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
    Regs r;
    initregs(r);
    r.ax = ax;
    r.bx = bx;
    r.cx = cx;
    r.dx = dx;
    r.eflags = 0;
    intcall(n, &r, &r);
    return r;
}

// INT 21h with the registers in r; answers carry clear.
inline bool dos21(Regs& r) {
    intcall(0x21, &r, &r);
    return !carry(r);
}

inline bool same_text(const char* a, const char* b) {
    while (*a && *a == *b) ++a, ++b;
    return *a == *b;
}

extern "C" char __program_paragraphs[];

// Gives back the memory the program does not need (a .COM program starts
// with all of it), so that blocks can be allocated and programs run.
inline void shrink_to_program() {
    Regs r;
    initregs(r);
    r.ah = 0x4A;
    r.es = dos_current_psp();
    r.bx = uint16_t(uintptr_t(__program_paragraphs));
    dos21(r);
}

// A block of that many paragraphs (48h), or 0.
inline uint16_t allocate_block(uint16_t paragraphs) {
    Regs r;
    initregs(r);
    r.ah = 0x48;
    r.bx = paragraphs;
    return dos21(r) ? r.ax : 0;
}
