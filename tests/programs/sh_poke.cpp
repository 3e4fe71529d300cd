// Writes 0 over the word at the given hexadecimal place of the parent
// process (OFFSET or POINTER:OFFSET, as parent_place reads it: with the
// command interpreter as parent, one of its words, the offsets from its ELF
// files), then hands the rest of the command tail, if any, to INT 2Eh as a
// command line.
#include "sh_util.h"

namespace {

uint8_t line[130];

}  // namespace

extern "C" void dos_main() {
    char tail[128];
    uint8_t n = command_tail(tail);
    uint8_t i = 0;
    while (i < n && tail[i] == ' ') ++i;
    uint16_t offset;
    uint16_t segment = parent_place(tail, i, offset);
    poke16(segment, offset, 0);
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
