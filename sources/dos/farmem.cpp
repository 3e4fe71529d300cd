// Copies between far memory and the program's own segment, by the string
// instruction with the far segment in DS (reading) or ES (writing) for
// its length.
#include "farmem.h"

void far_read(void* dst, uint16_t seg, uint16_t off, uint16_t n) {
    uint32_t d = uint16_t(reinterpret_cast<uintptr_t>(dst)), s = off, count = n;
    asm volatile("pushw %%ds\n\tmovw %w3, %%ds\n\trep movsb\n\tpopw %%ds"
                 : "+D"(d), "+S"(s), "+c"(count) : "r"(seg) : "memory");
}

void far_write(uint16_t seg, uint16_t off, const void* src, uint16_t n) {
    uint32_t d = off, s = uint16_t(reinterpret_cast<uintptr_t>(src)), count = n;
    asm volatile("pushw %%es\n\tmovw %w3, %%es\n\trep movsb\n\tpopw %%es"
                 : "+D"(d), "+S"(s), "+c"(count) : "r"(seg) : "memory");
}

void far_copy(uint16_t dst_seg, uint16_t dst_off, uint16_t src_seg, uint16_t src_off, uint16_t n) {
    uint32_t d = dst_off, s = src_off, count = n;
    asm volatile("pushw %%ds\n\tpushw %%es\n\tmovw %w3, %%es\n\tmovw %w4, %%ds\n\trep movsb\n\tpopw %%es\n\tpopw %%ds"
                 : "+D"(d), "+S"(s), "+c"(count) : "r"(dst_seg), "r"(src_seg) : "memory");
}

void far_zero(uint16_t seg, uint16_t off, uint16_t n) {
    uint32_t d = off, count = n / 4u;
    asm volatile("pushw %%es\n\tmovw %w2, %%es\n\trep stosl\n\tpopw %%es"
                 : "+D"(d), "+c"(count) : "r"(seg), "a"(0) : "memory");
}
