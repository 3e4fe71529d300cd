// Reading kld_boot's command tail: spaces are skipped, "-" or "/" takes the
// next character as a switch, and the first other character is the drive.
#include "command_line.h"
#include "farmem.h"
#include "psp.h"

namespace {
// The tail ends at its CR, or at the prefix's end.
constexpr uint16_t TAIL = offsetof(ProgramPrefix, tail), TAIL_END = sizeof(ProgramPrefix);
}

CommandLine read_command_line() {
    CommandLine cl = {0, true, false, false};
    uint16_t seg = own_segment();
    uint16_t at = TAIL;
    auto next = [&]() -> uint8_t { return at < TAIL_END ? peek8(seg, at) : uint8_t('\r'); };
    for (;;) {
        uint8_t ch = next();
        if (ch == '\r') break;
        ++at;
        if (ch == ' ') continue;   // the only blank: a tab is a character like any other
        if (ch == '-' || ch == '/') {
            uint8_t sw = next();
            if (sw == '\r') break;
            ++at;
            if (sw == '1') cl.one_shot = true;
            else if (sw == 's' || sw == 'S') cl.one_shot = cl.silent = true;
            continue;
        }
        // The drive: its first character only, and nothing after it counts.
        if (ch >= 'a' && ch <= 'z') cl.drive = uint8_t(ch - 'a');
        else if (ch >= 'A' && ch <= 'Z') cl.drive = uint8_t(ch - 'A');
        else if (ch >= '0' && ch <= '9') cl.drive = uint8_t(ch - '0');
        else if (ch > 'z') cl.valid = false;
        break;
    }
    return cl;
}
