// Prints, in decimal, the word at the given hexadecimal place of the parent
// process (OFFSET or POINTER:OFFSET, as parent_place reads it): with the
// command interpreter as parent, one of its variables (the offsets come
// from its ELF files).
#include "sh_util.h"

extern "C" void dos_main() {
    char tail[128];
    uint8_t i;
    uint16_t offset;
    uint16_t segment = place_in_tail(tail, i, offset);
    out_number(peek16(segment, offset));
    out("\r\n");
    dos_exit(0);
}
