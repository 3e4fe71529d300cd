// Prints, in decimal, the word at the given hexadecimal offset of the parent
// process's segment: with the command interpreter as parent, one of its
// variables (the offset comes from its ELF file).
#include "sh_util.h"

extern "C" void dos_main() {
    char tail[128];
    uint8_t i = 0;
    command_tail(tail);
    while (tail[i] == ' ') ++i;
    uint16_t offset = hex_word(tail, i);
    out_number(peek16(peek16(own_segment(), offsetof(ProgramPrefix, parent)), offset));
    out("\r\n");
    dos_exit(0);
}
