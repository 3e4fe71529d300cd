// Command dispatch: keyword tables, the command table and the handlers.
#pragma once
#include <stdint.h>
#include "tokens.h"

// A keyword table: entries of (value, entry length, lower-case name, NUL),
// back to back, ended by a value of FFFFh.
using keyword_table = const uint8_t*;

struct __attribute__((packed)) keyword_match {
    bool found;
    uint16_t value;
    const char* after;   // the word's position just after the matched keyword
};
keyword_match match_keyword(const char* word, uint16_t length, keyword_table table);

// Handler convention: argument list, argument count, first argument's text.
using command_handler = void (*)(token_list args, int16_t count, char* first);

void execute_tokens(token_list at);
void split_command_word(token_list command);
bool is_unix_mode();
void change_drive(token_list command);
void not_supported(token_list args, int16_t count, char* first);
void not_supported_yet(token_list args, int16_t count, char* first);

// The command tables, searched in this order (the aliases only in UNIX
// alias mode), and the keyword tables other commands use.
extern "C" const uint8_t command_table[];
extern "C" const uint8_t unix_alias_table[];
extern "C" const uint8_t on_off_keywords[];     // "on" = 1, "off" = 0
extern "C" const uint8_t if_keywords[];         // "errorlevel" = 2, "exist(s)" = 3, "not" = 1
extern "C" const uint8_t for_keywords[];        // "in" = 0, "do" = 1
