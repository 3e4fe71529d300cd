// BIOS services: video (10h), keyboard (16h), clock (1Ah), equipment and
// memory size (11h, 12h), system services (15h), bootstrap (19h), and the
// BIOS data area.
#include "bios/bios.h"
#include <cstdio>

namespace {

constexpr uint32_t BDA = 0x400;
// The diskette parameter table, in ROM, that the INT 1Eh vector points at
// (1.44 MB drive: step rate and head unload, head load and DMA, motor off
// delay, 512-byte sectors, 18 sectors per track, gap, data length, format
// gap, fill byte, head settle time, motor start time).
constexpr uint8_t kDisketteTable[11] = {0xDF, 0x02, 0x25, 0x02, 0x12, 0x1B, 0xFF, 0x6C, 0xF6, 0x0F, 0x08};
// Where INT 10h AX=1130h says the character font is (there is none to read).
constexpr RealAddr kFontAddress{layout::ROM_SEG, layout::ROM_DATA + 0x100};

uint8_t bcd(int v) { return uint8_t((v / 10) << 4 | v % 10); }
int from_bcd(uint8_t v) { return (v >> 4) * 10 + (v & 15); }

// ---- video ----------------------------------------------------------------

// AL: the mode; bit 7 keeps video memory as it is.
void set_mode(Bios& b, Cpu& c) { b.screen.set_mode(c.al() & 0x7F, c.al() & 0x80); }

void set_cursor(Bios& b, Cpu& c) { b.screen.set_cursor(c.bh(), c.dh(), c.dl()); }

void get_cursor(Bios& b, Cpu& c) {
    c.set_dh(uint8_t(b.screen.cursor_row(c.bh())));
    c.set_dl(uint8_t(b.screen.cursor_col(c.bh())));
    c.set_cx(b.m.rd16(BDA + 0x60));
    c.set_ax(0);
}

void select_page(Bios& b, Cpu& c) { b.screen.set_active_page(c.al()); }

// 06h and 07h: AL lines (0: blank), BH attribute, CH,CL to DH,DL.
void scroll(Bios& b, Cpu& c, bool up) {
    Screen& s = b.screen;
    if (up) s.scroll_up(c.al(), c.bh(), c.ch(), c.cl(), c.dh(), c.dl());
    else s.scroll_down(c.al(), c.bh(), c.ch(), c.cl(), c.dh(), c.dl());
}

void read_cell(Bios& b, Cpu& c) {
    Screen& s = b.screen;
    c.set_ax(s.read_cell(c.bh(), s.cursor_row(c.bh()), s.cursor_col(c.bh())));
}

// 09h (character and attribute) and 0Ah (character only): CX times from
// the cursor on, which does not move.
void write_cells(Bios& b, Cpu& c, bool with_attribute) {
    Screen& s = b.screen;
    int page = c.bh(), row = s.cursor_row(page), col = s.cursor_col(page);
    for (uint16_t i = 0; i < c.cx(); ++i) {
        int r = row + (col + i) / s.cols(), k = (col + i) % s.cols();
        if (r >= s.rows()) break;
        uint8_t attr = with_attribute ? c.bl() : uint8_t(s.read_cell(page, r, k) >> 8);
        s.write_cell(page, r, k, c.al(), attr);
    }
}

void video_state(Bios& b, Cpu& c) {
    c.set_al(b.m.rd8(BDA + 0x49));
    c.set_ah(uint8_t(b.screen.cols()));
    c.set_bh(uint8_t(b.screen.active_page()));
}

// 10h: of the palette services only 03h, bit 7 of the attribute as
// blinking (BL=1) or as a bright background (BL=0).
void palette(Bios& b, Cpu& c) {
    if (c.al() == 0x03 && c.bl() <= 1) b.screen.set_blink(c.bl() == 1);
}

void font_info(Bios& b, Cpu& c) {
    if (c.al() != 0x30) return;
    c.set_cx(b.m.rd8(BDA + 0x85));
    c.set_dl(uint8_t(b.screen.rows() - 1));
    c.es = kFontAddress.seg;
    c.set_bp(kFontAddress.off);
}

void video_subsystem(Bios&, Cpu& c) {
    if (c.bl() != 0x10) return;
    c.set_bh(0);      // colour
    c.set_bl(3);      // 256 KB
    c.set_cx(0x0009);
}

void display_combination(Bios&, Cpu& c) {
    if (c.al() != 0x00) return;
    c.set_al(0x1A);
    c.set_bx(0x0008);   // VGA with a colour display
}

void video(Bios& b, Cpu& c) {
    switch (c.ah()) {
    case 0x00: set_mode(b, c); break;
    case 0x01: b.m.wr16(BDA + 0x60, c.cx()); break;
    case 0x02: set_cursor(b, c); break;
    case 0x03: get_cursor(b, c); break;
    case 0x05: select_page(b, c); break;
    case 0x06: scroll(b, c, true); break;
    case 0x07: scroll(b, c, false); break;
    case 0x08: read_cell(b, c); break;
    case 0x09: write_cells(b, c, true); break;
    case 0x0A: write_cells(b, c, false); break;
    case 0x0E: b.con.out(c.al()); break;
    case 0x0F: video_state(b, c); break;
    case 0x10: palette(b, c); break;
    case 0x11: font_info(b, c); break;
    case 0x12: video_subsystem(b, c); break;
    case 0x1A: display_combination(b, c); break;
    default: break;   // pixels, fonts: nothing to do
    }
}

// ---- keyboard -------------------------------------------------------------

// Keys only the enhanced keyboard has: F11 and F12, and the cursor keys
// with Ctrl or Alt that the first keyboards did not give. 00h and 01h pass
// over them, as the BIOS does; 10h and 11h give them.
bool enhanced_only(uint16_t key) { return (key & 0xFF) == 0 && (key >> 8) > 0x84; }

void read_key(Bios& b, Cpu& c, bool enhanced) {
    uint16_t key = b.con.wait_key();
    while (!enhanced && enhanced_only(key) && !b.m.stopped()) key = b.con.wait_key();
    c.set_ax(key);
}

void key_status(Bios& b, Cpu& c, bool enhanced) {
    uint16_t key = 0;
    bool ready = b.con.key_pending() && b.con.peek_pending(key);
    while (ready && !enhanced && enhanced_only(key)) {
        b.con.wait_key();   // taken from the buffer, as the BIOS drops it
        ready = b.con.key_pending() && b.con.peek_pending(key);
    }
    c.set_zero(!ready);
    if (ready) c.set_ax(key);
}

void keyboard(Bios& b, Cpu& c) {
    switch (c.ah()) {
    case 0x00: read_key(b, c, false); break;
    case 0x10: read_key(b, c, true); break;
    case 0x01: key_status(b, c, false); break;
    case 0x11: key_status(b, c, true); break;
    case 0x02: case 0x12: c.set_al(b.m.rd8(BDA + 0x17)); break;
    case 0x05: c.set_al(b.con.store_key(c.cx()) ? 0 : 1); break;
    default: break;
    }
}

// ---- time of day ----------------------------------------------------------

void read_ticks(Bios& b, Cpu& c) {
    uint32_t t = b.clock.ticks_since_midnight();
    bool rolled = b.clock.take_midnight_rollover() || b.m.rd8(BDA + 0x70);
    b.m.wr8(BDA + 0x70, 0);
    c.set_cx(uint16_t(t >> 16));
    c.set_dx(uint16_t(t));
    c.set_al(rolled ? 1 : 0);
}

void set_ticks(Bios& b, Cpu& c) {
    uint64_t ticks = uint32_t(c.cx()) << 16 | c.dx();
    uint64_t centis = ticks * 65536 * 100 / 1193180;
    if (centis >= 8640000) return;
    b.clock.set_time(int(centis / 360000), int(centis / 6000 % 60), int(centis / 100 % 60), int(centis % 100));
}

void time_of_day(Bios& b, Cpu& c) {
    DateTime t = b.clock.now();
    switch (c.ah()) {
    case 0x00: read_ticks(b, c); break;
    case 0x01: set_ticks(b, c); break;
    case 0x02:
        c.set_ch(bcd(t.hour));
        c.set_cl(bcd(t.minute));
        c.set_dh(bcd(t.second));
        c.set_dl(0);
        c.set_carry(false);
        break;
    case 0x03:
        c.set_carry(!b.clock.set_time(from_bcd(c.ch()), from_bcd(c.cl()), from_bcd(c.dh()), 0));
        break;
    case 0x04:
        c.set_ch(bcd(t.year / 100));
        c.set_cl(bcd(t.year % 100));
        c.set_dh(bcd(t.month));
        c.set_dl(bcd(t.day));
        c.set_carry(false);
        break;
    case 0x05:
        c.set_carry(!b.clock.set_date(from_bcd(c.ch()) * 100 + from_bcd(c.cl()), from_bcd(c.dh()),
                                      from_bcd(c.dl())));
        break;
    default: break;
    }
}

// ---- timer ------------------------------------------------------------------

// INT 08h: the tick count, then INT 1Ch for the programs that hooked it,
// returning through the IRET of this vector's trap site.
void timer_interrupt(Bios& b, Cpu& c) {
    b.update_ticks();
    if (b.m.vector(0x1C) == Machine::trap_address(0x1C)) return;   // nobody is listening
    RealAddr back = Machine::trap_address(0x08);
    c.cs = back.seg;
    c.ip = uint16_t(back.off + 2);
    c.flags &= ~(FL_IF | FL_TF);
    b.m.enter_interrupt(c, 0x1C);
    c.transferred = true;
}

// ---- system services ------------------------------------------------------

void system_services(Bios&, Cpu& c) {
    switch (c.ah()) {
    case 0x86: c.set_carry(false); break;   // wait: time passes with the instructions anyway
    case 0x88: c.set_ax(0); c.set_carry(false); break;   // no extended memory
    default: c.set_ah(0x86); c.set_carry(true); break;   // not supported
    }
}

}  // namespace

