// A filter: standard input to standard output, letters in upper case.
#include "dos.h"

extern "C" void dos_main() {
    static char buf[256];
    for (;;) {
        DosResult r = dos_read(0, buf, sizeof buf);
        if (!r.ok || r.value == 0) break;
        for (uint16_t i = 0; i < r.value; ++i)
            if (buf[i] >= 'a' && buf[i] <= 'z') buf[i] = char(buf[i] - 32);
        dos_write(1, buf, r.value);
    }
    dos_exit(0);
}
