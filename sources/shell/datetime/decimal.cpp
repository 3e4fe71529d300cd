// The decimal reader of DATE, TIME and IF ERRORLEVEL.
#include "datetime.h"

decimal parse_decimal(const char* text) {
    uint32_t value = 0;
    uint8_t c;
    while ((c = uint8_t(*text++)) >= '0' && c <= '9') {
        value = value * 10 + (c - '0');
        if (value > 0xFFFF) value = 0xFFFF;
    }
    return {uint16_t(value), c <= 0x20, text};
}
