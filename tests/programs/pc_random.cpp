// Random INT 21h calls, and lines handed to the command interpreter through
// INT 2Eh, drawn from a seed, for keldo-pc to survive. Tail: SEED COUNT
// [b][c]: COUNT calls; with b one in eight is a back-door line instead (the
// program must then run under the shell); with c the canary (below) is
// checked after every call, and the first call that changed it is shown.
//
// Every pointer a call takes lies in a 64 KB block of this program's own
// (now and then in the ROM or above 1 MB), so that whatever DOS writes for it
// lands there; a canary block behind it and the ROM must stay as they were.
// Calls that would end this program, start another one, or change what it
// runs on (its vectors, its prefix, its own memory) are left out or made
// harmless.
// At the end "random calls done" (or what went wrong) through the BIOS,
// which reaches the console whatever the calls did to the handles; then the
// keys up to an Escape, which ends the ones typed for the calls, are read.
#include "pc_util.h"

namespace {

constexpr uint16_t SCRATCH_PARAGRAPHS = 0x1000;   // one whole segment
constexpr uint16_t CANARY_PARAGRAPHS = 0x100;
constexpr uint8_t CANARY_BYTE = 0xA5;

uint32_t state = 1;
uint16_t scratch = 0, canary = 0, own_psp = 0;
uint16_t blocks[8];   // blocks the random 48h calls got, for 49h and 4Ah

uint32_t next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

uint16_t below(uint16_t n) { return uint16_t(next() % n); }
bool chance(uint16_t one_in) { return below(one_in) == 0; }

void bios_text(const char* s) {
    for (; *s; ++s) {
        Regs r;
        initregs(r);
        r.ah = 0x0E;
        r.al = uint8_t(*s);
        intcall(0x10, &r, nullptr);
    }
}

// ---- what the calls get ----------------------------------------------------

const char* const pieces[] = {
    "A", "b", "LONG NAME", "x.txt", "*", "?", "*.*", "????????.???", "..", ".", "\\", "/", "C:", "D:",
    "E:", "Q:", "c:\\", "NUL", "CON", "AUX", "CLOCK$", "LPT1", "\\COM1", "PRN", "con:", "LONGNA~1",
    "LINK_OUT", "ABS_LINK", "FILE_LINK", "DIR", "DIR\\UP_LINK", "OUTSIDE", "SECRET.TXT", "..\\..",
    "\\\\SERVER\\SHARE", "FILE.DAT", " ", ":", "<", ">", "|", "\"", "+", ";", ",", "=", "[", "]",
    "A VERY LONG NAME THAT GOES ON AND ON.extension", "a.b.c", "NEW", "NEW\\SUB", ".hidden", "\xE9",
    "\x01", "\x7F", "~", "%PATH%", "\xFF",
};
constexpr uint16_t PIECES = sizeof pieces / sizeof pieces[0];

// Names a path is made of, and the ways out of the drives that must fail.
const char* const names[] = {
    "A", "b", "x.txt", "FILE.DAT", "NEW", "SUB", "DIR", "LONG NAME", "LONGNA~1", "..", ".", "*", "*.*",
    "?", "NUL", "CON", "LINK_OUT", "ABS_LINK", "FILE_LINK", "UP_LINK", "OUTSIDE", "SECRET.TXT", "sub",
    "deep.txt", "A VERY LONG NAME THAT GOES ON AND ON.extension",
};
const char* const drives[] = {"", "", "\\", "C:", "C:\\", "d:\\", "D:", "E:\\", "..\\", "/"};
const char* const escapes[] = {
    "..\\outside\\SECRET.TXT", "LINK_OUT\\SECRET.TXT", "ABS_LINK\\sub\\deep.txt", "DIR\\UP_LINK\\NEW",
    "FILE_LINK", "\\..\\outside", "C:\\..\\..\\SECRET.TXT", "/../SECRET.TXT", "\\\\.\\C:\\x",
    "D:..\\drive\\x.txt", "C:\\DIR\\UP_LINK", "LINK_OUT\\NEW\\x",
};
constexpr uint16_t NAMES = sizeof names / sizeof names[0];
constexpr uint16_t DRIVES = sizeof drives / sizeof drives[0];
constexpr uint16_t ESCAPES = sizeof escapes / sizeof escapes[0];

void put(uint16_t& off, const char* p) {
    while (*p) poke8(scratch, off++, uint8_t(*p++));
}

// A path at scratch:off, NUL-terminated (offsets wrap in the block): mostly
// a drive and names that may exist, else a way out, else a jumble of pieces.
void put_text(uint16_t off) {
    switch (below(8)) {
    case 0:
        put(off, escapes[below(ESCAPES)]);
        break;
    case 1:
    case 2: {
        uint16_t count = chance(16) ? uint16_t(20 + below(120)) : uint16_t(1 + below(6));
        for (uint16_t k = 0; k < count; ++k) {
            if (chance(8)) poke8(scratch, off++, uint8_t(next()));
            put(off, pieces[below(PIECES)]);
        }
        break;
    }
    default: {
        put(off, drives[below(DRIVES)]);
        uint16_t count = uint16_t(1 + below(3));
        for (uint16_t k = 0; k < count; ++k) {
            if (k) put(off, chance(4) ? "/" : "\\");
            put(off, names[below(NAMES)]);
        }
    }
    }
    poke8(scratch, off, 0);
}

uint16_t pointer() { return chance(2) ? uint16_t(below(0x800) * 16) : uint16_t(next()); }

uint16_t number() {
    switch (below(4)) {
    case 0: return below(8);          // handles, drives, modes
    case 1: return below(300);        // counts
    case 2: return uint16_t(0xFFFF - below(4));
    default: return uint16_t(next());
    }
}

// A segment for 49h and 4Ah: one of the random blocks, or one that names no
// block (below the memory arena, above it, or inside the scratch block).
// Never a block that was there before: this program's, its parent's.
uint16_t block_segment() {
    switch (below(4)) {
    case 0: return below(0x400);
    case 1: return uint16_t(0xA000 + below(0x6000));
    case 2: return uint16_t(scratch + 1 + below(SCRATCH_PARAGRAPHS - 1));
    default: {
        uint16_t s = blocks[below(8)];
        return s ? s : 0xFFFF;
    }
    }
}

// Function numbers that are served, chosen more often than the rest.
const uint8_t known[] = {
    0x01, 0x02, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x19, 0x1A, 0x25, 0x29, 0x2A,
    0x2B, 0x2C, 0x2D, 0x2E, 0x2F, 0x30, 0x32, 0x33, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3A, 0x3B, 0x3C,
    0x3D, 0x3E, 0x3F, 0x40, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x4B, 0x4D,
    0x4E, 0x4F, 0x50, 0x51, 0x52, 0x54, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x5B, 0x60, 0x62, 0x65, 0x66,
    0x67, 0x68, 0x6C, 0x71, 0x71, 0x71, 0x71, 0x73,
};
const uint8_t long_name_calls[] = {0x39, 0x3A, 0x3B, 0x41, 0x43, 0x47, 0x4E, 0x4F, 0x56,
                                   0x60, 0x6C, 0xA0, 0xA1, 0xA6, 0xA7, 0xA8};

uint8_t function_number() {
    for (;;) {
        uint8_t ah = chance(4) ? uint8_t(next()) : known[below(sizeof known)];
        if (ah != 0x00 && ah != 0x31 && ah != 0x4C) return ah;   // they end the program
    }
}

// The registers of one call; false when it is left out.
bool draw_call(Regs& r) {
    initregs(r);
    r.ah = function_number();
    r.al = chance(2) ? uint8_t(below(8)) : uint8_t(next());
    if (r.ah == 0x71) r.al = chance(8) ? uint8_t(next()) : long_name_calls[below(sizeof long_name_calls)];
    r.bx = number();
    r.cx = number();
    r.dx = pointer();
    r.si = pointer();
    r.di = pointer();
    r.bp = pointer();
    r.ds = r.es = scratch;
    if (chance(4)) r.dx = number();
    put_text(r.dx);
    put_text(r.si);
    put_text(r.di);
    // Now and then a buffer in the ROM, whose contents stay, or in the
    // area above 1 MB, which no program uses.
    if (chance(16)) r.ds = chance(2) ? 0xF000 : 0xFFFF;
    if (chance(16)) r.es = chance(2) ? 0xF000 : 0xFFFF;
    switch (r.ah) {
    case 0x25: {   // the vector it has already: nothing of this program is taken away
        uint32_t v = dos_get_vector(r.al);
        r.ds = uint16_t(v >> 16);
        r.dx = uint16_t(v);
        break;
    }
    case 0x26:
    case 0x55: r.dx = scratch; break;                 // a new prefix goes into the scratch block
    case 0x49:
    case 0x4A: r.es = block_segment(); break;
    case 0x37:   // a letter as the switch character would split the shell's command words
        if (r.al == 1) r.dl = uint8_t("/-+#"[below(4)]);
        break;
    case 0x3F: r.cx &= 0x3FF; break;   // in raw mode the console waits for that many keys
    // Files stay small: one grown to gigabytes (holes cost the host nothing)
    // would be read byte by byte by 0Ah, for as long as that takes.
    case 0x42: r.cx = chance(4) ? 0xFFFF : (r.cx & 1); break;
    case 0x4B: if (r.al == 0) r.al = 1; break;          // no program is started
    case 0x50: r.bx = own_psp; break;
    case 0x71: if (r.al == 0x4B) return false; break;   // EXEC again
    }
    return true;
}

Regs last_call;

void random_call() {
    Regs r;
    if (!draw_call(r)) return;
    last_call = r;
    uint8_t ah = r.ah;
    intcall(0x21, &r, &r);
    if (ah == 0x48 && !carry(r)) blocks[below(8)] = r.ax;
}

void bios_hex(const char* name, uint16_t v) {
    char text[9] = {' ', name[0], name[1], '=', 0, 0, 0, 0, 0};
    for (int i = 0; i < 4; ++i) text[4 + i] = "0123456789ABCDEF"[(v >> (12 - 4 * i)) & 15];
    bios_text(text);
}

// Which call it was, to find the fault again.
void report_call(const Regs& r) {
    bios_hex("AX", r.ax);
    bios_hex("BX", r.bx);
    bios_hex("CX", r.cx);
    bios_hex("DX", r.dx);
    bios_hex("SI", r.si);
    bios_hex("DI", r.di);
    bios_hex("DS", r.ds);
    bios_hex("ES", r.es);
    bios_text("\r\n");
}

// ---- back-door lines -------------------------------------------------------

// A line is commands with random arguments, some joined by pipes. Only
// words that can never name a file the calls made are commands (internal
// commands, drive changes, a wildcard, a name no call uses): a file the
// calls wrote is no program to run. No command that runs another one
// (CALL, FOR, IF) or reads its input to the end is among them.
const char* const commands[] = {
    "echo", "set", "path", "prompt", "rem", "ver", "cls", "break", "verify", "exit", "ctty", "chcp",
    "@echo", "echo.", "a:", "d:", "q:", ":label", "notthere", "*.*",
};
const char* const arguments[] = {
    "on", "off", "x", "A=b", "PATH=c:\\", "PATH=d:\\;;c:\\NEW", "%path%", "%1", "$p$g", "$e[", "$",
    "$_$d$t$v$n", "=", ">", ">>", "<", "nul", "con", "aux", "prn", "clock$", "f1.txt", "..\\x", "c:\\",
    "a:", "*.*", "/e:300", "/c", "/?", "@", "\"", "\t", ",", ";", "%", "%%", "\x1A", "dir", "cd", "del",
    "truename", "date", "time", "goto", "shift", "LINK_OUT\\x", "d:\\NEW\\y", "..\\..\\z",
};
constexpr uint16_t COMMANDS = sizeof commands / sizeof commands[0];
constexpr uint16_t ARGUMENTS = sizeof arguments / sizeof arguments[0];

void put_word(uint16_t at, uint16_t& n, const char* w) {
    for (; *w && n < 255; ++w) poke8(scratch, uint16_t(at + 1 + n++), uint8_t(*w));
}

void back_door_line() {
    uint16_t at = pointer(), n = 0;
    uint16_t count = uint16_t(below(chance(8) ? 80 : 8));
    put_word(at, n, commands[below(COMMANDS)]);
    put_word(at, n, " ");   // a command is never glued to what follows it
    for (uint16_t k = 0; k < count && n < 250; ++k) {
        if (!chance(4)) put_word(at, n, " ");
        if (chance(10)) {
            uint8_t b = uint8_t(next());
            poke8(scratch, uint16_t(at + 1 + n++), b == '|' ? 'y' : b);   // a pipe would start a command
        } else if (chance(12)) {
            put_word(at, n, " | ");
            put_word(at, n, commands[below(COMMANDS)]);
            put_word(at, n, " ");
        } else {
            put_word(at, n, arguments[below(ARGUMENTS)]);
        }
    }
    poke8(scratch, at, uint8_t(n));
    Regs r;
    initregs(r);
    r.ds = r.es = scratch;
    r.si = at;
    intcall(0x2E, &r, nullptr);
}

// ---- set-up and the run ----------------------------------------------------

uint32_t decimal(const char*& p) {
    while (*p == ' ') ++p;
    uint32_t v = 0;
    while (*p >= '0' && *p <= '9') v = v * 10 + uint32_t(*p++ - '0');
    return v;
}

// A sum over the ROM segment: what DOS writes there must be lost.
uint32_t rom_sum() {
    uint32_t sum = 0;
    for (uint32_t i = 0; i < 0x10000; ++i) sum = sum * 31 + peek8(0xF000, uint16_t(i));
    return sum;
}

bool canary_kept() {
    for (uint32_t i = 0; i < uint32_t(CANARY_PARAGRAPHS) * 16; ++i)
        if (peek8(uint16_t(canary + (i >> 4)), uint16_t(i & 15)) != CANARY_BYTE) return false;
    return true;
}

}  // namespace

