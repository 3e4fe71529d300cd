// Memory control blocks: allocation (48h), freeing (49h) and resizing
// (4Ah), the largest free block, allocation strategies (58h) and the chain
// itself from the list of lists. Prints one fact per line. With the tail
// "broken" it breaks the chain instead and tells what the services answer.
#include "pc_util.h"

extern "C" char __program_paragraphs[];

static bool allocate(uint16_t paragraphs, uint16_t& seg, uint16_t& largest) {
    Regs r;
    initregs(r);
    r.ah = 0x48;
    r.bx = paragraphs;
    bool ok = dos21(r);
    seg = r.ax;
    largest = r.bx;
    return ok;
}

static uint16_t largest_free() {
    uint16_t seg, largest;
    allocate(0xFFFF, seg, largest);
    return largest;
}

static Regs free_block(uint16_t seg) {
    Regs r;
    initregs(r);
    r.ah = 0x49;
    r.es = seg;
    dos21(r);
    return r;
}

static Regs resize(uint16_t seg, uint16_t paragraphs) {
    Regs r;
    initregs(r);
    r.ah = 0x4A;
    r.es = seg;
    r.bx = paragraphs;
    dos21(r);
    return r;
}

static void set_strategy(uint16_t s) {
    Regs r;
    initregs(r);
    r.ax = 0x5801;
    r.bx = s;
    dos21(r);
}

// Walks the chain from the first block the list of lists names.
static void walk_chain() {
    Regs r;
    initregs(r);
    r.ah = 0x52;
    intcall(0x21, &r, &r);
    uint16_t mcb = peek16(r.es, uint16_t(r.bx - 2));
    uint16_t blocks = 0, psp = dos_current_psp(), own = 0;
    for (;;) {
        uint8_t kind = peek8(mcb, 0);
        if (kind != 'M' && kind != 'Z') {
            fact("chain-broken-at", mcb);
            return;
        }
        ++blocks;
        if (peek16(mcb, 1) == psp) ++own;
        uint16_t next = uint16_t(mcb + peek16(mcb, 3) + 1);
        if (kind == 'Z') {
            fact("chain-end", next);
            break;
        }
        mcb = next;
    }
    fact("owned-blocks", own);
}

// A block whose control block is overwritten: every service that walks the
// chain answers error 7 from then on.
static void break_the_chain(uint16_t psp) {
    resize(psp, uint16_t(uintptr_t(__program_paragraphs)));
    uint16_t block, largest;
    allocate(0x100, block, largest);
    poke8(uint16_t(block - 1), 0, 'Q');
    uint16_t seg;
    fact("48h", allocate(0x10, seg, largest) ? 0 : seg);
    fact("49h", free_block(block).ax);
    fact("4Ah", resize(block, 0x10).ax);
    static const char path[] = "C:\\PC_MEMORY.COM";
    static uint16_t params[7];
    Regs r;
    initregs(r);
    r.ax = 0x4B00;
    r.dx = offset_of(path);
    r.bx = offset_of(params);
    fact("4B00h", dos21(r) ? 0 : r.ax);
    dos_exit(0);
}

extern "C" void dos_main() {
    uint16_t psp = dos_current_psp();
    char tail[128];
    command_tail(tail);
    if (same_text(tail, "broken")) break_the_chain(psp);
    // A .COM program owns all memory at first.
    fact("largest-at-start", largest_free());
    Regs r = resize(psp, uint16_t(uintptr_t(__program_paragraphs)));
    fact("shrink-ok", !carry(r), 1);
    uint16_t largest0 = largest_free();
    uint16_t seg, largest;
    bool ok = allocate(0xFFFF, seg, largest);
    fact("alloc-ffff-fails", !ok && seg == 8, 1);

    uint16_t a, b, c;
    allocate(0x100, a, largest);
    allocate(0x200, b, largest);
    allocate(0x100, c, largest);
    fact("a-follows-program", a == uint16_t(psp + uint16_t(uintptr_t(__program_paragraphs)) + 1), 1);
    fact("b-follows-a", b == uint16_t(a + 0x101), 1);
    fact("c-follows-b", c == uint16_t(b + 0x201), 1);
    fact("largest-shrank-by", uint16_t(largest0 - largest_free()));
    fact("owner-a", peek16(uint16_t(a - 1), 1) == psp, 1);

    r = free_block(b);
    fact("free-b-ok", !carry(r), 1);
    uint16_t b2;
    allocate(0x180, b2, largest);
    fact("first-fit-reuses-b", b2 == b, 1);

    // A cannot grow into B's place: the next block is in use.
    r = resize(a, 0x200);
    fact("grow-a-fails", carry(r) && r.ax == 8, 1);
    fact("grow-a-max", r.bx);
    free_block(b2);
    r = resize(a, 0x250);
    fact("grow-a-after-free-ok", !carry(r), 1);
    fact("a-size", peek16(uint16_t(a - 1), 3));
    r = resize(a, 0xFFFF);
    fact("grow-a-ffff-max", r.bx);
    r = resize(a, 0x80);
    fact("shrink-a-ok", !carry(r), 1);

    // Not a block: the prefix plus one paragraph.
    r = free_block(uint16_t(psp + 1));
    fact("free-bad-error", carry(r) ? r.ax : 0);
    r = resize(uint16_t(psp + 1), 1);
    fact("resize-bad-error", carry(r) ? r.ax : 0);

    // Allocation strategies: last fit takes the top of memory.
    initregs(r);
    r.ax = 0x5800;
    dos21(r);
    fact("strategy", r.ax);
    set_strategy(2);
    uint16_t high;
    allocate(0x10, high, largest);
    fact("last-fit-at-top", uint16_t(high + 0x10) == 0xA000, 1);
    set_strategy(1);
    uint16_t best;
    allocate(0x10, best, largest);   // the 0x7F-paragraph gap behind A is the best fit
    fact("best-fit-behind-a", best == uint16_t(a + 0x81), 1);
    set_strategy(0);
    walk_chain();
    // Everything allocated here is freed when the program ends.
    dos_exit(0);
}
