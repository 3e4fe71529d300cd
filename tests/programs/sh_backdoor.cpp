// Hands a command line to the command interpreter through INT 2Eh, then
// tells whether every register came back as it was. The line is the
// command tail without its double quotes (so that a quoted ">" reaches the
// interpreter); a tail that then begins with "*N:XY " has the two
// characters XY appended N times, for lines longer than a tail can be. It gives back the
// memory it does not need, so that the line may run programs, unless the
// tail begins with "-k ": then it keeps all of it, and the line finds none.
#include "sh_util.h"

extern "C" char __program_paragraphs[];

namespace {

uint8_t line[256];

}  // namespace

extern "C" void dos_main() {
    char tail[128];
    uint8_t count = command_tail(tail);
    uint8_t n = 0;
    for (uint8_t k = 0; k < count; ++k)
        if (tail[k] != '"') tail[n++] = tail[k];
    uint8_t i = 0;
    while (i < n && tail[i] == ' ') ++i;
    if (i + 2 < n && tail[i] == '-' && tail[i + 1] == 'k' && tail[i + 2] == ' ') {
        i = uint8_t(i + 3);
    } else {
        Regs r;
        initregs(r);
        r.ah = 0x4a;
        r.bx = uint16_t(uintptr_t(__program_paragraphs));
        dos_call(r);
    }
    uint16_t repeat = 0;
    char unit[2] = {' ', ' '};
    if (i + 1 < n && tail[i] == '*') {
        for (++i; i < n && tail[i] >= '0' && tail[i] <= '9'; ++i) repeat = uint16_t(repeat * 10 + (tail[i] - '0'));
        if (i + 3 <= n && tail[i] == ':') {
            unit[0] = tail[i + 1];
            unit[1] = tail[i + 2];
            i = uint8_t(i + 3);
        }
        if (i < n && tail[i] == ' ') ++i;
    }
    uint16_t len = 0;
    for (; i < n; ++i) line[1 + len++] = uint8_t(tail[i]);
    for (uint16_t k = 0; k < repeat && len + 2 <= 255; ++k) {
        line[1 + len++] = uint8_t(unit[0]);
        line[1 + len++] = uint8_t(unit[1]);
    }
    line[0] = uint8_t(len);
    line[1 + len] = '\r';

    Regs in, got;
    initregs(in);
    in.eax = 0x11112222;
    in.ebx = 0x33334444;
    in.ecx = 0x55556666;
    in.edx = 0x77778888;
    in.esi = offset_of(line);   // DS:SI: the counted line
    in.edi = 0x9999AAAA;
    in.ebp = 0x0000BBBB;
    in.eflags = 0;
    intcall(0x2e, &in, &got);
    bool same = got.eax == in.eax && got.ebx == in.ebx && got.ecx == in.ecx && got.edx == in.edx &&
                got.esi == in.esi && got.edi == in.edi && got.ebp == in.ebp && got.ds == in.ds &&
                got.es == in.es;
    out(same ? "back, registers kept\r\n" : "back, registers changed\r\n");
    dos_exit(7);
}
