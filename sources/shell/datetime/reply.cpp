// What DATE and TIME share: the current value shown, the DOS clock set,
// and the prompt asked again until a value is set or the reply is empty.
#include "datetime.h"
#include "batch/batch.h"
#include "core/text.h"
#include "dos.h"
#include "output/output.h"

namespace {

// The reply to the prompt, NUL-terminated in buffer; null for an empty line.
const char* read_reply(uint8_t* buffer) {
    buffer[0] = 128;
    read_console_line(buffer);
    uint8_t n = buffer[1];
    if (n == 0) return nullptr;
    char* text = reinterpret_cast<char*>(buffer + 2);
    text[n] = 0;
    return text;
}

}  // namespace

void show_current(const char* label, char* (*format)(char*)) {
    char shown[32];
    format(copy_text(shown, label));
    print_text(shown);
}

bool set_clock(uint8_t service, uint16_t cx, uint16_t dx) {
    Regs r;
    initregs(r);
    r.ah = service;
    r.cx = cx;
    r.dx = dx;
    dos_call(r);
    return r.al == 0;
}

void set_or_ask(const char* text, bool failed, bool (*set)(const char*), void (*prompt)(), const char* invalid) {
    uint8_t buffer[132];
    for (;;) {
        if (text) {
            if (set(text)) return;
            failed = true;
        }
        if (failed) print_text(invalid);
        prompt();
        text = read_reply(buffer);
        if (!text) return;
    }
}
