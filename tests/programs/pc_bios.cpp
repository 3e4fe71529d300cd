// BIOS services: video (10h) on the text screen, keyboard (16h), the tick
// count (1Ah and the data area), equipment and memory size (11h, 12h) and
// the diskette parameter table behind the INT 1Eh vector.
#include "pc_util.h"

static uint16_t cursor_of(uint8_t page = 0) {
    Regs r = bios(0x10, 0x0300, uint16_t(page << 8));
    return r.dx;
}

static void out_cursor(const char* name, uint16_t dx) {
    out(name);
    out("=");
    out_dec(dx >> 8);
    out(",");
    out_dec(dx & 0xFF);
}

static void teletype(const char* s) {
    while (*s) bios(0x10, uint16_t(0x0E00 | uint8_t(*s++)));
}

// Draws on rows 8 to 21, then reports on rows 0 to 4 (the report itself
// goes through standard output, and so onto the screen).
static void video() {
    Regs r = bios(0x10, 0x0F00);
    uint16_t state = r.ax, page = r.bh;
    uint16_t font_dl = bios(0x10, 0x1130, 0).dl;

    bios(0x10, 0x0200, 0, 0, 0x080A);   // row 8, column 10
    uint16_t after_02 = cursor_of();
    bios(0x10, 0x0958, 0x001E, 3);      // three X in yellow on blue
    uint16_t after_09 = cursor_of();    // 09h leaves the cursor
    uint16_t cell_09 = bios(0x10, 0x0800).ax;
    bios(0x10, 0x0200, 0, 0, 0x0900);
    bios(0x10, 0x0959, 0x001E, 1);
    bios(0x10, 0x0A5A, 0, 2);           // 0Ah keeps the attributes
    uint16_t cell_0a = bios(0x10, 0x0800).ax;

    // Rows 10 to 12 hold A, B, C; scrolling up by one leaves B, C, blank.
    for (int i = 0; i < 3; ++i) {
        bios(0x10, 0x0200, 0, 0, uint16_t((10 + i) << 8));
        bios(0x10, uint16_t(0x0A41 + i), 0, 5);
    }
    bios(0x10, 0x0601, 0x0700, 0x0A00, 0x0C4F);
    // Rows 14 and 15: a, b; scrolling down by one leaves blank, a.
    for (int i = 0; i < 2; ++i) {
        bios(0x10, 0x0200, 0, 0, uint16_t((14 + i) << 8));
        bios(0x10, uint16_t(0x0A61 + i), 0, 5);
    }
    bios(0x10, 0x0701, 0x0700, 0x0E00, 0x0F4F);
    // Row 17 filled, then a window in it blanked with a line count of 0.
    bios(0x10, 0x0200, 0, 0, 0x1100);
    bios(0x10, 0x0A2A, 0, 20);
    bios(0x10, 0x0600, 0x0700, 0x1105, 0x110F);

    // Page 1 has a cursor of its own.
    bios(0x10, 0x0501);
    uint16_t page_05 = bios(0x10, 0x0F00).bh;
    bios(0x10, 0x0200, 0x0100, 0, 0x0203);
    uint16_t page1 = cursor_of(1);
    bios(0x10, 0x0500);

    bios(0x10, 0x0200, 0, 0, 0x1500);   // row 21
    teletype("tele\btype\r\n");       // also on standard output
    uint16_t after_0e = cursor_of();

    bios(0x10, 0x0200, 0, 0, 0);
    fact("0Fh", state);
    out("page=");
    out_hex(page, 2);
    out(" rows-1=");
    out_hex(peek8(0x40, 0x84), 2);
    out(" cols=");
    out_hex(peek16(0x40, 0x4A), 4);
    out(" 1130h-dl=");
    out_hex(font_dl, 2);
    out("\r\n");
    out_cursor("02h", after_02);
    out_cursor(" 09h", after_09);
    out_cursor(" 0Eh", after_0e);
    out_cursor(" page1", page1);
    out("\r\n");
    out("08h=");
    out_hex(cell_09, 4);
    out(" 0Ah=");
    out_hex(cell_0a, 4);
    out(" page-05h=");
    out_hex(page_05, 2);
    out("\r\n");
}

static void machine() {
    fact("int11", bios(0x11, 0).ax);
    fact("int12", bios(0x12, 0).ax);
    uint16_t off = peek16(0, 0x1E * 4), seg = peek16(0, 0x1E * 4 + 2);
    out("diskette-table=");
    for (uint16_t i = 0; i < 11; ++i) out_hex(peek8(seg, uint16_t(off + i)), 2);
    out("\r\n");
}

static void keyboard() {
    Regs r = bios(0x16, 0x0100);
    fact("16h-01h-zf", (r.eflags & FLAG_ZERO) ? 1 : 0, 1);
    fact("16h-01h-ax", r.ax);
    r = bios(0x16, 0x0100);             // still there: 01h does not take it
    fact("16h-01h-again", r.ax);
    r = bios(0x16, 0x0000);
    fact("16h-00h", r.ax);
    r = bios(0x16, 0x0000);
    fact("16h-00h-ctrl-c", r.ax);       // the BIOS gives Ctrl-C as a key
}

static void ticks() {
    Regs r = bios(0x1A, 0x0000);
    uint32_t t = uint32_t(r.cx) << 16 | r.dx;
    uint32_t bda = peek32(0x40, 0x6C);
    fact("1Ah-ticks", t, 8);
    fact("bda-ticks", bda, 8);
    for (volatile uint32_t i = 0; i < 400000; ++i) {}
    fact("bda-ticks-later", peek32(0x40, 0x6C), 8);
}

extern "C" void dos_main() {
    char tail[128];
    command_tail(tail);
    if (tail[0] == 'v') video();
    if (tail[0] == 'm') machine();
    if (tail[0] == 'k') keyboard();
    if (tail[0] == 't') ticks();
    if (tail[0] == 'c') {   // clear the screen as a command interpreter does, then write
        bios(0x10, 0x0500);
        bios(0x10, 0x0600, 0x0700, 0, uint16_t((peek8(0x40, 0x84)) << 8 | 0x4F));
        bios(0x10, 0x0200, uint16_t(bios(0x10, 0x0F00).bh << 8), 0, 0x0100);
        teletype("x");
    }
    dos_exit(0);
}
