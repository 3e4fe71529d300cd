// A child program for the EXEC tests: reports its command tail, prefix,
// control blocks, environment and handles, then exits with the number its
// tail starts with. "h5" in the tail writes a line to handle 5 as well.
#include "pc_util.h"

static void report_fcb(const char* name, uint16_t psp, uint16_t off) {
    out(name);
    out("=");
    out_hex(peek8(psp, off), 2);
    out(":");
    char text[12];
    far_read(text, psp, uint16_t(off + 1), 11);
    text[11] = 0;
    out(text);
    out("\r\n");
}

static void report_environment(uint16_t env) {
    uint16_t i = 0;
    if (peek8(env, 0) == 0) {
        line("env-empty");
        i = 1;
    }
    while (peek8(env, i)) {
        char var[128];
        uint16_t n = 0;
        while (peek8(env, i) && n < 127) var[n++] = char(peek8(env, i++));
        var[n] = 0;
        while (peek8(env, i)) ++i;
        ++i;
        out("env:");
        line(var);
    }
    ++i;   // the empty string that ends the variables
    fact("strings", peek16(env, i));
    char path[128];
    uint16_t n = 0;
    i = uint16_t(i + 2);
    while (peek8(env, i) && n < 127) path[n++] = char(peek8(env, i++));
    path[n] = 0;
    out("path=");
    line(path);
}

extern "C" void dos_main() {
    char tail[128];
    command_tail(tail);
    out("tail=[");
    out(tail);
    line("]");
    uint16_t psp = dos_current_psp();
    fact("parent", peek16(psp, 0x16));
    fact("tail-cr", peek8(psp, uint16_t(0x81 + peek8(psp, 0x80))), 2);
    report_fcb("fcb1", psp, 0x5C);
    report_fcb("fcb2", psp, 0x6C);
    report_environment(peek16(psp, 0x2C));
    out("jft=");
    for (uint16_t h = 0; h < 6; ++h) out_hex(peek8(psp, uint16_t(0x18 + h)), 2);
    out("\r\n");
    fact("jft-pointer-ok", peek16(psp, 0x34) == 0x18 && peek16(psp, 0x36) == psp, 1);
    fact("jft-size", peek16(psp, 0x32));
    // The memory top at 02h is where the program's block ends.
    uint16_t mcb = uint16_t(psp - 1);
    fact("top-ok", peek16(psp, 2) == uint16_t(psp + peek16(mcb, 3)), 1);
    fact("owner-ok", peek16(mcb, 1) == psp, 1);
    // The prefix keeps the terminate address and the Ctrl-C and critical
    // error vectors in force when the program started.
    fact("saved-22h-ok", peek32(psp, 0x0A) == dos_get_vector(0x22), 1);
    fact("saved-23h-ok", peek32(psp, 0x0E) == dos_get_vector(0x23), 1);
    fact("saved-24h-ok", peek32(psp, 0x12) == dos_get_vector(0x24), 1);
    for (const char* p = tail; *p; ++p) {
        if (p[0] == 'h' && p[1] == '5') {
            DosResult r = dos_write(5, "via handle 5\r\n", 14);
            fact("h5", r.ok ? 0 : r.value);
        }
        if (p[0] == 'c' && p[1] == '1') {
            bool closed = dos_close(1).ok;
            DosResult w = dos_write(1, "lost\r\n", 6);
            dos_write(2, closed && !w.ok && w.value == 6 ? "closed 1\r\n" : "close went wrong\r\n", closed ? 10 : 18);
        }
    }
    for (const char* p = tail; *p; ++p) {
        if (p[0] == 'v' && p[1] == 'v') {   // vectors of its own, put back by DOS at the end
            dos_set_vector(0x22, own_segment(), 0x100);
            dos_set_vector(0x23, own_segment(), 0x100);
            dos_set_vector(0x24, own_segment(), 0x100);
        }
        if (p[0] == 't' && p[1] == 's' && p[2] == 'r') {   // stay resident in 40h paragraphs
            Regs r;
            initregs(r);
            r.ax = 0x3104;
            r.dx = 0x40;
            intcall(0x21, &r, &r);
        }
    }
    uint8_t code = 0;
    const char* p = tail;
    while (*p == ' ') ++p;
    while (*p >= '0' && *p <= '9') code = uint8_t(code * 10 + (*p++ - '0'));
    dos_exit(code);
}
