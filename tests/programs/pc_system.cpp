// System services: version (30h), switches (33h, 37h, 2Eh/54h), country
// information (38h), drives (0Eh, 19h), the list of lists (52h) with the
// system file table, name parsing (2901h), the disk transfer area (1Ah,
// 2Fh), the current process (51h, 62h) and resident programs (31h).
#include "pc_util.h"

static Regs call(uint16_t ax, uint16_t bx = 0, uint16_t dx = 0) {
    Regs r;
    initregs(r);
    r.ax = ax;
    r.bx = bx;
    r.dx = dx;
    intcall(0x21, &r, &r);
    return r;
}

static void switches() {
    Regs r = call(0x3000);
    fact("30h-ax", r.ax);
    fact("30h-bh", r.bh, 2);
    fact("3000h-psp-version", peek16(dos_current_psp(), 0x40));
    fact("3300h", call(0x3300).dl, 2);
    call(0x3301, 0, 1);
    fact("3300h-on", call(0x3300).dl, 2);
    r = call(0x3302, 0, 0);
    fact("3302h-old", r.dl, 2);
    fact("3300h-off", call(0x3300).dl, 2);
    fact("3305h", call(0x3305).dl, 2);
    r = call(0x3306);
    fact("3306h-bx", r.bx);
    fact("3700h", call(0x3700).dl, 2);
    call(0x3701, 0, '-');
    fact("3700h-set", call(0x3700).dl, 2);
    call(0x3701, 0, '/');
    fact("54h", call(0x5400).al, 2);
    call(0x2E01);
    fact("54h-on", call(0x5400).al, 2);
    call(0x2E00);
    fact("54h-off", call(0x5400).al, 2);
}

static void country(uint16_t ax, uint16_t bx = 0) {
    static uint8_t buf[40];
    for (unsigned i = 0; i < sizeof buf; ++i) buf[i] = 0xEE;
    Regs r;
    initregs(r);
    r.ax = ax;
    r.bx = bx;
    r.dx = uint16_t(uintptr_t(buf));
    bool ok = dos21(r);
    out("38h AL=");
    out_hex(ax & 0xFF, 2);
    if (!ok) {
        out(" error=");
        out_hex(r.ax, 4);
        out("\r\n");
        return;
    }
    out(" BX=");
    out_hex(r.bx, 4);
    out(" ");
    // Case-map routine pointer at 12h aside, the bytes; then the byte after.
    for (unsigned i = 0; i < 35; ++i) {
        if (i >= 0x12 && i < 0x16) continue;
        out_hex(buf[i], 2);
    }
    out("\r\n");
    // The case-map routine is a far routine that can be called.
    uint16_t off = uint16_t(buf[0x12] | buf[0x13] << 8), seg = uint16_t(buf[0x14] | buf[0x15] << 8);
    uint8_t al = 'a';
    asm volatile("lcallw *%1" : "+a"(al) : "m"(*reinterpret_cast<uint32_t*>(buf + 0x12)) : "memory");
    (void)off;
    (void)seg;
    fact("case-map-a", al, 2);
}

static void drives() {
    fact("19h", call(0x1900).al, 2);
    fact("0Eh-count", call(0x0E00, 0, 2).al, 2);
    fact("0Eh-bad-keeps", (call(0x0E00, 0, 20), call(0x1900).al), 2);
}

