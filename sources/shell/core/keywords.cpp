// Keyword matching: a whole word against a table of lower-case names.
#include "dispatch.h"

namespace {

// Characters that end a word before its length is used up.
bool ends_word(uint8_t c) {
    return c < 0x21 || c == '\\' || c == '.' || c == '"' || c == '\'' || is_separator(char(c));
}

uint8_t lowered(uint8_t c) { return c >= 'A' && c <= 'Z' ? uint8_t(c + 32) : c; }

}  // namespace

keyword_match match_keyword(const char* word, uint16_t length, keyword_table table) {
    const uint8_t* w = reinterpret_cast<const uint8_t*>(word);
    // A word that starts with a blank, a control character or a character
    // from 80h up matches no entry.
    if (length == 0 || w[0] < 0x21 || w[0] >= 0x80) return {false, 0, word};
    // A character equal to the name's is a letter, which never ends the
    // word; only where the name has ended does the word's character need
    // the test. The tables are word-aligned: entries have even lengths.
    uint8_t first = lowered(w[0]);
    for (const uint16_t* entry = reinterpret_cast<const uint16_t*>(table); entry[0] != 0xFFFF;
         entry += entry[1] / 2) {
        const uint8_t* name = reinterpret_cast<const uint8_t*>(entry + 2);
        if (name[0] != first) continue;
        uint16_t i = 1;
        while (i < length && name[i] && name[i] == lowered(w[i])) ++i;
        if (name[i] == 0 && (i == length || ends_word(w[i]))) return {true, entry[0], word + i};
    }
    return {false, 0, word};
}
