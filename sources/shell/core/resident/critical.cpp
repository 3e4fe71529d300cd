// The critical-error handler (INT 24h) of the shell and of every program it
// runs: what failed, where, and the question, answered from the keyboard.
#include "farmem.h"
#include "resident.h"

namespace {

constexpr uint8_t WRITING = 0x01, ALLOW_FAIL = 0x08, ALLOW_RETRY = 0x10, ALLOW_IGNORE = 0x20, NOT_DISK = 0x80;
constexpr uint8_t IGNORE = 0, RETRY = 1, ABORT = 2, FAIL = 3;
constexpr uint16_t CHARACTER_DEVICE = 0x8000;

// By the driver's error code.
const char* const error_texts[] = {
    "Write protect error", "Invalid unit", "Not ready", "Invalid device request", "Data error",
    "Invalid request structure", "Seek error", "Invalid media type", "Sector not found",
    "Printer out of paper error", "Write fault error", "Read fault error", "General failure",
    "Sharing violation", "Lock violation", "Invalid disk change", "FCB unavailable",
    "Sharing buffer overflow", "Code page mismatch", "Out of input", "Insufficient disk space",
};

char upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 32) : c; }

void where(uint8_t flags, uint8_t drive, uint16_t device_segment, uint16_t device) {
    bios_print(flags & WRITING ? " writing " : " reading ");
    if ((flags & NOT_DISK) && (peek16(device_segment, uint16_t(device + 4)) & CHARACTER_DEVICE)) {
        bios_print("device ");
        char name[9];
        far_read(name, device_segment, uint16_t(device + 10), 8);
        uint8_t n = 8;
        while (n && name[n - 1] == ' ') --n;
        name[n] = 0;
        bios_print(name);
    } else {
        bios_print("drive ");
        bios_putc(char('A' + drive));
    }
    bios_print("\r\n");
}

uint8_t ask(uint8_t flags) {
    for (;;) {
        bios_print("Abort");
        if (flags & ALLOW_RETRY) bios_print(", Retry");
        if (flags & ALLOW_IGNORE) bios_print(", Ignore");
        if (flags & ALLOW_FAIL) bios_print(", Fail");
        bios_print("?");
        char typed = char(bios_key());
        char c = upper(typed);
        uint8_t answer = c == 'A' ? ABORT
                         : c == 'R' && (flags & ALLOW_RETRY) ? RETRY
                         : c == 'I' && (flags & ALLOW_IGNORE) ? IGNORE
                         : c == 'F' && (flags & ALLOW_FAIL) ? FAIL
                                                            : 0xFF;
        if (answer != 0xFF) bios_putc(typed);
        bios_print("\r\n");
        if (answer != 0xFF) return answer;
    }
}

}  // namespace

// ax: AH the kind of error and the answers allowed, AL the drive; code: the
// driver's error code; device: the driver's header (segment << 16 | offset).
extern "C" uint8_t critical_answer(uint16_t ax, uint16_t code, uint32_t device) {
    uint8_t flags = uint8_t(ax >> 8);
    uint8_t n = uint8_t(code);
    bios_print("\r\n");
    bios_print(n < sizeof error_texts / sizeof error_texts[0] ? error_texts[n] : "Critical error");
    where(flags, uint8_t(ax), uint16_t(device >> 16), uint16_t(device));
    uint8_t answer = ask(flags);
    // An Abort never ends the shell: when the shell's own process made the
    // call, it fails, and the command ends as after a Ctrl-C (through the
    // resident part when the call was its own).
    if (answer == ABORT && dos_current_psp() == own_segment()) {
        if (resident.working) resident.abort_requested = 1;
        else poke8(resident.transient, resident.header.abort_flag, 1);
        answer = (flags & ALLOW_FAIL) ? FAIL : (flags & ALLOW_IGNORE) ? IGNORE : RETRY;
    }
    return answer;
}
