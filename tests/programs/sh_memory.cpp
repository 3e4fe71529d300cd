// Prints, in decimal, the paragraphs of the block DOS loaded it into: a .COM
// program gets the largest free block, so this is the room a program run
// from the same place finds.
#include "sh_util.h"

extern "C" void dos_main() {
    uint16_t psp = own_segment();
    out_number(uint16_t(peek16(psp, offsetof(ProgramPrefix, memory_end)) - psp));
    out("\r\n");
    dos_exit(0);
}
