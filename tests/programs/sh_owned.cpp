// Prints, in decimal, the paragraphs that the parent process (the command
// interpreter) owns in all its memory blocks, its environment blocks left
// out (the one its prefix names, and the one the word at the place the
// command tail gives names, as parent_place reads it), then the paragraphs
// of the block DOS loaded this program into: what the interpreter holds
// while a program it started runs, and the room that program has.
#include "sh_util.h"

extern "C" void dos_main() {
    char tail[128];
    uint8_t i;
    uint16_t offset;
    uint16_t segment = place_in_tail(tail, i, offset);
    uint16_t other_environment = peek16(segment, offset);
    uint16_t psp = own_segment();
    uint16_t parent = peek16(psp, offsetof(ProgramPrefix, parent));
    uint16_t environment = peek16(parent, offsetof(ProgramPrefix, environment));
    Regs r;
    initregs(r);
    r.ah = 0x52;   // the list of lists: the first control block's segment lies before it
    intcall(0x21, &r, &r);
    uint16_t mcb = peek16(r.es, uint16_t(r.bx - 2));
    uint32_t owned = 0;
    for (;;) {
        uint8_t kind = peek8(mcb, 0);
        uint16_t size = peek16(mcb, 3);
        uint16_t block = uint16_t(mcb + 1);
        if (peek16(mcb, 1) == parent && block != environment && block != other_environment) owned += size;
        if (kind != 'M') break;
        mcb = uint16_t(mcb + size + 1);
    }
    out_number(int32_t(owned));
    out(" ");
    out_number(uint16_t(peek16(psp, offsetof(ProgramPrefix, memory_end)) - psp));
    out("\r\n");
    dos_exit(0);
}
