// The DOS clock: date and time (2Ah to 2Dh), refused impossible values,
// the passing of midnight, and the BIOS tick count that follows the clock.
#include "pc_util.h"

static Regs call(uint16_t ax, uint16_t cx = 0, uint16_t dx = 0) {
    Regs r;
    initregs(r);
    r.ax = ax;
    r.cx = cx;
    r.dx = dx;
    intcall(0x21, &r, &r);
    return r;
}

static void two(uint16_t v) {
    if (v < 10) out("0");
    out_dec(v);
}

static void show_now(const char* name) {
    Regs d = call(0x2A00);
    Regs t = call(0x2C00);
    out(name);
    out("=");
    out_dec(d.cx);
    out("-");
    two(d.dh);
    out("-");
    two(d.dl);
    out(" day ");
    out_dec(d.al);
    out(" ");
    two(t.ch);
    out(":");
    two(t.cl);
    out(":");
    two(t.dh);
    out(".");
    two(t.dl);
    out("\r\n");
}

static void spin(uint32_t n) {
    for (volatile uint32_t i = 0; i < n; ++i) {}
}

struct DateCase {
    uint16_t year;
    uint8_t month, day;
};
struct TimeCase {
    uint8_t hour, minute, second, hundredth;
};

extern "C" void dos_main() {
    show_now("start");
    spin(2000000);
    show_now("later");
    static const DateCase dates[] = {{2023, 2, 29}, {1979, 12, 31}, {2100, 1, 1}, {2024, 13, 1},
                                     {2024, 4, 31}, {2024, 0, 1}, {2024, 2, 29}};
    for (const DateCase& d : dates) {
        Regs r = call(0x2B00, d.year, uint16_t(d.month << 8 | d.day));
        out("2Bh ");
        out_dec(d.year);
        out("-");
        out_dec(d.month);
        out("-");
        out_dec(d.day);
        out(" AL=");
        out_hex(r.al, 2);
        out("\r\n");
    }
    static const TimeCase times[] = {{24, 0, 0, 0}, {23, 60, 0, 0}, {23, 59, 60, 0}, {23, 59, 59, 100},
                                     {23, 59, 59, 99}};
    for (const TimeCase& t : times) {
        Regs r = call(0x2D00, uint16_t(t.hour << 8 | t.minute), uint16_t(t.second << 8 | t.hundredth));
        out("2Dh ");
        out_dec(t.hour);
        out(":");
        out_dec(t.minute);
        out(":");
        out_dec(t.second);
        out(".");
        out_dec(t.hundredth);
        out(" AL=");
        out_hex(r.al, 2);
        out("\r\n");
    }
    fact("bda-ticks-at-set", peek32(0x40, 0x6C), 8);
    spin(200000);
    show_now("past-midnight");
    Regs r;
    initregs(r);
    r.ah = 0x00;
    intcall(0x1A, &r, &r);
    fact("1Ah-midnight", r.al, 2);
    fact("1Ah-ticks-small", r.cx == 0 && r.dx < 20, 1);
    dos_exit(0);
}