extern "C" void dos_main() {
    char tail[128];
    command_tail(tail);
    const char* p = tail;
    uint32_t seed = decimal(p);
    uint32_t calls = decimal(p);
    bool back_door = false, each = false;
    for (; *p; ++p) {
        if (*p == 'b') back_door = true;
        if (*p == 'c') each = true;   // the canary after every call: which one wrote there
    }
    state = seed * 2654435761u ^ 0x9E3779B9u;
    if (state == 0) state = 1;

    own_psp = dos_current_psp();
    shrink_to_program();
    scratch = allocate_block(SCRATCH_PARAGRAPHS);
    canary = allocate_block(CANARY_PARAGRAPHS);
    if (!scratch || !canary) {
        bios_text("no memory for the random calls\r\n");
        dos_exit(1);
    }
    uint32_t rom = rom_sum();
    Regs r;
    for (uint32_t i = 0; i < uint32_t(SCRATCH_PARAGRAPHS) * 16; ++i)
        poke8(uint16_t(scratch + (i >> 4)), uint16_t(i & 15), uint8_t(next()));
    for (uint32_t i = 0; i < uint32_t(CANARY_PARAGRAPHS) * 16; ++i)
        poke8(uint16_t(canary + (i >> 4)), uint16_t(i & 15), CANARY_BYTE);
    initregs(r);
    r.ah = 0x1A;
    r.ds = scratch;
    r.dx = 0;
    dos21(r);

    for (uint32_t k = 0; k < calls; ++k) {
        if (back_door && chance(8)) back_door_line();
        else random_call();
        if (each && !canary_kept()) {
            bios_text("the canary block changed after call ");
            report_call(last_call);
            dos_exit(2);
        }
    }
    if (!canary_kept()) bios_text("random calls: the canary block changed\r\n");
    else if (rom_sum() != rom) bios_text("random calls: the ROM changed\r\n");
    else bios_text("random calls done\r\n");
    // The keys the calls left are not for whoever runs next: up to the Escape
    // that ends them, they go here.
    for (;;) {
        initregs(r);
        intcall(0x16, &r, &r);
        if (r.al == 0x1B) break;
    }
    dos_exit(0);
}
