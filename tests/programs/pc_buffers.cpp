// Where DOS services put what they write into a program's buffer. Each
// service runs twice: with its buffer in the ROM area, whose contents must
// stay as they are (as for the CPU's own writes), and with its buffer at
// the end of a segment, where what does not fit must go to the start of
// that segment, never into the memory behind it. One line per service: its
// name, whether it succeeded both times, and what became of the two buffers.
#include "pc_util.h"

namespace {

constexpr uint16_t ROM = 0xF000;
constexpr uint16_t ROM_BUFFER = 0xE000;   // an unused stretch of the ROM segment
constexpr uint16_t SEGMENT_END = 0xFFFC;  // 4 bytes before the end of the segment
constexpr uint16_t SPAN = 256;
constexpr uint8_t FILL = 0xEE;

uint16_t block = 0;   // a whole segment of memory, followed by another block
uint16_t handle = 0;  // DATA.TXT, open for the services that take a handle
uint8_t before[SPAN];

Regs with_buffer(uint16_t ax, uint16_t seg) {
    Regs r;
    initregs(r);
    r.ax = ax;
    r.ds = r.es = seg;
    return r;
}

// Each service takes the segment and offset of its buffer.
bool read_file(uint16_t seg, uint16_t off) {
    Regs r;
    initregs(r);
    r.ax = 0x4200;   // from the start again
    r.bx = handle;
    dos21(r);
    r = with_buffer(0x3F00, seg);
    r.bx = handle;
    r.cx = SPAN;
    r.dx = off;
    return dos21(r) && r.ax == SPAN;
}

bool current_directory(uint16_t seg, uint16_t off) {
    Regs r = with_buffer(0x4700, seg);
    r.si = off;
    return dos21(r);
}

bool find_first(uint16_t seg, uint16_t off) {
    static const char pattern[] = "*.*";
    Regs r = with_buffer(0x1A00, seg);
    r.dx = off;
    dos21(r);
    initregs(r);
    r.ax = 0x4E00;
    r.cx = 0x16;
    r.dx = offset_of(pattern);
    bool ok = dos21(r);
    initregs(r);
    r.ax = 0x1A00;
    r.dx = 0x80;
    dos21(r);
    return ok;
}

bool long_find_first(uint16_t seg, uint16_t off) {
    static const char pattern[] = "*.*";
    Regs r = with_buffer(0x714E, seg);
    r.ds = own_segment();
    r.cx = 0x16;
    r.si = 1;
    r.dx = offset_of(pattern);
    r.di = off;
    if (!dos21(r)) return false;
    uint16_t search = r.ax;
    initregs(r);
    r.ax = 0x71A1;
    r.bx = search;
    dos21(r);
    return true;
}

bool parse_name(uint16_t seg, uint16_t off) {
    static const char name[] = "NAME.EXT";
    Regs r = with_buffer(0x2901, seg);
    r.ds = own_segment();
    r.si = offset_of(name);
    r.di = off;
    intcall(0x21, &r, &r);
    return r.al != 0xFF;
}

bool country_information(uint16_t seg, uint16_t off) {
    Regs r = with_buffer(0x3800, seg);
    r.dx = off;
    return dos21(r);
}

bool full_name(uint16_t seg, uint16_t off) {
    static const char name[] = "x.txt";
    Regs r = with_buffer(0x6000, seg);
    r.ds = own_segment();
    r.si = offset_of(name);
    r.di = off;
    return dos21(r);
}

bool file_information(uint16_t seg, uint16_t off) {
    Regs r = with_buffer(0x71A6, seg);
    r.bx = handle;
    r.dx = off;
    return dos21(r);
}

bool free_space(uint16_t seg, uint16_t off) {
    static const char root[] = "C:\\";
    Regs r = with_buffer(0x7303, seg);
    r.ds = own_segment();
    r.dx = offset_of(root);
    r.di = off;
    r.cx = 0x30;
    return dos21(r);
}

bool file_time(uint16_t seg, uint16_t off) {
    Regs r = with_buffer(0x71A7, seg);
    r.bl = 1;
    r.cx = 0;
    r.dx = 0x21;   // 1 January 1980
    r.di = off;
    return dos21(r);
}

bool same(uint16_t seg, uint16_t off, const uint8_t* bytes) {
    for (uint16_t i = 0; i < SPAN; ++i)
        if (peek8(seg, uint16_t(off + i)) != bytes[i]) return false;
    return true;
}

// In the ROM: the service answers, the ROM stays as it was.
bool into_rom(bool (*service)(uint16_t, uint16_t), bool& kept) {
    far_read(before, ROM, ROM_BUFFER, SPAN);
    bool ok = service(ROM, ROM_BUFFER);
    kept = same(ROM, ROM_BUFFER, before);
    return ok;
}

// At the end of the block's segment: the start of the segment takes what
// did not fit, the block behind it (its control block first) stays.
bool across_the_end(bool (*service)(uint16_t, uint16_t), bool& wrapped) {
    uint16_t behind = uint16_t(block + 0x1000);
    for (uint16_t i = 0; i < SPAN; ++i) poke8(block, uint16_t(SEGMENT_END + i), FILL);
    far_read(before, behind, 0, SPAN);
    bool ok = service(block, SEGMENT_END);
    bool start_written = false;
    for (uint16_t i = 0; i < 8; ++i) start_written = start_written || peek8(block, i) != FILL;
    wrapped = start_written && same(behind, 0, before);
    return ok;
}

}  // namespace

extern "C" void dos_main() {
    shrink_to_program();
    block = allocate_block(0x1000);
    allocate_block(0x10);   // the block behind: its control block lies right after the segment
    static const char data[] = "\\DATA.TXT";
    Regs r;
    initregs(r);
    r.ax = 0x3D00;
    r.dx = offset_of(data);
    dos21(r);
    handle = r.ax;

    struct Case {
        const char* name;
        bool (*run)(uint16_t, uint16_t);
    };
    static const Case cases[] = {
        {"3Fh", read_file},
        {"47h", current_directory},
        {"4Eh", find_first},
        {"714Eh", long_find_first},
        {"2901h", parse_name},
        {"38h", country_information},
        {"60h", full_name},
        {"71A6h", file_information},
        {"7303h", free_space},
        {"71A7h", file_time},
    };
    for (const Case& c : cases) {
        bool kept, wrapped;
        bool ok = into_rom(c.run, kept);
        ok = across_the_end(c.run, wrapped) && ok;
        out(c.name);
        out(ok ? " ok" : " failed");
        out(kept ? ", ROM kept" : ", ROM changed");
        line(wrapped ? ", wrapped in its segment" : ", beyond its segment");
    }
    dos_exit(0);
}
