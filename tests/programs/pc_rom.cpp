// DOS services told to write into the ROM area: each answers as usual, and
// the ROM keeps its contents, as it does for the CPU's own writes. One line
// per service: its name, whether it succeeded, whether the ROM was kept.
#include "pc_util.h"

namespace {

constexpr uint16_t ROM = 0xF000;
constexpr uint16_t TARGET = 0xE000;   // an unused stretch of the ROM segment
constexpr uint16_t SPAN = 256;

uint8_t before[SPAN];

Regs aimed_at_rom(uint16_t ax) {
    Regs r;
    initregs(r);
    r.ax = ax;
    return r;
}

void report(const char* name, bool ok) {
    bool kept = true;
    for (uint16_t i = 0; i < SPAN; ++i) kept = kept && peek8(ROM, uint16_t(TARGET + i)) == before[i];
    out(name);
    out(ok ? " ok" : " failed");
    line(kept ? ", ROM kept" : ", ROM changed");
}

bool read_into_rom(const char* path) {
    Regs r = aimed_at_rom(0x3D00);
    r.dx = offset_of(path);
    if (!dos21(r)) return false;
    uint16_t handle = r.ax;
    r = aimed_at_rom(0x3F00);
    r.bx = handle;
    r.cx = SPAN;
    r.ds = ROM;
    r.dx = TARGET;
    bool ok = dos21(r) && r.ax > 0;
    dos_close(handle);
    return ok;
}

bool current_directory() {
    Regs r = aimed_at_rom(0x4700);
    r.ds = ROM;
    r.si = TARGET;
    return dos21(r);
}

bool find_into_rom() {
    static const char pattern[] = "*.*";
    Regs r = aimed_at_rom(0x1A00);
    r.ds = ROM;
    r.dx = TARGET;
    dos21(r);
    r = aimed_at_rom(0x4E00);
    r.cx = 0x16;
    r.dx = offset_of(pattern);
    bool ok = dos21(r);
    r = aimed_at_rom(0x1A00);
    r.dx = 0x80;
    dos21(r);
    return ok;
}

bool parse_name() {
    static const char name[] = "NAME.EXT";
    Regs r = aimed_at_rom(0x2901);
    r.si = offset_of(name);
    r.es = ROM;
    r.di = TARGET;
    intcall(0x21, &r, &r);
    return r.al != 0xFF;
}

bool country_information() {
    Regs r = aimed_at_rom(0x3800);
    r.ds = ROM;
    r.dx = TARGET;
    return dos21(r);
}

bool full_name() {
    static const char name[] = "x.txt";
    Regs r = aimed_at_rom(0x6000);
    r.si = offset_of(name);
    r.es = ROM;
    r.di = TARGET;
    return dos21(r);
}

}  // namespace

extern "C" void dos_main() {
    struct Case {
        const char* name;
        bool (*run)();
    };
    static const Case cases[] = {
        {"3Fh from a file", [] { return read_into_rom("DATA.TXT"); }},
        {"3Fh from the console", [] { return read_into_rom("CON"); }},
        {"47h", current_directory},
        {"4Eh", find_into_rom},
        {"2901h", parse_name},
        {"38h", country_information},
        {"60h", full_name},
    };
    for (const Case& c : cases) {
        far_read(before, ROM, TARGET, SPAN);
        report(c.name, c.run());
    }
    dos_exit(0);
}
