// The command-line tokenizer and the operations on a line's token list.
#include "tokens.h"
#include "regs.h"

// The switch character (refreshed from DOS before every line), the twelve
// token separators, then the punctuation ECHO accepts glued to its name.
char separator_chars[] = "/ <>|[],+=()%:.\\[];,+=";

namespace {

constexpr token_entry EMPTY_ENTRY = {0, 0};

inline bool is_area_end(const token_entry& t) { return t.text == TOKEN_AREA_END && t.length == TOKEN_AREA_END; }

// The first entry of the closing pair at or after the position.
token_entry* closing_pair(token_entry* p) {
    while (!(token_empty(p[0]) && token_empty(p[1])) && !is_area_end(p[1])) ++p;
    return p;
}

// Where the text of the whole line ends: the NUL after its last token,
// whichever command of a pipeline that token belongs to. from is not empty.
char* line_text_end(token_entry* from) {
    token_entry* last = from;
    for (token_entry* p = from; !(token_empty(p[0]) && token_empty(p[1])); ++p)
        if (!token_empty(*p)) last = p;
    char* e = token_text(*last) + last->length;
    while (*e) ++e;
    return e;
}

}  // namespace

void prepare_token_area(token_list area) {
    __builtin_memset(area, 0, (TOKEN_LIST_ENTRIES - 1) * sizeof(token_entry));
    area[TOKEN_LIST_ENTRIES - 1] = {TOKEN_AREA_END, TOKEN_AREA_END};
}

// The twelve separators of separator_chars[1..12]: the blank, % ( ) + , <
// = > from 20h to 3Fh as bits of a mask, and [ ] |.
bool is_separator(char c) {
    constexpr uint32_t LOW_SEPARATORS = 1u << 0 | 1u << 5 | 1u << 8 | 1u << 9 | 1u << 11 | 1u << 12 |
                                        1u << 28 | 1u << 29 | 1u << 30;
    uint8_t u = uint8_t(c - 0x20);
    if (u < 32) return (LOW_SEPARATORS >> u) & 1;
    return c == '[' || c == ']' || c == '|';
}

tokenize_result tokenize_line(char* line, token_list area, int16_t capacity) {
    int16_t count = 0;
    bool quoted = false;
    char* p = line;
    for (;;) {
        while (*p == ' ') ++p;            // only the space is a blank
        if (*p == 0) break;
    begin_entry:
        token_entry& t = area[count++];
        t.text = offset_of(p);
        t.length = 0;
        if (--capacity == 0) break;        // the last entry stays unmeasured
        if (p[0] == '>' && p[1] == '>') {
            t.length = 2;
            p += 2;
            continue;
        }
        if (is_separator(*p)) {
            t.length = 1;
            ++p;
            continue;
        }
        char* e = p;
        for (;;) {
            if (*e == '"') quoted = !quoted;
            ++e;
            char c = *e;
            if (c == 0) break;
            if (quoted) continue;
            if (c == ' ' || c == switch_char || is_separator(c)) break;
        }
        t.length = uint16_t(e - p);
        p = e;
        if (*p == ' ') continue;
        if (*p == 0) break;
        goto begin_entry;                  // a separator or switch starts the next entry
    }
    area[count] = EMPTY_ENTRY;
    area[count + 1] = EMPTY_ENTRY;
    return {count, count == 0};
}

char* copy_token(char* dst, const token_entry& t) {
    __builtin_memcpy(dst, token_text(t), t.length);
    dst[t.length] = 0;
    return dst + t.length;
}

int16_t count_tokens(const token_entry* at) {
    int16_t n = 0;
    while (n < TOKEN_AREA_ENTRIES && !token_empty(at[n])) ++n;
    return n;
}

bool delete_token(token_list at) {
    if (token_empty(*at)) return true;
    token_entry* p = at;
    for (;;) {
        bool closing = token_empty(p[1]) && token_empty(p[2]);
        p[0] = p[1];
        if (closing) {
            p[1] = EMPTY_ENTRY;
            break;
        }
        ++p;
    }
    return token_empty(*at);
}

bool insert_token(token_list at, uint16_t text, uint16_t length) {
    token_entry* close = closing_pair(at);
    if (is_area_end(close[1]) || is_area_end(close[2])) return false;
    for (token_entry* q = close + 1; q >= at; --q) q[1] = q[0];
    *at = {text, length};
    return true;
}

int16_t remove_switch_tokens(token_list command) {
    token_entry* p = command;
    while (!token_empty(*p)) {
        if (token_text(*p)[0] == switch_char) delete_token(p);
        else ++p;
    }
    return count_tokens(command);
}

void strip_quotes(token_entry& t) {
    char* s = token_text(t);
    uint16_t len = t.length;
    for (uint16_t i = 0; i < len; ++i) {
        if (s[i] != '"') continue;
        for (uint16_t j = i; j + 1 < len; ++j) s[j] = s[j + 1];
        s[len - 1] = 0;
        --len;
        // The character moved onto the quote's place is not examined: a
        // doubled quote leaves one literal quote.
    }
    t.length = len;
}

void terminate_tokens(token_list at) {
    for (token_entry* t = at; !token_empty(*t); ++t) {
        strip_quotes(*t);
        char* after = token_text(*t) + t->length;
        char c = *after;
        if (c == 0) continue;
        if (c == ' ' || c == ',') {
            *after = 0;
            continue;
        }
        // Glued to the next token: the rest of the line, later commands of
        // a pipeline included, moves up one place to make room for a NUL.
        char* end = line_text_end(t);
        for (char* q = end; q >= after; --q) q[1] = q[0];
        *after = 0;
        for (token_entry* u = t + 1;; ++u) {
            if (token_empty(u[0]) && token_empty(u[1])) break;
            if (!token_empty(*u)) ++u->text;
        }
    }
}
