// Prints what the shell handed over: the command tail with its count, the
// two parsed file control blocks, and how many handles the program holds.
#include "dos.h"
#include "farmem.h"

namespace {

void out(const char* s, uint16_t n) { dos_write(1, s, n); }
void out(const char* s) {
    uint16_t n = 0;
    while (s[n]) ++n;
    out(s, n);
}

void out_number(uint16_t v) {
    char b[6];
    int i = 5;
    b[i] = 0;
    do {
        b[--i] = char('0' + v % 10);
        v = uint16_t(v / 10);
    } while (v);
    out(b + i);
}

void out_fcb(const char* name, const uint8_t* f) {
    out(name);
    out_number(f[0]);
    out(" [");
    out(reinterpret_cast<const char*>(f + 1), 11);
    out("]\r\n");
}

}  // namespace

extern "C" void dos_main() {
    static uint8_t psp[0x100];
    far_read(psp, own_segment(), 0, sizeof psp);
    uint8_t n = psp[0x80];
    out("tail ");
    out_number(n);
    out(" [");
    out(reinterpret_cast<const char*>(psp + 0x81), n);
    out(psp[0x81 + n] == '\r' ? "] cr\r\n" : "] no cr\r\n");
    out_fcb("fcb1 ", psp + 0x5C);
    out_fcb("fcb2 ", psp + 0x6C);
    uint32_t jft = peek32(own_segment(), 0x34);
    uint16_t open = 0;
    for (uint16_t h = 0; h < 20; ++h)
        if (peek8(uint16_t(jft >> 16), uint16_t(jft + h)) != 0xFF) ++open;
    out("handles ");
    out_number(open);
    out("\r\n");
    dos_exit(0);
}
