// Lines read by DOS line input, each shown in brackets, until an empty
// one: with 0Ah into one buffer, which keeps the line before as the
// template (the tail's number is the buffer's maximum, 20 without one), or
// with "con" from CON (3Fh).
#include "pc_util.h"

static void show(const char* text, uint16_t n) {
    out("[");
    for (uint16_t i = 0; i < n; ++i) {
        char c[2] = {text[i], 0};
        out(c);
    }
    out("]\r\n");
}

static void buffered(uint8_t max) {
    static uint8_t buf[260];
    buf[0] = max;
    buf[1] = 0;
    do {
        Regs r;
        initregs(r);
        r.ah = 0x0A;
        r.dx = uint16_t(uintptr_t(buf));
        intcall(0x21, &r, &r);
        show(reinterpret_cast<char*>(buf + 2), buf[1]);
    } while (buf[1]);
}

static void con() {
    char text[130];
    for (;;) {
        DosResult r = dos_read(0, text, 128);
        uint16_t n = r.ok ? r.value : 0;
        while (n && (text[n - 1] == '\n' || text[n - 1] == '\r')) --n;
        show(text, n);
        if (!n) return;
    }
}

extern "C" void dos_main() {
    char tail[128];
    command_tail(tail);
    if (tail[0] == 'c') {
        con();
    } else {
        unsigned max = 0;
        for (const char* p = tail; *p >= '0' && *p <= '9'; ++p) max = max * 10 + unsigned(*p - '0');
        buffered(uint8_t(max ? max : 20));
    }
    dos_exit(0);
}
