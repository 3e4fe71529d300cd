// Reading batch lines: 128-byte reads cut at the carriage return, expanded
// and, with echo on, shown behind the prompt.
#include "batch.h"
#include "core/dos_calls.h"
#include "core/text.h"
#include "environment/environment.h"
#include "output/output.h"

namespace {

constexpr uint16_t READ_SIZE = 128;

}  // namespace

// The file is left at the start of the next line: one read of 128 bytes
// and a seek back over what follows the line, or, for a longer line,
// single bytes up to its carriage return. A line the file ends in without
// a carriage return is not given.
int16_t read_file_line(uint16_t handle, char* text) {
    text[0] = 0;
    DosResult r = dos_read(handle, text, READ_SIZE);
    if (!r.ok || r.value == 0) return -1;
    uint16_t n = r.value, length = find_char(text, n, '\r');
    if (length < n) {
        uint16_t next = uint16_t(length + 1);
        if (next < n && text[next] == '\n') ++next;
        if (next < n) dos_seek(handle, 1, -int32_t(n - next));
    } else {
        for (char c = 0; c != '\r';) {
            r = dos_read(handle, &c, 1);
            if (!r.ok || r.value == 0) return -1;
        }
    }
    text[length] = 0;
    // The line feed after a carriage return that ended the previous read.
    if (text[0] == '\n') {
        delete_chars(text, 1);
        --length;
    }
    return int16_t(length);
}

bool strip_at_sign(char* text) {
    if (text[0] != '@') return false;
    delete_chars(text, 1);
    return true;
}

batch_read read_batch_line(uint8_t* buffer, uint16_t handle, uint16_t echo) {
    char* text = reinterpret_cast<char*>(buffer + 2);
    buffer[1] = 0;
    if (read_file_line(handle, text) < 0) {
        end_batch();
        return batch_read::end_of_file;
    }
    uint16_t length = expand_line(text);
    if (length == TOO_LONG) return batch_read::too_long;
    buffer[1] = uint8_t(length);
    if (echo && !strip_at_sign(text)) {
        while (*text == ' ') ++text;
        show_prompt();
        print_text(text);
        print_newline();
    }
    return batch_read::line;
}
