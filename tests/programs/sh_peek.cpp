// Prints, in decimal, the word at the given hexadecimal offset of the parent
// process's segment: with the command interpreter as parent, one of its
// variables (the offset comes from its ELF file).
#include "dos.h"
#include "farmem.h"

extern "C" void dos_main() {
    char tail[128];
    uint8_t n = peek8(own_segment(), 0x80);
    far_read(tail, own_segment(), 0x81, n);
    uint16_t offset = 0;
    for (uint8_t i = 0; i < n; ++i) {
        char c = tail[i];
        if (c >= 'a') c = char(c - 32);
        if (c >= '0' && c <= '9') offset = uint16_t(offset * 16 + (c - '0'));
        else if (c >= 'A' && c <= 'F') offset = uint16_t(offset * 16 + (c - 'A' + 10));
    }
    uint16_t v = peek16(peek16(own_segment(), 0x16), offset);
    char b[8];
    int i = 7;
    b[i] = 0;
    b[--i] = '\n';
    b[--i] = '\r';
    do {
        b[--i] = char('0' + v % 10);
        v = uint16_t(v / 10);
    } while (v);
    dos_write(1, b + i, uint16_t(7 - i));
    dos_exit(0);
}
