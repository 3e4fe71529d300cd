// GOTO, which finds a label by reading the batch file from its top, and SHIFT.
#include "batch.h"
#include "core/dos_calls.h"
#include "core/text.h"
#include "files/validate.h"

namespace {

// The label is a prefix of the text, letters compared in either case.
bool label_matches(const char* label, const char* text) {
    for (; *label; ++label, ++text)
        if (lower_char(*label) != lower_char(*text)) return false;
    return true;
}

}  // namespace

void goto_command(token_list args, int16_t, char*) {
    if (!validate_one_argument(args).ok) return;
    const char* label = token_text(args[0]);
    while (*label == ':') ++label;
    uint16_t handle = batch_handle;
    if (handle == 0) return;
    shell_process_current shell;
    dos_seek(handle, 0, 0);
    uint8_t buffer[2 + EXPANDED_LINE_LIMIT + 2];
    for (;;) {
        // At the end of the file the reader has ended the batch file.
        batch_read r = read_batch_line(buffer, handle, 0);
        if (r == batch_read::end_of_file) return;
        if (r == batch_read::too_long) continue;
        const char* text = reinterpret_cast<const char*>(buffer + 2);
        while (*text == ' ' || *text == ':') ++text;
        if (label_matches(label, text)) return;
    }
}

void shift_command(token_list, int16_t, char*) {
    if (param_count == 0) return;
    uint16_t* slots = live_frame.param_slots;
    for (int i = 0; i < 9; ++i) slots[i] = slots[i + 1];
    slots[9] = 0;
    // A token past %9 moves into %9.
    if (live_frame.more_count) {
        --live_frame.more_count;
        slots[9] = live_frame.more_next;
        live_frame.more_next = uint16_t(live_frame.more_next + text_length(reinterpret_cast<const char*>(uintptr_t(slots[9]))) + 1);
        return;
    }
    --param_count;
}