Bios::Bios(Machine& mach, Screen& s, Console& c, Clock& cl) : m(mach), screen(s), con(c), clock(cl) {}

void Bios::init_data_area() {
    for (uint32_t i = 0; i < 0x100; ++i) m.wr8(BDA + i, 0);
    m.wr16(BDA + 0x10, 0x0021);            // equipment: a diskette drive, 80x25 colour
    m.wr16(BDA + 0x13, 640);               // conventional memory in KB
    m.wr16(BDA + 0x1A, 0x1E);              // keyboard buffer head and tail
    m.wr16(BDA + 0x1C, 0x1E);
    screen.store_mode_fields();            // video mode, columns, page size
    m.wr16(BDA + 0x60, 0x0607);            // cursor shape
    m.wr16(BDA + 0x63, 0x3D4);
    m.wr8(BDA + 0x84, uint8_t(screen.rows() - 1));
    m.wr16(BDA + 0x85, screen.rows() == 25 ? 16 : 8);   // character height
    screen.set_cursor(0, 0, 0);
    update_ticks();
    RealAddr table = diskette_table();
    m.write_rom(table.linear(), kDisketteTable, sizeof kDisketteTable);
    m.set_vector(0x1E, table);
    m.write_rom(0xFFFF5, "12/23/26\0\xFC", 10);   // BIOS date and model byte
}

