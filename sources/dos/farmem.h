// Access to memory outside the program's own segment, through FS.
#pragma once
#include <stdint.h>

inline void set_fs(uint16_t seg) { asm volatile("movw %0, %%fs" : : "rm"(seg)); }

inline uint8_t peek8(uint16_t seg, uint16_t off) {
    uint8_t v;
    set_fs(seg);
    asm volatile("movb %%fs:(%1), %0" : "=q"(v) : "r"((uint32_t)off) : "memory");
    return v;
}
inline uint16_t peek16(uint16_t seg, uint16_t off) {
    uint16_t v;
    set_fs(seg);
    asm volatile("movw %%fs:(%1), %0" : "=r"(v) : "r"((uint32_t)off) : "memory");
    return v;
}
inline uint32_t peek32(uint16_t seg, uint16_t off) {
    uint32_t v;
    set_fs(seg);
    asm volatile("movl %%fs:(%1), %0" : "=r"(v) : "r"((uint32_t)off) : "memory");
    return v;
}
inline void poke8(uint16_t seg, uint16_t off, uint8_t v) {
    set_fs(seg);
    asm volatile("movb %1, %%fs:(%0)" : : "r"((uint32_t)off), "qi"(v) : "memory");
}
inline void poke16(uint16_t seg, uint16_t off, uint16_t v) {
    set_fs(seg);
    asm volatile("movw %1, %%fs:(%0)" : : "r"((uint32_t)off), "ri"(v) : "memory");
}
inline void poke32(uint16_t seg, uint16_t off, uint32_t v) {
    set_fs(seg);
    asm volatile("movl %1, %%fs:(%0)" : : "r"((uint32_t)off), "ri"(v) : "memory");
}

// The segment the program runs in (CS = DS = ES = SS in the tiny model).
inline uint16_t own_segment() {
    uint16_t s;
    asm("movw %%ds, %0" : "=r"(s));
    return s;
}

// Copies between far memory and the program's own segment.
void far_read(void* dst, uint16_t seg, uint16_t off, uint16_t n);
void far_write(uint16_t seg, uint16_t off, const void* src, uint16_t n);
// Copies between two places of far memory (which do not overlap).
void far_copy(uint16_t dst_seg, uint16_t dst_off, uint16_t src_seg, uint16_t src_off, uint16_t n);
// Clears n bytes (a multiple of 4) of far memory.
void far_zero(uint16_t seg, uint16_t off, uint16_t n);
