// BIOS services: video (10h), keyboard (16h), clock (1Ah), equipment and
// memory size (11h, 12h), bootstrap (19h), and the BIOS data area.
#include "bios.h"
#include <cstdio>
#include "dos.h"

namespace {

constexpr uint32_t BDA = 0x400;
// The diskette parameter table, in ROM, that the INT 1Eh vector points at.
constexpr uint8_t kDisketteTable[11] = {0xDF, 0x02, 0x25, 0x02, 0x12, 0x1B, 0xFF, 0x6C, 0xF6, 0x0F, 0x08};

void video(Bios& b, Cpu& c) {
    Screen& s = b.screen;
    Console& con = b.con;
    switch (c.ah()) {
    case 0x00:   // set mode: text modes clear the screen
        s.scroll_up(0, 0x07, 0, 0, s.rows() - 1, Screen::COLS - 1);
        s.set_cursor(s.active_page(), 0, 0);
        con.terminal_clear();
        break;
    case 0x01: b.m.wr16(BDA + 0x60, c.cx()); break;
    case 0x02:
        s.set_cursor(c.bh(), c.dh(), c.dl());
        if (c.bh() == s.active_page()) con.terminal_cursor(c.dh(), c.dl());
        break;
    case 0x03:
        c.set_dh(uint8_t(s.cursor_row(c.bh())));
        c.set_dl(uint8_t(s.cursor_col(c.bh())));
        c.set_cx(b.m.rd16(BDA + 0x60));
        break;
    case 0x05: s.set_active_page(c.al()); break;
    case 0x06:
    case 0x07: {
        int top = c.ch(), left = c.cl(), bottom = c.dh(), right = c.dl();
        if (c.ah() == 0x06) s.scroll_up(c.al(), c.bh(), top, left, bottom, right);
        else s.scroll_down(c.al(), c.bh(), top, left, bottom, right);
        if (c.al() == 0 && top == 0 && left == 0 && bottom >= s.rows() - 1 && right >= Screen::COLS - 1)
            con.terminal_clear();
        break;
    }
    case 0x08: {
        uint16_t v = s.read_cell(c.bh(), s.cursor_row(c.bh()), s.cursor_col(c.bh()));
        c.set_ax(v);
        break;
    }
    case 0x09:
    case 0x0A: {
        int page = c.bh(), row = s.cursor_row(page), col = s.cursor_col(page);
        for (uint16_t i = 0; i < c.cx(); ++i) {
            int r = row + (col + i) / Screen::COLS, k = (col + i) % Screen::COLS;
            if (r >= s.rows()) break;
            uint8_t attr = c.ah() == 0x09 ? c.bl() : uint8_t(s.read_cell(page, r, k) >> 8);
            s.write_cell(page, r, k, c.al(), attr);
        }
        break;
    }
    case 0x0E: con.out(c.al()); break;
    case 0x0F:
        c.set_al(3);
        c.set_ah(Screen::COLS);
        c.set_bh(uint8_t(s.active_page()));
        break;
    default: break;   // palettes, fonts, pixels: nothing to do in text mode
    }
}

void keyboard(Bios& b, Cpu& c) {
    switch (c.ah()) {
    case 0x00:
    case 0x10:
        c.set_ax(b.con.wait_key());
        break;
    case 0x01:
    case 0x11: {
        uint16_t key = 0;
        bool pending = b.con.key_pending() && b.con.peek_pending(key);
        c.set_zero(!pending);
        if (pending) c.set_ax(key);
        break;
    }
    case 0x02: c.set_al(0); break;   // shift state: none held
    default: break;
    }
}

void time_of_day(Bios& b, Cpu& c) {
    switch (c.ah()) {
    case 0x00: {
        uint32_t t = b.clock.ticks_since_midnight();
        c.set_cx(uint16_t(t >> 16));
        c.set_dx(uint16_t(t));
        c.set_al(b.clock.take_midnight_rollover() ? 1 : 0);
        break;
    }
    case 0x02: {
        DateTime t = b.clock.now();
        auto bcd = [](int v) { return uint8_t((v / 10) << 4 | v % 10); };
        c.set_ch(bcd(t.hour));
        c.set_cl(bcd(t.minute));
        c.set_dh(bcd(t.second));
        c.set_dl(0);
        c.set_carry(false);
        break;
    }
    case 0x04: {
        DateTime t = b.clock.now();
        auto bcd = [](int v) { return uint8_t((v / 10) << 4 | v % 10); };
        c.set_ch(bcd(t.year / 100));
        c.set_cl(bcd(t.year % 100));
        c.set_dh(bcd(t.month));
        c.set_dl(bcd(t.day));
        c.set_carry(false);
        break;
    }
    default: break;
    }
}

}  // namespace

