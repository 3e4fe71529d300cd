// System services: vectors, the disk transfer area, version, date and
// time, switches, drives, the list of lists and name parsing.
#include <cctype>
#include <cstring>
#include "bios/bios.h"
#include "dos/dos.h"
#include "dos/drives.h"

namespace {

bool is_fcb_terminator(uint8_t ch) {
    return ch <= 0x20 || std::strchr(".\"/\\[]:|<>+=;,", ch) != nullptr;
}

bool is_blank(uint8_t ch) { return ch == ' ' || ch == '\t'; }

}  // namespace

// Options in AL: bit 0 skips a leading separator, bits 1, 2 and 3 keep the
// drive, name and extension already in the block when the text has none.
uint8_t Dos::parse_fcb_name(RealAddr& text, RealAddr fcb, uint8_t opts) {
    auto ch = [&](uint16_t i) { return m.rd8(RealAddr{text.seg, i}); };
    auto put = [&](int i, uint8_t v) { m.wr8(RealAddr{fcb.seg, uint16_t(fcb.off + i)}, v); };
    uint16_t si = text.off;
    while (is_blank(ch(si))) ++si;
    if (opts & 1) {
        if (ch(si) && std::strchr(":.;,=+", ch(si))) ++si;
        while (is_blank(ch(si))) ++si;
    }
    uint8_t result = 0;
    uint8_t d0 = ch(si), d1 = ch(uint16_t(si + 1));
    if (d1 == ':' && std::isalpha(d0)) {
        int drive = std::toupper(d0) - 'A';
        put(0, uint8_t(drive + 1));
        if (!drives->mapped(drive)) result = 0xFF;
        si = uint16_t(si + 2);
    } else if (!(opts & 2)) {
        put(0, 0);
    }
    auto field = [&](int start, int width, bool keep) {
        int n = 0;
        bool any = false;
        while (!is_fcb_terminator(ch(si))) {
            uint8_t v = ch(si++);
            any = true;
            if (n >= width) continue;   // the rest of a long name is passed over
            if (v == '*') {
                while (n < width) put(start + n++, '?');
                if (result != 0xFF) result = 1;
                continue;
            }
            if (v == '?' && result != 0xFF) result = 1;
            put(start + n++, uint8_t(std::toupper(v)));
        }
        if (any)
            while (n < width) put(start + n++, ' ');
        else if (!keep)
            for (int i = 0; i < width; ++i) put(start + i, ' ');
    };
    field(1, 8, opts & 4);
    if (ch(si) == '.') {
        ++si;
        field(9, 3, false);
    } else if (!(opts & 8)) {
        for (int i = 0; i < 3; ++i) put(9 + i, ' ');
    }
    text.off = si;
    return result;
}

