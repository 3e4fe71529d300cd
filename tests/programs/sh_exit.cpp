// Ends at once with the return code its command tail names (decimal).
#include "sh_util.h"

extern "C" void dos_main() {
    char tail[128];
    uint8_t n = command_tail(tail);
    uint16_t code = 0;
    for (uint8_t i = 0; i < n; ++i)
        if (tail[i] >= '0' && tail[i] <= '9') code = uint16_t(code * 10 + (tail[i] - '0'));
    dos_exit(uint8_t(code));
}
