// System services: vectors, the disk transfer area, version, date and
// time, switches, country, drives, the list of lists and name parsing.
#include "dos.h"
#include <cctype>
#include <cstring>
#include "drives.h"

namespace {

bool is_fcb_terminator(uint8_t ch) {
    return ch <= 0x20 || std::strchr(".\"/\\[]:|<>+=;,", ch) != nullptr;
}

// 29h: parse a file name into an unopened file control block.
void parse_file_name(Dos& dos, Cpu& c) {
    Machine& m = dos.m;
    uint8_t opts = c.al();
    uint16_t si = c.si();
    RealAddr fcb{c.es, c.di()};
    auto ch = [&](uint16_t i) { return m.rd8(RealAddr{c.ds, i}); };
    auto put = [&](int i, uint8_t v) { m.wr8(RealAddr{fcb.seg, uint16_t(fcb.off + i)}, v); };
    while (ch(si) == ' ' || ch(si) == '\t') ++si;
    if (opts & 1) {
        if (std::strchr(":.;,=+", ch(si)) && ch(si)) ++si;
        while (ch(si) == ' ' || ch(si) == '\t') ++si;
    }
    uint8_t result = 0;
    uint8_t d0 = ch(si), d1 = ch(uint16_t(si + 1));
    if (d1 == ':' && std::isalpha(d0)) {
        int drive = std::toupper(d0) - 'A';
        put(0, uint8_t(drive + 1));
        if (!dos.drives->mapped(drive)) result = 0xFF;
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
            if (n >= width) continue;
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
    c.set_si(si);
    c.set_al(result);
}

void country_info(Dos& dos, Cpu& c) {
    if (c.dx() == 0xFFFF) return c.fail(err::INVALID_FUNCTION);   // setting is not supported
    uint16_t code = dos.country;
    uint8_t info[34] = {};
    // Date format: 0 month-day-year, 1 day-month-year, 2 year-month-day.
    uint16_t format = code == 1 ? 0 : (code == 2 || code == 36 || code == 38 || code == 42 || code == 46 || code == 48) ? 2 : 1;
    info[0] = uint8_t(format);
    info[2] = '$';
    info[7] = code == 1 ? ',' : '.';
    info[9] = code == 1 ? '.' : ',';
    info[11] = format == 2 ? '-' : code == 1 ? '/' : '.';
    info[13] = ':';
    info[16] = 2;
    info[17] = code == 1 ? 0 : 1;
    info[22] = ',';
    for (int i = 0; i < 34; ++i) dos.m.wr8(RealAddr{c.ds, uint16_t(c.dx() + i)}, info[i]);
    c.set_bx(code);
    c.set_ax(code);
    c.ok();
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
    dos.on(0x30, [](Cpu& c) {
        c.set_ax(0x0A07);   // 7.10: the version with long file names
        c.set_bx(0xFF00);
        c.set_cx(0);
    });
    dos.on(0x33, [&dos](Cpu& c) {
        switch (c.al()) {
        case 0x00: c.set_dl(dos.break_check ? 1 : 0); break;
        case 0x01: dos.break_check = c.dl() & 1; break;
        case 0x05: c.set_dl(uint8_t(dos.drives->current + 1)); break;
        case 0x06: c.set_bx(0x0A07); c.set_dx(0); break;
        default: c.set_al(0xFF);
        }
    });
    dos.on(0x37, [&dos](Cpu& c) {
        if (c.al() == 0x00) {
            c.set_dl(dos.switch_char);
            c.set_al(0);
        } else if (c.al() == 0x01) {
            dos.switch_char = c.dl();
            c.set_al(0);
        } else {
            c.set_al(0xFF);
        }
    });
    dos.on(0x38, [&dos](Cpu& c) { country_info(dos, c); });
    dos.on(0x2A, [&dos](Cpu& c) {
        DateTime t = dos.clock.now();
        c.set_cx(uint16_t(t.year));
        c.set_dh(uint8_t(t.month));
        c.set_dl(uint8_t(t.day));
        c.set_al(uint8_t(t.weekday));
    });
    dos.on(0x2B, [&dos](Cpu& c) { c.set_al(dos.clock.set_date(c.cx(), c.dh(), c.dl()) ? 0x00 : 0xFF); });
    dos.on(0x2C, [&dos](Cpu& c) {
        DateTime t = dos.clock.now();
        c.set_ch(uint8_t(t.hour));
        c.set_cl(uint8_t(t.minute));
        c.set_dh(uint8_t(t.second));
        c.set_dl(uint8_t(t.hundredth));
    });
    dos.on(0x2D, [&dos](Cpu& c) {
        c.set_al(dos.clock.set_time(c.ch(), c.cl(), c.dh(), c.dl()) ? 0x00 : 0xFF);
    });
    dos.on(0x2E, [&dos](Cpu& c) { dos.verify = c.al() & 1; });
    dos.on(0x54, [&dos](Cpu& c) { c.set_al(dos.verify ? 1 : 0); });
    dos.on(0x0E, [&dos](Cpu& c) {
        if (dos.drives->mapped(c.dl())) dos.drives->current = c.dl();
        c.set_al(uint8_t(dos.drives->logical_drive_count()));
    });
    dos.on(0x19, [&dos](Cpu& c) { c.set_al(uint8_t(dos.drives->current)); });
    dos.on(0x52, [](Cpu& c) {
        c.es = layout::DOS_SEG;
        c.set_bx(dosdata::LIST_OF_LISTS);
    });
    dos.on(0x29, [&dos](Cpu& c) { parse_file_name(dos, c); });
}