Bios::Bios(Machine& mach, Screen& s, Console& c, Clock& cl) : m(mach), screen(s), con(c), clock(cl) {}

void Bios::init_data_area() {
    for (uint32_t i = 0; i < 0x100; ++i) m.wr8(BDA + i, 0);
    m.wr16(BDA + 0x10, 0x0021);            // equipment: diskette drive, 80x25 colour
    m.wr16(BDA + 0x13, 640);               // conventional memory in KB
    m.wr16(BDA + 0x1A, 0x1E);              // keyboard buffer head and tail
    m.wr16(BDA + 0x1C, 0x1E);
    m.wr8(BDA + 0x49, 3);                  // video mode
    m.wr16(BDA + 0x4A, Screen::COLS);
    m.wr16(BDA + 0x4C, uint16_t(((screen.rows() * Screen::COLS * 2) + 0xFFF) & ~0xFFF));
    m.wr16(BDA + 0x60, 0x0607);            // cursor shape
    m.wr16(BDA + 0x63, 0x3D4);
    m.wr8(BDA + 0x84, uint8_t(screen.rows() - 1));
    m.wr16(BDA + 0x85, 16);
    screen.set_cursor(0, 0, 0);
    update_ticks();
    // The diskette parameter table and the BIOS identification.
    RealAddr table = diskette_table();
    m.write(table.linear(), kDisketteTable, sizeof kDisketteTable);
    m.set_vector(0x1E, table);
    m.write(0xFFFF5, "12/23/26", 8);
    m.wr8(0xFFFFE, 0xFC);
}

RealAddr Bios::diskette_table() { return {layout::ROM_SEG, layout::ROM_DATA}; }

void Bios::update_ticks() {
    m.wr32(BDA + 0x6C, clock.ticks_since_midnight());
}

void Bios::install(bool boot_mode) {
    m.set_service(0x10, [this](Cpu& c) { video(*this, c); });
    m.set_service(0x16, [this](Cpu& c) { keyboard(*this, c); });
    m.set_service(0x1A, [this](Cpu& c) { time_of_day(*this, c); update_ticks(); });
    m.set_service(0x11, [this](Cpu& c) { c.set_ax(m.rd16(BDA + 0x10)); });
    m.set_service(0x12, [this](Cpu& c) { c.set_ax(m.rd16(BDA + 0x13)); });
    m.set_service(0x15, [](Cpu& c) { c.set_ah(0x86); c.set_carry(true); });
    m.set_service(0x19, [this](Cpu&) {
        con.flush();
        std::fprintf(stderr, "keldo-pc: bootstrap\n");
        m.stop(Machine::Stop::Bootstrap, 5);
    });
    // Vectors that exist on every PC and do nothing here.
    for (uint8_t n : {0x08, 0x09, 0x1B, 0x1C, 0x70, 0x0F}) m.set_service(n, [](Cpu&) {});
    m.set_service(0x00, [this](Cpu&) { m.fault("divide error"); });
    m.set_service(0x06, [this](Cpu&) { m.fault("invalid opcode"); });
    if (!boot_mode) {
        // DOS's own vectors beside INT 21h.
        m.set_service(0x28, [](Cpu&) {});
        m.set_service(0x29, [this](Cpu& c) { con.out(c.al()); });
        m.set_service(0x2A, [](Cpu&) {});
        m.set_service(0x2F, [](Cpu&) {});          // multiplex: nothing installed
        m.set_service(0x24, [](Cpu& c) { c.set_al(3); });   // critical error: fail the call
        m.set_service(0x33, [](Cpu& c) { c.set_ax(0); });   // no mouse
    }
    m.set_tick_hook([this] { update_ticks(); });
}

void register_bios_services(Dos&) {}
