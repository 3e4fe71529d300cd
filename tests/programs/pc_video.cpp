// The screen at a terminal: cells written straight into video memory with
// their colours, the BIOS writing at a cursor it has set, the cursor hidden,
// blinking turned off, a second page, 40 columns, mode 7's monochrome
// attributes and a graphics mode; each step waits for a key (INT 16h 00h).
// And the keys of the enhanced keyboard through INT 16h.
// The first letter of the tail picks the test.
#include "pc_util.h"

static uint16_t wait_key() { return bios(0x16, 0x0000).ax; }

static void cell(uint16_t seg, int row, int col, char ch, uint8_t attribute, int cols = 80) {
    poke16(seg, uint16_t((row * cols + col) * 2), uint16_t(attribute << 8 | uint8_t(ch)));
}

static void set_cursor(int row, int col, uint8_t page = 0) {
    bios(0x10, 0x0200, uint16_t(page << 8), 0, uint16_t(row << 8 | col));
}

// Row 0: A to P in the 16 foreground colours on black; row 1: a to h on
// the 8 backgrounds; row 2: a blinking cell, yellow on blue; row 5: three
// X the BIOS writes at the cursor it was given, yellow on blue; row 6:
// "hi" by teletype. The cursor waits at row 7, column 30; then it is
// hidden; then blinking is turned off, and the cell of row 2 has a bright
// blue background instead.
static void colours() {
    for (int fg = 0; fg < 16; ++fg) cell(0xB800, 0, fg * 2, char('A' + fg), uint8_t(fg));
    for (int bg = 0; bg < 8; ++bg) cell(0xB800, 1, bg * 2, char('a' + bg), uint8_t(bg << 4 | 0x07));
    cell(0xB800, 2, 0, 'B', 0x9E);
    set_cursor(5, 10);
    bios(0x10, 0x0958, 0x001E, 3);
    set_cursor(6, 20);
    bios(0x10, 0x0E68);
    bios(0x10, 0x0E69);
    set_cursor(7, 30);
    wait_key();
    bios(0x10, 0x0100, 0, 0x2000);   // the cursor off
    wait_key();
    bios(0x10, 0x1003, 0x0000);      // bit 7: a bright background
    wait_key();
}

// Page 1 holds a line of its own; the screen shows it while it is the
// active page.
static void pages() {
    const char* text = "page one";
    for (int i = 0; text[i]; ++i) cell(0xB800, 0, i, text[i], 0x07);   // page 0
    const char* other = "page two";
    for (int i = 0; other[i]; ++i) poke16(0xB800, uint16_t(0x1000 + i * 2), uint16_t(0x0700 | uint8_t(other[i])));
    wait_key();
    bios(0x10, 0x0501);
    wait_key();
    bios(0x10, 0x0500);
    wait_key();
}

// Mode 1: 40 columns, and console output wraps at the 40th.
static void forty() {
    bios(0x10, 0x0001);
    for (int i = 0; i < 50; ++i) bios(0x10, uint16_t(0x0E00 | uint8_t('0' + i % 10)));
    wait_key();
}

// Mode 7: video memory at B000h; underlined, reverse, bright, invisible
// and normal cells.
static void mono() {
    bios(0x10, 0x0007);
    const uint8_t attributes[5] = {0x01, 0x70, 0x0F, 0x00, 0x07};
    for (int i = 0; i < 5; ++i) cell(0xB000, 0, i, "URHIN"[i], attributes[i]);
    set_cursor(3, 0);
    wait_key();
}

// Mode 13h cannot be shown; back in mode 3 the text is.
static void graphics() {
    bios(0x10, 0x0013);
    wait_key();
    bios(0x10, 0x0003);
    line("text again");
    wait_key();
}

// The key typed shows in the top left corner, until q; the keyboard is
// polled, so that the program never waits.
static void echo_keys() {
    for (;;) {
        Regs r = bios(0x16, 0x0100);
        if (r.eflags & FLAG_ZERO) continue;
        uint8_t ch = uint8_t(wait_key());
        if (ch == 'q') return;
        cell(0xB800, 0, 0, char(ch), 0x07);
    }
}

// INT 16h: 01h and 00h pass over the keys only the enhanced keyboard has,
// 11h and 10h give them.
static void enhanced_keys() {
    Regs r = bios(0x16, 0x0100);
    fact("01h", (r.eflags & FLAG_ZERO) ? 0 : r.ax);
    fact("00h", wait_key());
    r = bios(0x16, 0x1100);
    fact("11h", (r.eflags & FLAG_ZERO) ? 0 : r.ax);
    fact("10h", bios(0x16, 0x1000).ax);
    fact("10h", bios(0x16, 0x1000).ax);
}

extern "C" void dos_main() {
    char tail[128];
    command_tail(tail);
    switch (tail[0]) {
    case 'c': colours(); break;
    case 'p': pages(); break;
    case 'f': forty(); break;
    case 'm': mono(); break;
    case 'g': graphics(); break;
    case 'e': echo_keys(); break;
    case 'k': enhanced_keys(); break;
    default: line("which test?");
    }
    dos_exit(0);
}
