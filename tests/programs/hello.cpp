// Proves the DOS tool chain: prints a greeting and its command tail, then
// exits with the number the tail starts with (0 when it has none).
#include "dos.h"
#include "farmem.h"

static void print(const char* s) {
    uint16_t n = 0;
    while (s[n]) ++n;
    dos_write(1, s, n);
}

extern "C" void dos_main() {
    print("hello from keldo\r\n");
    uint16_t psp = dos_current_psp();
    uint8_t len = peek8(psp, 0x80);
    char tail[128];
    far_read(tail, psp, 0x81, len);
    tail[len] = 0;
    print("tail=[");
    print(tail);
    print("]\r\n");
    uint8_t code = 0;
    const char* p = tail;
    while (*p == ' ') ++p;
    while (*p >= '0' && *p <= '9') code = uint8_t(code * 10 + (*p++ - '0'));
    dos_exit(code);
}
