// The line a user types after DATE's or TIME's prompt.
#include "datetime.h"
#include "batch/batch.h"

const char* read_reply(uint8_t* buffer) {
    buffer[0] = 128;
    read_console_line(buffer);
    uint8_t n = buffer[1];
    if (n == 0) return nullptr;
    char* text = reinterpret_cast<char*>(buffer + 2);
    text[n] = 0;
    return text;
}
