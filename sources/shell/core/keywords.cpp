// Keyword matching: a whole word against a table of lower-case names.
#include "dispatch.h"

namespace {

// Characters that end a word before its length is used up.
bool ends_word(uint8_t c) {
    return c < 0x21 || c == '\\' || c == '.' || c == '"' || c == '\'' || is_separator(char(c));
}

}  // namespace

keyword_match match_keyword(const char* word, uint16_t length, keyword_table table) {
    const uint8_t* w = reinterpret_cast<const uint8_t*>(word);
    for (const uint8_t* entry = table;;) {
        uint16_t value = uint16_t(entry[0] | entry[1] << 8);
        if (value == 0xFFFF) return {false, 0, word};
        uint16_t entry_length = uint16_t(entry[2] | entry[3] << 8);
        const uint8_t* name = entry + 4;
        if (w[0] >= 0x21 && w[0] < 0x80) {
            uint16_t i = 0;
            bool differs = false;
            for (; i < length && !ends_word(w[i]); ++i) {
                uint8_t c = w[i] >= 'A' && w[i] <= 'Z' ? uint8_t(w[i] + 32) : w[i];
                if (name[i] != c) {
                    differs = true;
                    break;
                }
            }
            if (!differs && name[i] == 0) return {true, value, word + i};
        }
        entry += entry_length;
    }
}
