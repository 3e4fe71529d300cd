// Byte copies between far memory and the program's own segment.
#include "farmem.h"

void far_read(void* dst, uint16_t seg, uint16_t off, uint16_t n) {
    uint8_t* d = static_cast<uint8_t*>(dst);
    for (uint16_t i = 0; i < n; ++i) d[i] = peek8(seg, uint16_t(off + i));
}

void far_write(uint16_t seg, uint16_t off, const void* src, uint16_t n) {
    const uint8_t* s = static_cast<const uint8_t*>(src);
    for (uint16_t i = 0; i < n; ++i) poke8(seg, uint16_t(off + i), s[i]);
}
