// The BIOS and DOS calls of the resident part, and its far copies.
#include "farmem.h"
#include "resident.h"

void bios_putc(char c) {
    Regs r;
    initregs(r);
    r.ah = 0x0e;
    r.al = uint8_t(c);
    intcall(0x10, &r, nullptr);
}

void bios_print(const char* text) {
    while (*text) bios_putc(*text++);
}

void bios_print_far(uint16_t segment, uint16_t offset, uint16_t max) {
    for (char c; max-- && (c = char(peek8(segment, offset++))) != 0;) bios_putc(c);
}

uint16_t bios_key() {
    Regs r;
    initregs(r);
    intcall(0x16, &r, &r);
    return r.ax;
}

namespace {

uint16_t strategy_call(uint16_t al, uint16_t bx) {
    Regs r;
    initregs(r);
    r.ah = 0x58;
    r.al = uint8_t(al);
    r.bx = bx;
    intcall(0x21, &r, &r);
    return r.ax;
}

}  // namespace

uint16_t allocate(uint16_t strategy, uint16_t paragraphs) {
    uint16_t before = strategy_call(0, 0);
    strategy_call(1, strategy);
    Regs r;
    initregs(r);
    r.ah = 0x48;
    r.bx = paragraphs;
    DosResult block = dos_call(r);
    strategy_call(1, before);
    return block.ok ? block.value : 0;
}

void free_block(uint16_t segment) {
    Regs r;
    initregs(r);
    r.ah = 0x49;
    r.es = segment;
    intcall(0x21, &r, nullptr);
}

uint16_t open_shell_file() {
    Regs r;
    initregs(r);
    r.ax = 0x716c;              // the long-name open first: the path may hold long names
    r.bx = 0x0040;              // read, deny none
    r.dx = 0x0001;              // open an existing file
    r.si = offset_of(resident.path);
    DosResult f = dos_call(r);
    if (!f.ok && f.value == 0x7100) {
        initregs(r);
        r.ax = 0x3d40;
        r.dx = offset_of(resident.path);
        f = dos_call(r);
    }
    return f.ok ? f.value : 0xFFFF;
}

bool read_shell_file(uint16_t handle, uint32_t position, uint16_t segment, uint16_t offset, uint16_t count) {
    Regs r;
    initregs(r);
    r.ax = 0x4200;
    r.bx = handle;
    r.cx = uint16_t(position >> 16);
    r.dx = uint16_t(position);
    if (!dos_call(r).ok) return false;
    DosResult read = dos_transfer(DOS_READ, handle, segment, offset, count);
    return read.ok && read.value == count;
}

void close_file(uint16_t handle) {
    dos_close(handle);
}

uint16_t transient_paragraphs() {
    return uint16_t((resident.header.memory_end - TRANSIENT_ORIGIN) >> 4);
}

bool transient_intact(uint16_t segment) {
    return transient_checksum(segment, resident.header.checked_end) == resident.header.checksum;
}

// The block with its control block before it, against the transient
// part's memory from offset 100h.
bool overlaps_transient(uint16_t segment, uint16_t paragraphs) {
    uint32_t start = resident.transient + TRANSIENT_ORIGIN / 16;
    return uint32_t(segment) - 1 < start + transient_paragraphs() && uint32_t(segment) + paragraphs > start;
}

// Doublewords, from the far end first when the areas overlap that way.
void far_move(uint16_t to_segment, uint16_t to, uint16_t from_segment, uint16_t from, uint16_t bytes) {
    uint32_t d = to, s = from, n = bytes / 4u;
    bool down = (uint32_t(to_segment) << 4) + to > (uint32_t(from_segment) << 4) + from;
    if (down) {
        d += bytes - 4u;
        s += bytes - 4u;
    }
    asm volatile("pushw %%ds\n\tpushw %%es\n\tmovw %w3, %%es\n\tmovw %w4, %%ds\n\t"
                 "testb %b5, %b5\n\tjz 1f\n\tstd\n1:\trep movsl\n\tcld\n\tpopw %%es\n\tpopw %%ds"
                 : "+D"(d), "+S"(s), "+c"(n)
                 : "r"(to_segment), "r"(from_segment), "q"(down)
                 : "memory", "cc");
}

bool far_equal(uint16_t a_segment, uint16_t a, uint16_t b_segment, uint16_t b, uint16_t bytes) {
    uint32_t d = a, s = b, n = bytes / 4u;
    bool equal;
    asm volatile("pushw %%ds\n\tpushw %%es\n\tmovw %w4, %%es\n\tmovw %w5, %%ds\n\t"
                 "xorl %%eax, %%eax\n\trepe cmpsl\n\tsete %%al\n\tpopw %%es\n\tpopw %%ds\n\tmovb %%al, %3"
                 : "+D"(d), "+S"(s), "+c"(n), "=rm"(equal)
                 : "r"(a_segment), "r"(b_segment)
                 : "eax", "memory", "cc");
    return equal;
}
