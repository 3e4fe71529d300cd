// The console services: character input and output, buffered input, input
// status and flush, handle reads and writes on CON, IOCTL device words,
// duplicated handles, and the character services through redirected
// standard handles. The first word of the tail picks the test.
#include "pc_util.h"

static Regs call(uint16_t ax, uint16_t dx = 0) {
    Regs r;
    initregs(r);
    r.ax = ax;
    r.dx = dx;
    intcall(0x21, &r, &r);
    return r;
}

static void show_al(const char* name, const Regs& r) {
    out(name);
    out("=");
    out_hex(r.al, 2);
    out(" ZF=");
    out_hex((r.eflags & FLAG_ZERO) ? 1 : 0, 1);
    out("\r\n");
}

static void chars() {
    show_al("01h", call(0x0100));
    show_al("08h", call(0x0800));
    show_al("07h", call(0x0700));
    show_al("06h", call(0x06FF, 0x00FF));
    show_al("06h-none", call(0x06FF, 0x00FF));
    call(0x0600, '!');        // direct output: no tab expansion
    call(0x0200, 9);          // DOS output expands a tab to the next multiple of 8
    call(0x0200, '|');
    call(0x0200, 13);
    call(0x0200, 10);
    static const char text[] = "ab\tc$";
    call(0x0900, uint16_t(uintptr_t(text)));
    line("|");
}

static void flush() {
    show_al("08h", call(0x0800));
    show_al("0C08h", call(0x0C08));   // the next key had not been typed: not swallowed
    show_al("0Bh", call(0x0B00));     // takes the next key into the pending ones
    show_al("0C08h", call(0x0C08));   // the flush drops it and waits for another
    show_al("0C07h", call(0x0C07));
    show_al("0C02h", call(0x0C02));
    show_al("0Bh-none", call(0x0B00));
}

static void buffered(uint8_t max, int lines) {
    static uint8_t buf[260];
    for (int i = 0; i < lines; ++i) {
        for (unsigned k = 0; k < sizeof buf; ++k) buf[k] = 0xEE;
        buf[0] = max;
        Regs r = call(0x0A00, uint16_t(uintptr_t(buf)));
        (void)r;
        out("count=");
        out_hex(buf[1], 2);
        out(" bytes=");
        // The characters, the CR and the byte after it (still EEh).
        for (int k = 2; k < 2 + buf[1] + 2 && k < max + 3; ++k) out_hex(buf[k], 2);
        out("\r\n");
    }
}

static void con_reads() {
    char buf[8];
    for (int i = 0; i < 4; ++i) {
        DosResult r = dos_read(0, buf, 4);
        out("read ");
        out_dec(r.value);
        out(":");
        for (uint16_t k = 0; r.ok && k < r.value; ++k) out_hex(uint8_t(buf[k]), 2);
        out("\r\n");
        if (r.ok && r.value == 0) break;
    }
    DosResult w = dos_write(1, "written\r\n", 9);
    fact("write", w.value);
}

static Regs handle_call(uint16_t ax, uint16_t bx, uint16_t cx = 0) {
    Regs r;
    initregs(r);
    r.ax = ax;
    r.bx = bx;
    r.cx = cx;
    intcall(0x21, &r, &r);
    return r;
}

static void ioctl() {
    for (uint16_t h = 0; h < 6; ++h) {
        Regs r = handle_call(0x4400, h);
        out("4400h handle ");
        out_dec(h);
        out(carry(r) ? " error=" : " info=");
        out_hex(carry(r) ? r.ax : r.dx, 4);
        out("\r\n");
    }
}

static void duplicates() {
    Regs r = handle_call(0x4500, 1);
    uint16_t h = r.ax;
    fact("45h", h);
    dos_write(h, "through the copy\r\n", 18);
    r = handle_call(0x4600, 1, 7);
    fact("46h-ok", !carry(r), 1);
    dos_write(7, "through handle 7\r\n", 18);
    fact("close7", dos_close(7).ok, 1);
    DosResult again = dos_close(7);
    fact("close7-again", again.ok ? 0 : again.value);
    dos_close(1);
    call(0x0200, 'X');                   // standard output closed: goes nowhere
    DosResult w = dos_write(1, "lost\r\n", 6);
    handle_call(0x4600, h, 1);           // standard output back
    fact("write-closed", w.ok ? 0 : w.value);
    r = handle_call(0x4600, 1, 1);
    fact("46h-same", !carry(r), 1);
    r = handle_call(0x4600, 9, 1);
    fact("46h-bad", carry(r) ? r.ax : 0);
}

