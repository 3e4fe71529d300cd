// Prints what the shell handed over: the command tail with its count, the
// two parsed file control blocks, and how many handles the program holds.
#include "sh_util.h"

namespace {

void out_fcb(const char* name, const uint8_t* f) {
    out(name);
    out_number(f[0]);
    out(" [");
    out(reinterpret_cast<const char*>(f + 1), 11);
    out("]\r\n");
}

}  // namespace

extern "C" void dos_main() {
    static ProgramPrefix psp;
    far_read(&psp, own_segment(), 0, sizeof psp);
    uint8_t n = psp.tail_length < sizeof psp.tail ? psp.tail_length : uint8_t(sizeof psp.tail);
    out("tail ");
    out_number(psp.tail_length);
    out(" [");
    out(psp.tail, n);
    out(n < sizeof psp.tail && psp.tail[n] == '\r' ? "] cr\r\n" : "] no cr\r\n");
    out_fcb("fcb1 ", psp.fcb1);
    out_fcb("fcb2 ", psp.fcb2);
    uint32_t jft = psp.handle_table;
    uint16_t open = 0;
    for (uint16_t h = 0; h < 20; ++h)
        if (peek8(uint16_t(jft >> 16), uint16_t(jft + h)) != 0xFF) ++open;
    out("handles ");
    out_number(open);
    out("\r\n");
    dos_exit(0);
}