RealAddr Bios::diskette_table() { return {layout::ROM_SEG, layout::ROM_DATA}; }

void Bios::update_ticks() { bios_update_ticks(m, clock); }

void bios_update_ticks(Machine& m, Clock& clock) {
    m.wr32(BDA + 0x6C, clock.ticks_since_midnight());
    if (clock.take_midnight_rollover()) m.wr8(BDA + 0x70, 1);
}

void Bios::install(bool boot_mode) {
    m.set_service(0x10, [this](Cpu& c) { video(*this, c); });
    m.set_service(0x16, [this](Cpu& c) { keyboard(*this, c); });
    m.set_service(0x1A, [this](Cpu& c) {
        time_of_day(*this, c);
        update_ticks();
    });
    m.set_service(0x11, [this](Cpu& c) { c.set_ax(m.rd16(BDA + 0x10)); });
    m.set_service(0x12, [this](Cpu& c) { c.set_ax(m.rd16(BDA + 0x13)); });
    m.set_service(0x15, [this](Cpu& c) { system_services(*this, c); });
    m.set_service(0x19, [this](Cpu&) {
        Machine::diag("keldo-pc: bootstrap\n");
        m.stop(Machine::Stop::Bootstrap, 5);
    });
    // Vectors that exist on every PC and do nothing here: the CPU's single
    // step, breakpoint and overflow interrupts return as from a BIOS IRET.
    for (uint8_t n : {0x01, 0x03, 0x04, 0x09, 0x0F, 0x1B, 0x1C, 0x70}) m.set_service(n, [](Cpu&) {});
    // Print screen: there is no printer to wait for, so it is done at once
    // (its status byte at 0050:0000 says so).
    m.set_service(0x05, [this](Cpu&) { m.wr8(0x500, 0); });
    m.set_service(0x08, [this](Cpu& c) { timer_interrupt(*this, c); });
    // Without DOS a divide error has nowhere to go (DOS puts its own in place).
    m.set_service(0x00, [this](Cpu&) { m.fault("divide error"); });
    m.set_service(0x06, [this](Cpu&) { m.fault("invalid opcode"); });
    if (!boot_mode) {
        // DOS's own vectors beside INT 21h.
        m.set_service(0x28, [](Cpu&) {});                    // idle
        m.set_service(0x29, [this](Cpu& c) { con.out(c.al()); });   // fast console output
        m.set_service(0x2A, [](Cpu&) {});
        m.set_service(0x2F, [](Cpu&) {});                    // multiplex: nothing installed
        m.set_service(0x24, [](Cpu& c) { c.set_al(3); });   // critical error: fail the call
        m.set_service(0x33, [](Cpu& c) { c.set_ax(0); });   // no mouse
    }
    last_tick = clock.ticks_since_midnight();
    m.set_tick_hook([this] { tick(); });
}

// The timer interrupt comes with every tick of the clock (18.2 a second of
// emulated time), the keyboard's input with every look at the terminal.
void Bios::tick() {
    update_ticks();
    uint32_t now = m.rd32(BDA + 0x6C);
    if (now != last_tick) {
        last_tick = now;
        m.request_interrupt(0x08);
    }
    con.poll_terminal();
}
