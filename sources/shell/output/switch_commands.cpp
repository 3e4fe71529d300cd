// BREAK and VERIFY: show or set the DOS Ctrl-Break and write-verify switches.
#include "output.h"
#include "dos.h"
#include "../core/dispatch.h"
#include "../files/validate.h"

namespace {

const char* const break_messages[2] = {"Break is OFF\r\n", "Break is ON\r\n"};
const char* const verify_messages[2] = {"Verify is OFF\r\n", "Verify is ON\r\n"};

uint8_t get_break() {
    Regs r;
    initregs(r);
    r.ax = 0x3300;
    dos_call(r);
    return r.dl;
}

void set_break(uint8_t on) {
    Regs r;
    initregs(r);
    r.ax = 0x3301;
    r.dl = on;
    dos_call(r);
}

uint8_t get_verify() {
    Regs r;
    initregs(r);
    r.ah = 0x54;
    dos_call(r);
    return r.al;
}

void set_verify(uint8_t on) {
    Regs r;
    initregs(r);
    r.ah = 0x2E;
    r.al = on;
    dos_call(r);
}

// The shared steps. The keyword must be the whole argument: the argument
// check joins words, so BREAK ON OFF arrives as the one argument "ON OFF",
// and that must not read as ON.
void switch_command(token_list args, uint8_t (*get)(), void (*set)(uint8_t),
                    const char* const messages[2]) {
    validation v = validate_optional_argument(args);
    if (!v.ok) return;
    if (v.count == 0) {
        print_text(messages[get() ? 1 : 0]);
        return;
    }
    const char* word = token_text(args[0]);
    keyword_match k = match_keyword(word, args[0].length, on_off_keywords);
    if (!k.found || k.after != word + args[0].length) {
        report_error(msg_specify_on_off);
        return;
    }
    set(uint8_t(k.value));
}

}  // namespace

void break_command(token_list args, int16_t count, char* first) {
    switch_command(args, get_break, set_break, break_messages);
}

void verify_command(token_list args, int16_t count, char* first) {
    switch_command(args, get_verify, set_verify, verify_messages);
}
