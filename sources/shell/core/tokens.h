// The command-line tokenizer: a line as (text, length) views into itself.
#pragma once
#include <stdint.h>

struct token_entry {
    uint16_t text;     // offset of the token's first character; 0: empty entry
    uint16_t length;
};
static_assert(sizeof(token_entry) == 4, "token entry layout");

// A position in a line's entries. An empty entry cuts a pipeline; two end the line.
using token_list = token_entry*;

constexpr int TOKEN_AREA_ENTRIES = 64;   // what one tokenized line can fill
constexpr int TOKEN_CAPACITY = 62;
// A line's list area: the 64 entries, room for the entries that splitting
// command words inserts later (at most one per command of the line), and a
// closing mark that tells insert_token where the area ends.
constexpr int TOKEN_SPARE_ENTRIES = 31;
constexpr int TOKEN_LIST_ENTRIES = TOKEN_AREA_ENTRIES + TOKEN_SPARE_ENTRIES + 1;
constexpr uint16_t TOKEN_AREA_END = 0xFFFF;   // text and length of the closing mark

// The DOS switch character, then the twelve token separators, then the
// punctuation that ECHO accepts glued to its name.
extern char separator_chars[];
inline char& switch_char = separator_chars[0];

inline char* token_text(const token_entry& t) { return reinterpret_cast<char*>(uintptr_t(t.text)); }
inline bool token_empty(const token_entry& t) { return t.text == 0 && t.length == 0; }

struct tokenize_result {
    int16_t count;
    bool first_empty;
};
// Empties every entry of a TOKEN_LIST_ENTRIES area and marks its end.
void prepare_token_area(token_list area);
tokenize_result tokenize_line(char* line, token_list area, int16_t capacity);
bool is_separator(char c);
int16_t count_tokens(const token_entry* at);
// Copies a token's text and a NUL to dst (which holds them); gives the NUL's place.
char* copy_token(char* dst, const token_entry& t);
bool delete_token(token_list at);   // true when the entry now at the position is empty
// False (and nothing changes) when the area has no free entry left.
bool insert_token(token_list at, uint16_t text, uint16_t length);
int16_t remove_switch_tokens(token_list command);
void strip_quotes(token_entry& t);
void terminate_tokens(token_list at);