namespace {

void parse_file_name(Dos& dos, Cpu& c) {
    RealAddr text{c.ds, c.si()};
    uint8_t result = dos.parse_fcb_name(text, {c.es, c.di()}, c.al());
    c.set_si(text.off);
    c.set_al(result);
}

void version(Cpu& c) {
    uint8_t al = c.al();
    c.set_ax(Dos::VERSION);
    c.set_bx(al == 1 ? 0x0000 : 0xFF00);   // AL = 1: the version flags (not in ROM or HMA)
    c.set_cx(0);
}

// 33h: the Ctrl-Break switch and version details.
void break_switch(Dos& dos, Cpu& c) {
    switch (c.al()) {
    case 0x00: c.set_dl(dos.break_check ? 1 : 0); break;
    case 0x01: dos.break_check = c.dl() & 1; break;
    case 0x02: {
        bool old = dos.break_check;
        dos.break_check = c.dl() & 1;
        c.set_dl(old ? 1 : 0);
        break;
    }
    case 0x05: c.set_dl(3); break;   // started from C:
    case 0x06:
        c.set_bx(Dos::VERSION);
        c.set_dx(0);
        break;
    default: c.set_al(0xFF);
    }
}

void switch_char(Dos& dos, Cpu& c) {
    switch (c.al()) {
    case 0x00: c.set_dl(dos.switch_char); c.set_al(0); break;
    case 0x01: dos.switch_char = c.dl(); c.set_al(0); break;
    case 0x02: c.set_dl(0xFF); c.set_al(0); break;   // devices need no \DEV\ prefix
    default: c.set_al(0xFF);
    }
}

void get_date(Dos& dos, Cpu& c) {
    DateTime t = dos.clock.now();
    c.set_cx(uint16_t(t.year));
    c.set_dh(uint8_t(t.month));
    c.set_dl(uint8_t(t.day));
    c.set_al(uint8_t(t.weekday));
}

void get_time(Dos& dos, Cpu& c) {
    DateTime t = dos.clock.now();
    c.set_ch(uint8_t(t.hour));
    c.set_cl(uint8_t(t.minute));
    c.set_dh(uint8_t(t.second));
    c.set_dl(uint8_t(t.hundredth));
}

// 2Bh and 2Dh answer AL = 00h, or FFh for a date or time that cannot be.
void set_date(Dos& dos, Cpu& c) {
    bool ok = dos.clock.set_date(c.cx(), c.dh(), c.dl());
    if (ok) bios_update_ticks(dos.m, dos.clock);
    c.set_al(ok ? 0x00 : 0xFF);
}

void set_time(Dos& dos, Cpu& c) {
    bool ok = dos.clock.set_time(c.ch(), c.cl(), c.dh(), c.dl());
    if (ok) bios_update_ticks(dos.m, dos.clock);
    c.set_al(ok ? 0x00 : 0xFF);
}

void select_drive(Dos& dos, Cpu& c) {
    if (dos.drives->mapped(c.dl())) dos.drives->current = c.dl();
    c.set_al(uint8_t(dos.drives->logical_drive_count()));
}

}  // namespace

void register_system_services(Dos& dos) {
    Machine& m = dos.m;
    dos.on(0x25, [&m](Cpu& c) { m.set_vector(c.al(), RealAddr{c.ds, c.dx()}); });
    dos.on(0x35, [&m](Cpu& c) {
        RealAddr v = m.vector(c.al());
        c.es = v.seg;
        c.set_bx(v.off);
    });
    dos.on(0x1A, [&dos](Cpu& c) { dos.dta = {c.ds, c.dx()}; });
    dos.on(0x2F, [&dos](Cpu& c) {
        c.es = dos.dta.seg;
        c.set_bx(dos.dta.off);
    });
    dos.on(0x30, [](Cpu& c) { version(c); });
    dos.on(0x33, [&dos](Cpu& c) { break_switch(dos, c); });
    dos.on(0x37, [&dos](Cpu& c) { switch_char(dos, c); });
    dos.on(0x2A, [&dos](Cpu& c) { get_date(dos, c); });
    dos.on(0x2B, [&dos](Cpu& c) { set_date(dos, c); });
    dos.on(0x2C, [&dos](Cpu& c) { get_time(dos, c); });
    dos.on(0x2D, [&dos](Cpu& c) { set_time(dos, c); });
    dos.on(0x2E, [&dos](Cpu& c) { dos.verify = c.al() & 1; });
    dos.on(0x54, [&dos](Cpu& c) { c.set_al(dos.verify ? 1 : 0); });
    dos.on(0x0E, [&dos](Cpu& c) { select_drive(dos, c); });
    dos.on(0x19, [&dos](Cpu& c) { c.set_al(uint8_t(dos.drives->current)); });
    dos.on(0x52, [](Cpu& c) {
        c.es = layout::DOS_SEG;
        c.set_bx(dosdata::LIST_OF_LISTS);
    });
    dos.on(0x29, [&dos](Cpu& c) { parse_file_name(dos, c); });
    dos.on(0x0D, [](Cpu&) {});   // disk reset: nothing is held back from the host files
    dos.on(0x66, [](Cpu& c) {    // code page: 437, and it cannot be changed
        if (c.al() == 0x01) {
            c.set_bx(437);
            c.set_dx(437);
            c.ok();
        } else {
            c.fail(err::INVALID_FUNCTION);
        }
    });
}