static uint16_t create(const char* name) {
    Regs r;
    initregs(r);
    r.ah = 0x3C;
    r.dx = uint16_t(uintptr_t(name));
    dos21(r);
    return r.ax;
}

static uint16_t open_read(const char* name) {
    Regs r;
    initregs(r);
    r.ax = 0x3D00;
    r.dx = uint16_t(uintptr_t(name));
    dos21(r);
    return r.ax;
}

// Standard output into a file, then standard input from one: the
// character services follow the handles.
static void redirected() {
    uint16_t saved_out = handle_call(0x4500, 1).ax;
    uint16_t f = create("OUT.TXT");
    handle_call(0x4600, f, 1);
    uint16_t info = handle_call(0x4400, 1).dx;
    call(0x0200, 'A');
    call(0x0200, 9);   // no console column in a file: the tab stays a tab
    static const char text[] = "BC$";
    call(0x0900, uint16_t(uintptr_t(text)));
    call(0x0600, 'D');
    handle_call(0x4600, saved_out, 1);
    dos_close(f);
    line("output back");
    fact("4400h-file-device-bit", info & 0x80, 2);

    uint16_t saved_in = handle_call(0x4500, 0).ax;
    uint16_t g = open_read("IN.TXT");
    handle_call(0x4600, g, 0);
    show_al("01h", call(0x0100));      // echoed to standard output
    show_al("08h", call(0x0800));
    show_al("0Bh", call(0x0B00));
    static uint8_t buf[40];
    buf[0] = 30;
    call(0x0A00, uint16_t(uintptr_t(buf)));
    out("0Ah count=");
    out_hex(buf[1], 2);
    out("\r\n");
    show_al("07h", call(0x0700));
    show_al("0Bh-end", call(0x0B00));
    show_al("07h-end", call(0x0700));
    handle_call(0x4600, saved_in, 0);
    dos_close(g);
    show_al("keyboard 08h", call(0x0800));
}

// CON in raw mode (4401h bit 5): no tab expansion, keys read as they come.
static Regs set_info(uint16_t handle, uint16_t dx) {
    Regs r;
    initregs(r);
    r.ax = 0x4401;
    r.bx = handle;
    r.dx = dx;
    intcall(0x21, &r, &r);
    return r;
}

static void raw_mode() {
    fact("4400h", handle_call(0x4400, 1).dx);
    fact("4401h-ok", !carry(set_info(1, 0x00F3)), 1);
    fact("4400h-raw", handle_call(0x4400, 0).dx);   // the same entry behind handles 0 and 1
    dos_write(1, "a\tb|\r\n", 6);
    char keys[3];
    DosResult got = dos_read(0, keys, 3);
    out("raw read ");
    out_dec(got.value);
    out(":");
    for (int i = 0; i < 3; ++i) out_hex(uint8_t(keys[i]), 2);
    out("\r\n");
    Regs r = set_info(1, 0x01D3);
    fact("4401h-dh-error", carry(r) ? r.ax : 0);
    set_info(1, 0x00D3);
    fact("4400h-cooked", handle_call(0x4400, 1).dx);
    dos_write(1, "a\tb|\r\n", 6);
}

// Polls the keyboard (INT 16h 01h) until a key comes.
static void poll_forever() {
    for (;;) {
        Regs r;
        initregs(r);
        r.ah = 0x01;
        intcall(0x16, &r, &r);
        if (!(r.eflags & FLAG_ZERO)) {
            initregs(r);
            intcall(0x16, &r, &r);
            fact("key", r.ax);
        }
    }
}

static uint16_t number(const char*& p) {
    while (*p == ' ') ++p;
    uint16_t v = 0;
    while (*p >= '0' && *p <= '9') v = uint16_t(v * 10 + (*p++ - '0'));
    return v;
}

extern "C" void dos_main() {
    char tail[128];
    command_tail(tail);
    const char* p = tail;
    while (*p == ' ') ++p;
    if (same_text(p, "chars")) chars();
    else if (same_text(p, "flush")) flush();
    else if (p[0] == 'l' && p[1] == 'i') {   // line MAX [COUNT]
        p += 4;
        uint16_t max = number(p), count = number(p);
        buffered(uint8_t(max), count ? count : 1);
    }
    else if (same_text(p, "con")) con_reads();
    else if (same_text(p, "ioctl")) ioctl();
    else if (same_text(p, "dup")) duplicates();
    else if (same_text(p, "redirect")) redirected();
    else if (same_text(p, "poll")) poll_forever();
    else if (same_text(p, "raw")) raw_mode();
    else line("which test?");
    dos_exit(0);
}