// The list of lists: the first memory block before it, the system file
// table chain at 04h, and entry 1: the console.
static void list_of_lists() {
    Regs r;
    initregs(r);
    r.ah = 0x52;
    intcall(0x21, &r, &r);
    uint16_t seg = r.es, lol = r.bx;
    uint16_t first = peek16(seg, uint16_t(lol - 2));
    fact("first-mcb-kind", peek8(first, 0), 2);
    uint16_t sft_off = peek16(seg, uint16_t(lol + 4)), sft_seg = peek16(seg, uint16_t(lol + 6));
    uint16_t blocks = 0, entries = 0;
    uint16_t off = sft_off, sg = sft_seg;
    uint16_t con_off = 0, con_seg = 0;
    while (off != 0xFFFF && blocks < 10) {
        uint16_t n = peek16(sg, uint16_t(off + 4));
        if (blocks == 0) {
            con_off = uint16_t(off + 6 + 0x41);
            con_seg = sg;
        }
        entries = uint16_t(entries + n);
        ++blocks;
        uint16_t next_off = peek16(sg, off), next_seg = peek16(sg, uint16_t(off + 2));
        off = next_off;
        sg = next_seg;
    }
    fact("sft-blocks", blocks);
    fact("sft-entries", entries);
    char name[12];
    far_read(name, con_seg, uint16_t(con_off + 0x20), 11);
    name[11] = 0;
    out("entry1-name=[");
    out(name);
    line("]");
    fact("entry1-refs", peek16(con_seg, con_off));
    fact("entry1-devinfo", peek16(con_seg, uint16_t(con_off + 5)));
    uint16_t psp = dos_current_psp();
    uint16_t jft_off = peek16(psp, 0x34), jft_seg = peek16(psp, 0x36);
    out("jft0-2=");
    for (uint16_t h = 0; h < 3; ++h) out_hex(peek8(jft_seg, uint16_t(jft_off + h)), 2);
    out("\r\n");
    // A duplicate shows in the entry's handle count.
    Regs d;
    initregs(d);
    d.ah = 0x45;
    d.bx = 1;
    dos21(d);
    fact("entry1-refs-after-45h", peek16(con_seg, con_off));
}

static void parse(const char* text, uint8_t opts, bool prefill) {
    static uint8_t fcb[37];
    for (int i = 0; i < 37; ++i) fcb[i] = 0;
    if (prefill) {
        fcb[0] = 3;
        for (int i = 1; i < 12; ++i) fcb[i] = 'Z';
    }
    Regs r;
    initregs(r);
    r.ax = uint16_t(0x2900 | opts);
    r.si = uint16_t(uintptr_t(text));
    r.di = uint16_t(uintptr_t(fcb));
    intcall(0x21, &r, &r);
    out("2901 [");
    out(text);
    out("] AL=");
    out_hex(r.al, 2);
    out(" used=");
    out_dec(uint16_t(r.si - uint16_t(uintptr_t(text))));
    out(" fcb=");
    out_hex(fcb[0], 2);
    out(":");
    char name[12];
    for (int i = 0; i < 11; ++i) name[i] = char(fcb[1 + i]);
    name[11] = 0;
    out(name);
    out("\r\n");
}

static void parsing() {
    parse("foo.txt rest", 1, false);
    parse("  ,c:Bar.c", 1, false);
    parse("a*.?x", 1, false);
    parse("q:file", 1, false);
    parse("verylongname.extension", 1, false);
    parse(".", 1, false);
    parse("", 1, false);
    parse("", 0x0F, true);          // keep drive, name and extension
    parse("x.", 0x0F, true);
    parse(";foo", 0, false);        // no separator skipping: stops at once
    parse("+foo", 1, false);
}

static void transfer_area() {
    static char area[128];
    Regs r = call(0x2F00);
    fact("2Fh-default-ok", r.es == dos_current_psp() && r.bx == 0x80, 1);
    Regs s;
    initregs(s);
    s.ah = 0x1A;
    s.dx = uint16_t(uintptr_t(area));
    intcall(0x21, &s, &s);
    r = call(0x2F00);
    fact("2Fh-set-ok", r.es == own_segment() && r.bx == uint16_t(uintptr_t(area)), 1);
    fact("51h-62h", call(0x5100).bx == call(0x6200).bx && call(0x6200).bx == dos_current_psp(), 1);
}

extern "C" void dos_main() {
    char tail[128];
    command_tail(tail);
    if (tail[0] == 's') switches();
    if (tail[0] == 'c') {
        country(0x3800);
        country(0x3831);   // country 49
        country(0x3807);   // no such country
        country(0x38FF, 358);   // the code in BX
    }
    if (tail[0] == 'd') drives();
    if (tail[0] == 'l') list_of_lists();
    if (tail[0] == 'p') parsing();
    if (tail[0] == 't') transfer_area();
    dos_exit(0);
}
