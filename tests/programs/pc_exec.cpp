// The parent of the EXEC tests. Tail: options, a program path, its tail.
//   -l  EXEC through 714Bh instead of 4B00h
//   -e  give the child an environment block of its own (ALPHA=1, BETA=two)
//   -d  duplicate handle 1 to handle 5 first (the child inherits it)
//   -m  report the largest free block before and after
//   -t  EXEC the program twice
//   -p  make the path 259 characters long with ".\" after its root
//   -P  the same, 261 characters: too long for DOS
// The command tail goes to the child as typed and is parsed into its two
// control blocks with 2901h; afterwards 4Dh is asked twice.
#include "pc_util.h"

struct __attribute__((packed)) ExecBlock {
    uint16_t env;
    uint16_t tail_off, tail_seg;
    uint16_t fcb1_off, fcb1_seg;
    uint16_t fcb2_off, fcb2_seg;
};
static_assert(sizeof(ExecBlock) == 14, "EXEC parameter block");

static char child_env[32] __attribute__((aligned(16)));

static uint16_t largest_free() {
    Regs r;
    initregs(r);
    r.ah = 0x48;
    r.bx = 0xFFFF;
    dos21(r);
    return r.bx;
}

static void parse_fcb(const char*& text, uint8_t* fcb) {
    Regs r;
    initregs(r);
    r.ax = 0x2901;
    r.si = uint16_t(uintptr_t(text));
    r.di = uint16_t(uintptr_t(fcb));
    intcall(0x21, &r, &r);
    text = reinterpret_cast<const char*>(uintptr_t(r.si));
}

// The handle count of system file table entry 1, the console.
static uint16_t console_refs() {
    Regs r;
    initregs(r);
    r.ah = 0x52;
    intcall(0x21, &r, &r);
    uint16_t off = peek16(r.es, uint16_t(r.bx + 4)), seg = peek16(r.es, uint16_t(r.bx + 6));
    return peek16(seg, uint16_t(off + 6 + 0x41));
}

extern "C" void dos_main() {
    char tail[128];
    command_tail(tail);
    bool lfn = false, own_env = false, dup = false, memory = false, twice = false;
    uint16_t path_length = 0;
    char* p = tail;
    for (;;) {
        while (*p == ' ') ++p;
        if (*p != '-') break;
        for (++p; *p && *p != ' '; ++p) {
            if (*p == 'l') lfn = true;
            if (*p == 'e') own_env = true;
            if (*p == 'd') dup = true;
            if (*p == 'm') memory = true;
            if (*p == 't') twice = true;
            if (*p == 'p') path_length = 259;
            if (*p == 'P') path_length = 261;
        }
    }
    char* path = p;
    while (*p && *p != ' ') ++p;
    static char child_tail[130];
    uint8_t n = 0;
    if (*p) {
        *p++ = 0;
        while (p[n]) {
            child_tail[1 + n] = p[n];
            ++n;
        }
    }
    child_tail[0] = char(n);
    child_tail[1 + n] = '\r';
    static char long_path[300];
    if (path_length) {   // "C:\" + ".\" as often as needed + the rest
        uint16_t given = text_length(path), k = 0;
        for (uint16_t i = 0; i < 3; ++i) long_path[k++] = path[i];
        while (k + given - 3 < path_length) {
            long_path[k++] = '.';
            long_path[k++] = '\\';
        }
        for (uint16_t i = 3; i <= given; ++i) long_path[k++] = path[i];
        path = long_path;
        fact("path-length", text_length(path));
    }

    shrink_to_program();   // room for the child
    Regs r;

    static uint8_t fcb1[37], fcb2[37];
    const char* text = child_tail + 1;
    parse_fcb(text, fcb1);
    parse_fcb(text, fcb2);

    ExecBlock block = {};
    if (own_env) {
        const char vars[] = "ALPHA=1\0BETA=two\0";
        for (unsigned i = 0; i < sizeof vars; ++i) child_env[i] = vars[i];
        block.env = uint16_t(own_segment() + uint16_t(uintptr_t(child_env)) / 16);
    }
    block.tail_off = uint16_t(uintptr_t(child_tail));
    block.fcb1_off = uint16_t(uintptr_t(fcb1));
    block.fcb2_off = uint16_t(uintptr_t(fcb2));
    block.tail_seg = block.fcb1_seg = block.fcb2_seg = own_segment();

    if (dup) {
        initregs(r);
        r.ah = 0x45;
        r.bx = 1;
        dos21(r);
        fact("dup", r.ax);
    }
    if (memory) fact("largest-before", largest_free());
    uint32_t v23 = dos_get_vector(0x23), v24 = dos_get_vector(0x24), v2e = dos_get_vector(0x2E);
    uint16_t refs = console_refs();
    for (int round = 0; round < (twice ? 2 : 1); ++round) {
        initregs(r);
        r.ax = lfn ? 0x714B : 0x4B00;
        r.dx = uint16_t(uintptr_t(path));
        r.bx = uint16_t(uintptr_t(&block));
        if (dos21(r)) line("exec=ok");
        else fact("exec-error", r.ax);
        initregs(r);
        r.ah = 0x4D;
        dos21(r);
        fact("return", r.ax);
        initregs(r);
        r.ah = 0x4D;
        dos21(r);
        fact("again", r.ax);
    }
    if (memory) fact("largest-after", largest_free());
    fact("vectors-kept", dos_get_vector(0x23) == v23 && dos_get_vector(0x24) == v24, 1);
    fact("2Eh-kept", dos_get_vector(0x2E) == v2e, 1);   // DOS does not restore it: a shell must
    fact("console-refs-kept", console_refs() == refs, 1);   // the child's handles were closed
    if (dup) {
        DosResult w = dos_write(5, "parent via 5\r\n", 14);
        fact("parent-h5", w.ok ? 0 : w.value);
    }
    line("parent done");
    dos_exit(0);
}
