// Runs a script of file service calls and prints what DOS answers, one
// line per call: "ok ..." or "err CODE". The script's DOS path is the
// command tail. Each line is a command word and its arguments, blank
// separated ("..." for an argument with blanks); numbers are hex.
#include "dos.h"
#include "farmem.h"
#include "psp.h"

namespace {

// ---- Output ----

void out(const char* s) {
    uint16_t n = 0;
    while (s[n]) ++n;
    dos_write(1, s, n);
}

void out_char(char c) { dos_write(1, &c, 1); }

void out_hex(uint32_t v, int digits) {
    char buf[9];
    for (int i = digits - 1; i >= 0; --i) {
        buf[i] = "0123456789ABCDEF"[v & 15];
        v >>= 4;
    }
    buf[digits] = 0;
    out(buf);
}

void out_word(uint16_t v) {
    out_char(' ');
    out_hex(v, 4);
}

void out_quoted(const char* s, uint16_t n) {
    out(" \"");
    for (uint16_t i = 0; i < n; ++i) {
        uint8_t c = uint8_t(s[i]);
        if (c < 0x20 || c >= 0x7F || c == '"') {
            out_char('\\');
            out_hex(c, 2);
        } else {
            out_char(char(c));
        }
    }
    out_char('"');
}

uint16_t length(const char* s) {
    uint16_t n = 0;
    while (s[n]) ++n;
    return n;
}

void out_text(const char* s) { out_quoted(s, length(s)); }

void newline() { out("\r\n"); }

// Prints "ok" or "err CODE" for a call; true when it succeeded.
bool result(const Regs& r) {
    if (carry(r)) {
        out("err");
        out_word(r.ax);
        newline();
        return false;
    }
    out("ok");
    return true;
}

// ---- Script ----

char script[12288];
char* args[8];
int argn;

uint32_t num(int i) {
    uint32_t v = 0;
    for (const char* p = args[i]; *p; ++p) {
        char c = *p;
        v = v * 16 + uint32_t(c >= 'a' ? c - 'a' + 10 : c >= 'A' ? c - 'A' + 10 : c - '0');
    }
    return v;
}

bool same(const char* a, const char* b) {
    while (*a && *a == *b) ++a, ++b;
    return *a == *b;
}

// Splits a line into blank-separated words, in place.
char empty[1];

void split(char* line) {
    argn = 0;
    for (char*& a : args) a = empty;
    char* p = line;
    while (*p && argn < 8) {
        while (*p == ' ') ++p;
        if (!*p) break;
        if (*p == '"') {
            args[argn++] = ++p;
            while (*p && *p != '"') ++p;
        } else {
            args[argn++] = p;
            while (*p && *p != ' ') ++p;
        }
        if (*p) *p++ = 0;
    }
}

Regs call(uint16_t ax) {
    Regs r;
    initregs(r);
    r.ax = ax;
    return r;
}

// ---- Commands ----

char buf[1024];
uint8_t record[318];

// A call whose success says all.
void answer(Regs& r) {
    dos_call(r);
    if (result(r)) newline();
}

// A call that answers with a text in buf.
void text_answer(Regs& r) {
    buf[0] = 0;
    dos_call(r);
    if (!result(r)) return;
    out_text(buf);
    newline();
}

void handle_call(uint16_t ax, uint16_t bx) {
    Regs r = call(ax);
    r.bx = bx;
    answer(r);
}

void path_call(uint16_t ax, const char* path) {
    Regs r = call(ax);
    r.dx = offset_of(path);
    answer(r);
}

void cmd_open() {   // open PATH BX CX DX: 716Ch
    Regs r = call(0x716C);
    r.si = offset_of(args[1]);
    r.bx = uint16_t(num(2));
    r.cx = uint16_t(num(3));
    r.dx = uint16_t(num(4));
    dos_call(r);
    if (!result(r)) return;
    out_word(r.ax);
    out_word(r.cx);
    newline();
}

void cmd_handle_result(Regs& r) {
    dos_call(r);
    if (!result(r)) return;
    out_word(r.ax);
    newline();
}

void cmd_read() {   // read H N
    Regs r = call(0x3F00);
    r.bx = uint16_t(num(1));
    r.cx = uint16_t(num(2));
    r.dx = offset_of(buf);
    if (r.cx > sizeof buf) r.cx = sizeof buf;
    dos_call(r);
    if (!result(r)) return;
    out_word(r.ax);
    out_quoted(buf, r.ax);
    newline();
}

void cmd_write() {   // write H TEXT
    Regs r = call(0x4000);
    r.bx = uint16_t(num(1));
    r.cx = argn > 2 ? length(args[2]) : 0;
    r.dx = offset_of(argn > 2 ? args[2] : buf);
    cmd_handle_result(r);
}

void cmd_fill() {   // fill H N: N bytes of a-z
    uint32_t total = 0, n = num(2);
    for (uint16_t i = 0; i < sizeof buf; ++i) buf[i] = char('a' + i % 26);
    while (total < n) {
        Regs r = call(0x4000);
        r.bx = uint16_t(num(1));
        r.cx = uint16_t(n - total > sizeof buf ? sizeof buf : n - total);
        r.dx = offset_of(buf);
        dos_call(r);
        if (carry(r) || r.ax == 0) {
            result(r);
            if (!carry(r)) newline();
            return;
        }
        total += r.ax;
    }
    out("ok ");
    out_hex(total, 8);
    newline();
}

void cmd_sum() {   // sum H: reads to the end; the bytes read and their FNV-1a hash
    uint32_t total = 0, hash = 2166136261u;
    for (;;) {
        Regs r = call(0x3F00);
        r.bx = uint16_t(num(1));
        r.cx = sizeof buf;
        r.dx = offset_of(buf);
        dos_call(r);
        if (carry(r)) {
            result(r);
            return;
        }
        if (r.ax == 0) break;
        for (uint16_t i = 0; i < r.ax; ++i) hash = (hash ^ uint8_t(buf[i])) * 16777619u;
        total += r.ax;
    }
    out("ok ");
    out_hex(total, 8);
    out(" ");
    out_hex(hash, 8);
    newline();
}

// copy FROM TO: the bytes of FROM into a new (or emptied) TO; the count.
uint16_t open_for(const char* path, uint16_t bx, uint16_t dx, uint16_t& handle) {
    Regs r = call(0x716C);
    r.si = offset_of(path);
    r.bx = bx;
    r.dx = dx;
    dos_call(r);
    handle = r.ax;
    return carry(r) ? r.ax : 0;
}

void cmd_copy() {
    uint16_t from, to, e;
    if ((e = open_for(args[1], 0, 1, from)) || (e = open_for(args[2], 1, 0x12, to))) {
        out("err");
        out_word(e);
        newline();
        return;
    }
    uint32_t total = 0;
    for (;;) {
        DosResult got = dos_read(from, buf, sizeof buf);
        if (!got.ok || got.value == 0) break;
        dos_write(to, buf, got.value);
        total += got.value;
    }
    dos_close(from);
    dos_close(to);
    out("ok ");
    out_hex(total, 8);
    newline();
}

void cmd_seek() {   // seek H AL OFFSET
    Regs r = call(uint16_t(0x4200 | num(2)));
    r.bx = uint16_t(num(1));
    uint32_t off = num(3);
    r.cx = uint16_t(off >> 16);
    r.dx = uint16_t(off);
    dos_call(r);
    if (!result(r)) return;
    out_char(' ');
    out_hex(uint32_t(r.dx) << 16 | r.ax, 8);
    newline();
}

void cmd_dup2() {   // dup2 H TARGET
    Regs r = call(0x4600);
    r.bx = uint16_t(num(1));
    r.cx = uint16_t(num(2));
    answer(r);
}

void cmd_info() {   // info H: 4400h
    Regs r = call(0x4400);
    r.bx = uint16_t(num(1));
    dos_call(r);
    if (!result(r)) return;
    out_word(r.dx);
    newline();
}

// The system file table entry of handle H (argument 1), found through the
// handle's table and the chain of table blocks that 52h's list points to;
// prints "err ..." and gives false when there is none.
bool find_sft_entry(uint16_t& bs, uint16_t& e) {
    uint16_t psp = dos_current_psp();
    uint32_t jft = peek32(psp, offsetof(ProgramPrefix, handle_table));
    uint16_t jo = uint16_t(jft), js = uint16_t(jft >> 16);
    uint8_t index = peek8(js, uint16_t(jo + num(1)));
    if (index == 0xFF) {
        out("err closed\r\n");
        return false;
    }
    Regs r = call(0x5200);
    intcall(0x21, &r, &r);
    uint16_t bo = peek16(r.es, uint16_t(r.bx + 4));
    bs = peek16(r.es, uint16_t(r.bx + 6));
    while (index >= peek16(bs, uint16_t(bo + 4))) {
        index = uint8_t(index - peek16(bs, uint16_t(bo + 4)));
        uint16_t no = peek16(bs, bo), ns = peek16(bs, uint16_t(bo + 2));
        if (no == 0xFFFF) {
            out("err chain\r\n");
            return false;
        }
        bo = no;
        bs = ns;
    }
    e = uint16_t(bo + 6 + index * 0x41);
    return true;
}

void cmd_sft() {   // sft H: the system file table entry of a handle
    uint16_t bs, e;
    if (!find_sft_entry(bs, e)) return;
    out("ok refs=");
    out_hex(peek16(bs, e), 4);
    out(" mode=");
    out_hex(peek16(bs, uint16_t(e + 2)), 4);
    out(" attr=");
    out_hex(peek8(bs, uint16_t(e + 4)), 2);
    out(" info=");
    out_hex(peek16(bs, uint16_t(e + 5)), 4);
    out(" size=");
    out_hex(peek32(bs, uint16_t(e + 0x11)), 8);
    out(" name=");
    char name[12];
    far_read(name, bs, uint16_t(e + 0x20), 11);
    out_quoted(name, 11);
    newline();
}

// The identity of a handle's file: start cluster, time and date words.
void cmd_ident() {   // ident H
    uint16_t bs, e;
    if (!find_sft_entry(bs, e)) return;
    out("ok");
    out_word(peek16(bs, uint16_t(e + 0x0B)));
    out_word(peek16(bs, uint16_t(e + 0x0D)));
    out_word(peek16(bs, uint16_t(e + 0x0F)));
    newline();
}

void cmd_ioctl() {   // ioctl AL BX
    Regs r = call(uint16_t(0x4400 | num(1)));
    r.bx = uint16_t(num(2));
    dos_call(r);
    if (!result(r)) return;
    out_word(r.ax);
    out_word(r.dx);
    newline();
}

void cmd_delw() {   // delw PATH CL CH: 7141h with wildcards
    Regs r = call(0x7141);
    r.dx = offset_of(args[1]);
    r.si = 1;
    r.cl = uint8_t(num(2));
    r.ch = uint8_t(num(3));
    answer(r);
}

void cmd_ren(uint16_t ax) {   // ren OLD NEW
    Regs r = call(ax);
    r.dx = offset_of(args[1]);
    r.di = offset_of(args[2]);
    answer(r);
}

void cmd_del() {   // del PATH: 7141h, one name
    Regs r = call(0x7141);
    r.dx = offset_of(args[1]);
    r.si = 0;
    answer(r);
}

void cmd_cwd(uint16_t ax) {   // cwd DL
    Regs r = call(ax);
    r.dl = uint8_t(num(1));
    r.si = offset_of(buf);
    text_answer(r);
}

void cmd_full() {   // full CL PATH: 7160h
    Regs r = call(0x7160);
    r.cl = uint8_t(num(1));
    r.si = offset_of(args[2]);
    r.di = offset_of(buf);
    text_answer(r);
}

void cmd_true60() {   // true60 PATH
    Regs r = call(0x6000);
    r.si = offset_of(args[1]);
    r.di = offset_of(buf);
    text_answer(r);
}

uint32_t rd32(const uint8_t* p) { return p[0] | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t rd16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// One find record: attributes, size, write, creation and access stamps, names.
void out_record(bool dos_times) {
    out(" ");
    out_hex(record[0], 2);
    out(" ");
    out_hex(rd32(record + 0x20), 8);
    static const int times[] = {0x14, 0x04, 0x0C};
    for (int at : times) {
        out(" ");
        if (dos_times) {
            out_hex(rd16(record + at + 2), 4);
            out_hex(rd16(record + at), 4);
        } else {
            out_hex(rd32(record + at + 4), 8);
            out_hex(rd32(record + at), 8);
        }
    }
    out_text(reinterpret_cast<char*>(record + 0x130));
    out_text(reinterpret_cast<char*>(record + 0x2C));
    newline();
}

// 714Eh or 714Fh into record, its stamps in the form SI asks for.
Regs find_call(uint16_t ax, uint16_t si) {
    Regs r = call(ax);
    r.si = si;
    r.di = offset_of(record);
    return r;
}

// 714Eh on PATTERN (argument 1) with the attributes CL CH (2 and 3).
Regs find_first_call(uint16_t si) {
    Regs r = find_call(0x714E, si);
    r.dx = offset_of(args[1]);
    r.cl = uint8_t(num(2));
    r.ch = uint8_t(num(3));
    dos_call(r);
    return r;
}

void cmd_find() {   // find PATTERN CL CH [SI]: every match, then the count
    uint16_t si = argn > 4 ? uint16_t(num(4)) : 1;
    Regs r = find_first_call(si);
    if (carry(r)) {
        result(r);
        return;
    }
    uint16_t handle = r.ax, count = 0;
    for (;;) {
        ++count;
        out("  ");
        out_record(si != 0);
        r = find_call(0x714F, si);
        r.bx = handle;
        dos_call(r);
        if (carry(r)) break;
    }
    uint16_t last = r.ax;
    r = call(0x71A1);
    r.bx = handle;
    dos_call(r);
    out(carry(r) ? "close failed" : "ok");
    out_word(count);
    out_word(last);
    newline();
}

void cmd_fcount() {   // fcount PATTERN CL CH: the number of matches, nothing else
    Regs r = find_first_call(1);
    uint16_t count = 0;
    if (!carry(r)) {
        uint16_t handle = r.ax;
        do {
            ++count;
            r = find_call(0x714F, 1);
            r.bx = handle;
            dos_call(r);
        } while (!carry(r));
        r = call(0x71A1);
        r.bx = handle;
        dos_call(r);
    }
    out("ok");
    out_word(count);
    newline();
}

void cmd_ffirst() {   // ffirst PATTERN CL CH: leaves the search open
    Regs r = find_first_call(1);
    if (!result(r)) return;
    out_word(r.ax);
    out_text(reinterpret_cast<char*>(record + 0x2C));
    newline();
}

void cmd_fnext() {   // fnext H
    Regs r = find_call(0x714F, 1);
    r.bx = uint16_t(num(1));
    dos_call(r);
    if (!result(r)) return;
    out_text(reinterpret_cast<char*>(record + 0x2C));
    newline();
}

void cmd_fmany() {   // fmany N PATTERN: N searches left open, then one more that must work
    uint16_t n = uint16_t(num(1));
    for (uint16_t i = 0; i < n; ++i) {
        Regs r = find_call(0x714E, 1);
        r.dx = offset_of(args[2]);
        r.cl = 0x10;
        dos_call(r);
        if (carry(r)) {
            out("err at ");
            out_hex(i, 4);
            newline();
            return;
        }
    }
    out("ok\r\n");
}

void cmd_find4e() {   // find4e PATTERN CX: 4Eh and 4Fh through the disk transfer area
    uint8_t* dta = record;
    Regs r = call(0x1A00);
    r.dx = offset_of(dta);
    dos_call(r);
    r = call(0x4E00);
    r.dx = offset_of(args[1]);
    r.cx = uint16_t(num(2));
    dos_call(r);
    if (carry(r)) {
        result(r);
        return;
    }
    uint16_t count = 0;
    while (!carry(r)) {
        ++count;
        out("   ");
        out_hex(dta[0x15], 2);
        out(" ");
        out_hex(rd32(dta + 0x1A), 8);
        out(" ");
        out_hex(rd16(dta + 0x18), 4);
        out_hex(rd16(dta + 0x16), 4);
        out_text(reinterpret_cast<char*>(dta + 0x1E));
        newline();
        r = call(0x4F00);
        dos_call(r);
    }
    out("ok");
    out_word(count);
    out_word(r.ax);
    newline();
}

void cmd_attr() {   // attr PATH: 4300h
    Regs r = call(0x4300);
    r.dx = offset_of(args[1]);
    dos_call(r);
    if (!result(r)) return;
    out_word(r.cx);
    newline();
}

void cmd_setattr() {   // setattr PATH CX: 4301h
    Regs r = call(0x4301);
    r.dx = offset_of(args[1]);
    r.cx = uint16_t(num(2));
    answer(r);
}

void cmd_xattr() {   // xattr PATH BL [CX DI]: 7143h
    Regs r = call(0x7143);
    r.dx = offset_of(args[1]);
    r.bl = uint8_t(num(2));
    if (argn > 3) r.cx = uint16_t(num(3));
    if (argn > 4) r.di = uint16_t(num(4));
    dos_call(r);
    if (!result(r)) return;
    out_word(r.ax);
    out_word(r.cx);
    out_word(r.di);
    newline();
}

void cmd_ftime() {   // ftime H AL [CX DX]: 57xxh
    Regs r = call(uint16_t(0x5700 | num(2)));
    r.bx = uint16_t(num(1));
    if (argn > 3) r.cx = uint16_t(num(3));
    if (argn > 4) r.dx = uint16_t(num(4));
    dos_call(r);
    if (!result(r)) return;
    out_word(r.cx);
    out_word(r.dx);
    newline();
}

void cmd_free() {   // free PATH: 7303h
    Regs r = call(0x7303);
    r.dx = offset_of(args[1]);
    r.di = offset_of(record);
    r.cx = 0x2C;
    dos_call(r);
    if (!result(r)) return;
    for (int at = 0; at < 0x24; at += 4) {
        out(" ");
        out_hex(rd32(record + at), 8);
    }
    newline();
}

void cmd_regs(uint16_t ax, uint16_t dx) {   // a call answering in AX BX CX DX
    Regs r = call(ax);
    r.dx = dx;
    dos_call(r);
    out(carry(r) ? "cf" : "ok");
    out_word(r.ax);
    out_word(r.bx);
    out_word(r.cx);
    out_word(r.dx);
    newline();
}

void cmd_volinfo() {   // volinfo PATH: 71A0h
    Regs r = call(0x71A0);
    r.dx = offset_of(args[1]);
    r.di = offset_of(buf);
    r.cx = 32;
    buf[0] = 0;
    dos_call(r);
    if (!result(r)) return;
    out_word(r.bx);
    out_word(r.cx);
    out_word(r.dx);
    out_text(buf);
    newline();
}

void cmd_temp() {   // temp PATH CX: 5Ah
    uint16_t n = length(args[1]);
    for (uint16_t i = 0; i <= n; ++i) buf[i] = args[1][i];
    for (uint16_t i = n + 1; i < n + 14; ++i) buf[i] = 0;
    Regs r = call(0x5A00);
    r.dx = offset_of(buf);
    r.cx = uint16_t(num(2));
    dos_call(r);
    if (!result(r)) return;
    out_word(r.ax);
    out_text(buf);
    newline();
}

// loop N PATH: opens and closes a file N times; loopc N: creates, writes,
// closes and deletes N different files.
void cmd_loop(bool create) {
    uint32_t n = num(1);
    for (uint32_t i = 0; i < n; ++i) {
        char name[16] = "C:\\L";
        for (int k = 0; k < 6; ++k) name[4 + k] = char('A' + (i >> (k * 4) & 15));
        Regs r = call(0x716C);
        r.si = offset_of(create ? name : args[2]);
        r.bx = create ? 2 : 0;
        r.dx = create ? 0x12 : 0x01;
        dos_call(r);
        if (carry(r)) {
            out("err at ");
            out_hex(i, 8);
            out_word(r.ax);
            newline();
            return;
        }
        uint16_t h = r.ax;
        if (create) {
            r = call(0x4000);
            r.bx = h;
            r.cx = 4;
            r.dx = offset_of(name);
            dos_call(r);
        }
        r = call(0x3E00);
        r.bx = h;
        dos_call(r);
        if (create) {
            r = call(0x7141);
            r.dx = offset_of(name);
            dos_call(r);
            if (carry(r)) {
                out("err delete ");
                out_hex(i, 8);
                newline();
                return;
            }
        }
    }
    out("ok\r\n");
}

// handles N: gives this process a handle table of N entries in its own
// memory, as a program that wants more than 20 handles does.
uint8_t handle_table[255];

void cmd_handles() {
    uint16_t psp = dos_current_psp(), n = uint16_t(num(1));
    uint32_t old = peek32(psp, offsetof(ProgramPrefix, handle_table));
    uint16_t old_count = peek16(psp, offsetof(ProgramPrefix, handle_count));
    for (uint16_t i = 0; i < n && i < sizeof handle_table; ++i)
        handle_table[i] = i < old_count ? peek8(uint16_t(old >> 16), uint16_t(old + i)) : 0xFF;
    poke16(psp, offsetof(ProgramPrefix, handle_count), n);
    poke32(psp, offsetof(ProgramPrefix, handle_table), uint32_t(own_segment()) << 16 | offset_of(handle_table));
    out("ok\r\n");
}

// exhaust PATH: opens PATH for reading until an open fails; the count and the error.
void cmd_exhaust() {
    uint16_t count = 0;
    for (;;) {
        Regs r = call(0x3D00);
        r.dx = offset_of(args[1]);
        dos_call(r);
        if (carry(r)) {
            out("ok");
            out_word(count);
            out_word(r.ax);
            newline();
            return;
        }
        ++count;
    }
}

// rsec LBA: the first 16 bytes of a sector of diskette A: (1.44 MB
// geometry) through the BIOS, INT 13h; wsec LBA BYTE fills one.
uint8_t sector[512];

bool bios_sector(uint8_t ah, uint32_t lba) {
    Regs r = call(uint16_t(ah << 8 | 1));
    uint16_t cylinder = uint16_t(lba / 36);
    r.cx = uint16_t(cylinder << 8 | (lba % 18 + 1));
    r.dx = uint16_t((lba / 18 % 2) << 8);
    r.bx = offset_of(sector);
    intcall(0x13, &r, &r);
    if (carry(r)) {
        out("err");
        out_word(r.ax);
        newline();
        return false;
    }
    return true;
}

void cmd_rsec() {
    if (!bios_sector(0x02, num(1))) return;
    out("ok");
    for (int i = 0; i < 16; ++i) {
        out_char(' ');
        out_hex(sector[i], 2);
    }
    newline();
}

void cmd_wsec() {
    for (uint8_t& b : sector) b = uint8_t(num(2));
    if (bios_sector(0x03, num(1))) out("ok\r\n");
}

// many N DIR: makes N empty files "DIR\Entry number XXXX.txt".
void cmd_many() {
    uint16_t n = uint16_t(num(1)), len = length(args[2]);
    for (uint16_t i = 0; i < n; ++i) {
        char name[160];
        for (uint16_t k = 0; k < len && k < 120; ++k) name[k] = args[2][k];
        const char tail[] = "\\Entry number ";
        uint16_t at = len < 120 ? len : 120;
        for (const char* t = tail; *t; ++t) name[at++] = *t;
        for (int k = 3; k >= 0; --k) name[at++] = "0123456789ABCDEF"[i >> (k * 4) & 15];
        for (const char* t = ".txt"; *t; ++t) name[at++] = *t;
        name[at] = 0;
        uint16_t h;
        if (uint16_t e = open_for(name, 2, 0x12, h)) {
            out("err at ");
            out_hex(i, 4);
            out_word(e);
            newline();
            return;
        }
        dos_close(h);
    }
    out("ok\r\n");
}

struct __attribute__((packed)) ExecBlock {
    uint16_t env;
    uint16_t tail_off, tail_seg;
    uint16_t fcb1_off, fcb1_seg;
    uint16_t fcb2_off, fcb2_seg;
};
static_assert(sizeof(ExecBlock) == 14, "EXEC parameter block");

}  // namespace
extern "C" char __program_paragraphs[];
namespace {

// exec SCRIPT [PROGRAM]: runs this program (D:\RUN.COM, or a copy of it
// elsewhere) again, on another script.
void cmd_exec() {
    static bool shrunk;
    if (!shrunk) {
        Regs r = call(0x4A00);
        r.es = dos_current_psp();
        r.bx = uint16_t(reinterpret_cast<uintptr_t>(__program_paragraphs));
        dos_call(r);
        shrunk = true;
    }
    static char tail[130];
    static uint8_t fcb[37];
    uint16_t n = length(args[1]);
    tail[0] = char(n + 1);
    tail[1] = ' ';
    for (uint16_t i = 0; i < n; ++i) tail[2 + i] = args[1][i];
    tail[2 + n] = '\r';
    uint16_t seg = own_segment();
    static ExecBlock block;
    block = ExecBlock{0, offset_of(tail), seg, offset_of(fcb), seg, offset_of(fcb), seg};
    static const char program[] = "D:\\RUN.COM";
    Regs r = call(0x714B);
    r.dx = offset_of(argn > 2 ? args[2] : program);
    r.bx = offset_of(&block);
    answer(r);
}

// critical A: an INT 24h handler of the program's own that answers A (0
// ignore, 1 retry, 2 abort, 3 fail): MOV AL,A / IRET, reached through CS,
// which is DS in a .COM program.
uint8_t critical_handler[] = {0xB0, 0x03, 0xCF};

void cmd_critical() {
    critical_handler[1] = uint8_t(num(1));
    Regs r = call(0x2524);
    r.dx = offset_of(critical_handler);
    dos_call(r);
    out("ok");
    newline();
}

void run_line(char* line) {
    split(line);
    if (argn == 0) return;
    const char* w = args[0];
    Regs r;
    if (same(w, "echo")) {
        for (int i = 1; i < argn; ++i) {
            out(args[i]);
            out(i + 1 < argn ? " " : "");
        }
        newline();
    } else if (same(w, "critical")) {
        cmd_critical();
    } else if (same(w, "open")) {
        cmd_open();
    } else if (same(w, "open3d") || same(w, "creat") || same(w, "creatnew")) {
        r = call(same(w, "open3d") ? uint16_t(0x3D00 | num(2)) : same(w, "creat") ? 0x3C00 : 0x5B00);
        r.dx = offset_of(args[1]);
        if (!same(w, "open3d")) r.cx = uint16_t(num(2));
        cmd_handle_result(r);
    } else if (same(w, "temp")) {
        cmd_temp();
    } else if (same(w, "close")) {
        handle_call(0x3E00, uint16_t(num(1)));
    } else if (same(w, "commit")) {
        handle_call(0x6800, uint16_t(num(1)));
    } else if (same(w, "dup")) {
        r = call(0x4500);
        r.bx = uint16_t(num(1));
        cmd_handle_result(r);
    } else if (same(w, "dup2")) {
        cmd_dup2();
    } else if (same(w, "read")) {
        cmd_read();
    } else if (same(w, "write")) {
        cmd_write();
    } else if (same(w, "fill")) {
        cmd_fill();
    } else if (same(w, "copy")) {
        cmd_copy();
    } else if (same(w, "sum")) {
        cmd_sum();
    } else if (same(w, "seek")) {
        cmd_seek();
    } else if (same(w, "info")) {
        cmd_info();
    } else if (same(w, "sft")) {
        cmd_sft();
    } else if (same(w, "ident")) {
        cmd_ident();
    } else if (same(w, "ioctl")) {
        cmd_ioctl();
    } else if (same(w, "del")) {
        cmd_del();
    } else if (same(w, "delw")) {
        cmd_delw();
    } else if (same(w, "del41")) {
        path_call(0x4100, args[1]);
    } else if (same(w, "ren")) {
        cmd_ren(0x7156);
    } else if (same(w, "ren56")) {
        cmd_ren(0x5600);
    } else if (same(w, "md")) {
        path_call(0x7139, args[1]);
    } else if (same(w, "rd")) {
        path_call(0x713A, args[1]);
    } else if (same(w, "cd")) {
        path_call(0x713B, args[1]);
    } else if (same(w, "md39")) {
        path_call(0x3900, args[1]);
    } else if (same(w, "rd3a")) {
        path_call(0x3A00, args[1]);
    } else if (same(w, "cd3b")) {
        path_call(0x3B00, args[1]);
    } else if (same(w, "cwd")) {
        cmd_cwd(0x7147);
    } else if (same(w, "cwd47")) {
        cmd_cwd(0x4700);
    } else if (same(w, "full")) {
        cmd_full();
    } else if (same(w, "true60")) {
        cmd_true60();
    } else if (same(w, "find")) {
        cmd_find();
    } else if (same(w, "fcount")) {
        cmd_fcount();
    } else if (same(w, "ffirst")) {
        cmd_ffirst();
    } else if (same(w, "fnext")) {
        cmd_fnext();
    } else if (same(w, "fclose")) {
        handle_call(0x71A1, uint16_t(num(1)));
    } else if (same(w, "fmany")) {
        cmd_fmany();
    } else if (same(w, "find4e")) {
        cmd_find4e();
    } else if (same(w, "attr")) {
        cmd_attr();
    } else if (same(w, "setattr")) {
        cmd_setattr();
    } else if (same(w, "xattr")) {
        cmd_xattr();
    } else if (same(w, "ftime")) {
        cmd_ftime();
    } else if (same(w, "free")) {
        cmd_free();
    } else if (same(w, "free36")) {
        cmd_regs(0x3600, uint16_t(num(1)));
    } else if (same(w, "seldrv")) {
        cmd_regs(0x0E00, uint16_t(num(1)));
    } else if (same(w, "curdrv")) {
        cmd_regs(0x1900, 0);
    } else if (same(w, "volinfo")) {
        cmd_volinfo();
    } else if (same(w, "exec")) {
        cmd_exec();
    } else if (same(w, "many")) {
        cmd_many();
    } else if (same(w, "rc")) {
        cmd_regs(0x4D00, 0);
    } else if (same(w, "rsec")) {
        cmd_rsec();
    } else if (same(w, "wsec")) {
        cmd_wsec();
    } else if (same(w, "handles")) {
        cmd_handles();
    } else if (same(w, "exhaust")) {
        cmd_exhaust();
    } else if (same(w, "loop")) {
        cmd_loop(false);
    } else if (same(w, "loopc")) {
        cmd_loop(true);
    } else {
        out("bad command ");
        out(w);
        newline();
    }
}

}  // namespace

extern "C" void dos_main() {
    uint16_t psp = dos_current_psp();
    uint8_t len = peek8(psp, 0x80);
    char name[128];
    far_read(name, psp, 0x81, len);
    name[len] = 0;
    char* n = name;
    while (*n == ' ') ++n;
    Regs r = call(0x716C);
    r.si = offset_of(n);
    r.bx = 0;
    r.dx = 1;
    dos_call(r);
    if (carry(r)) {
        out("cannot open the script\r\n");
        dos_exit(1);
    }
    uint16_t h = r.ax;
    DosResult got = dos_read(h, script, sizeof script - 1);
    dos_close(h);
    uint16_t size = got.ok ? got.value : 0;
    script[size] = 0;
    char* line = script;
    for (uint16_t i = 0; i <= size; ++i) {
        if (script[i] == '\n' || script[i] == '\r' || script[i] == 0) {
            script[i] = 0;
            run_line(line);
            line = script + i + 1;
        }
    }
    dos_exit(0);
}
