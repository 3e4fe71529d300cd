// Command-line input: the prompt and a line from standard input.
#include "batch.h"
#include "core/dos_calls.h"
#include "core/redirect.h"
#include "environment/environment.h"
#include "output/output.h"

namespace {

constexpr uint8_t CONSOLE_ENTRY = 1;   // the system file entry of the console
// Device information bits (AX=4400h): a character device, the console's input.
constexpr uint16_t DEVICE = 0x80, CONSOLE_INPUT = 0x01;

// Standard input redirected from a file or pipe: one byte at a time, each
// echoed; a line feed is dropped, a carriage return ends the line. False
// when the input ended before any character.
bool read_redirected_line(uint8_t* buffer) {
    uint8_t max = buffer[0];
    uint8_t count = 0;
    char* text = reinterpret_cast<char*>(buffer + 2);
    while (count < max) {
        DosResult r = dos_read(0, text + count, 1);
        if (!r.ok || r.value == 0) {
            if (count == 0) return false;
            break;
        }
        char c = text[count];
        if (c == '\n') continue;
        dos_putc(c);
        if (c == '\r') break;
        ++count;
    }
    buffer[1] = count;
    return true;
}

// A Ctrl-C typed while batch lines run, whatever BREAK says: the input
// status call looks for it, and DOS then takes the Ctrl-C exit, which ends
// every batch level. Without it a loop of lines that make no console call
// (a label and a GOTO) could not be stopped. Every batch line pays for it,
// so it is the bare call, some ten instructions where the register block of
// intcall takes ten times that: 0Bh changes AL only, and the Ctrl-C exit
// does not come back here.
__attribute__((noinline)) void look_for_ctrl_c() {
    uint16_t ax = 0x0B00;
    asm volatile("int $0x21" : "+a"(ax) : : "cc", "memory");
}

}  // namespace

void read_console_line(uint8_t* buffer) {
    bool ok;
    uint16_t info = dos_device_info(0, ok);
    // Any input but the console's (a file, a pipe, or a device such as NUL
    // or AUX) is read byte by byte, so that its end brings the keyboard back.
    if (ok && (info & (DEVICE | CONSOLE_INPUT)) != (DEVICE | CONSOLE_INPUT)) {
        if (read_redirected_line(buffer)) return;
        put_back_std_entry(0, CONSOLE_ENTRY);   // at its end, back to the keyboard
    }
    // While the shell waits, programs resident in memory may have all of it.
    release_own_memory();
    dos_buffered_input(buffer);
}

__attribute__((noinline)) uint8_t next_line(uint8_t* buffer, uint16_t handle, uint16_t echo) {
    // Between lines no FOR loop is under way; one that a CALL suspended
    // goes on first, its level's next line after it.
    active_for = nullptr;
    for_suspended = false;
    if (live_frame.pending_fors) {
        resume_pending_fors();
        return 0;
    }
    if (handle != 0) {
        look_for_ctrl_c();
        if (read_batch_line(buffer, handle, echo) == batch_read::too_long) report_error(msg_line_too_long);
        return buffer[1];
    }
    show_prompt();
    read_console_line(buffer);
    return buffer[1];
}
