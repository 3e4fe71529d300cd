// Prints, in decimal, the word at the given hexadecimal offset of the parent
// process's segment: with the command interpreter as parent, one of its
// variables (the offset comes from its ELF file).
#include "sh_util.h"

extern "C" void dos_main() {
    char tail[128];
    uint8_t n = command_tail(tail);
    uint16_t offset = 0;
    for (uint8_t i = 0; i < n; ++i) {
        char c = tail[i];
        if (c >= 'a') c = char(c - 32);
        if (c >= '0' && c <= '9') offset = uint16_t(offset * 16 + (c - '0'));
        else if (c >= 'A' && c <= 'F') offset = uint16_t(offset * 16 + (c - 'A' + 10));
    }
    out_number(peek16(peek16(own_segment(), offsetof(ProgramPrefix, parent)), offset));
    out("\r\n");
    dos_exit(0);
}
