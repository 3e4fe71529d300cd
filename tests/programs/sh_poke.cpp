// Writes 0 over the word at the given hexadecimal offset of the parent
// process's segment (with the command interpreter as parent, one of its
// words: the offset comes from its ELF file), then hands the rest of the
// command tail, if any, to INT 2Eh as a command line.
#include "sh_util.h"

namespace {

uint8_t line[130];

}  // namespace

extern "C" void dos_main() {
    char tail[128];
    uint8_t n = command_tail(tail);
    uint8_t i = 0;
    while (i < n && tail[i] == ' ') ++i;
    uint16_t offset = hex_word(tail, i);
    poke16(peek16(own_segment(), offsetof(ProgramPrefix, parent)), offset, 0);
    while (i < n && tail[i] == ' ') ++i;
    if (i < n) {
        uint8_t len = 0;
        for (; i < n; ++i) line[1 + len++] = uint8_t(tail[i]);
        line[0] = len;
        line[1 + len] = '\r';
        Regs r;
        initregs(r);
        r.esi = offset_of(line);
        intcall(0x2e, &r, nullptr);
    }
    dos_exit(0);
}
