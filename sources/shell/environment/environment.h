// The environment block, SET, PATH and PROMPT, and the prompt.
#pragma once
#include <stdint.h>
#include "../core/tokens.h"

struct env_lookup {
    bool found;
    uint16_t position;      // the entry's start, or the end mark when not found
    uint16_t name_length;   // NAME= with its "="
};
env_lookup find_env_var(const char* name);
uint16_t delete_env_entry(uint16_t position);   // gives the end mark's new position
struct env_append {
    bool ok;
    uint16_t position;      // the position of the appended text's NUL
};
env_append append_env_text(uint16_t text_segment, const char* text, uint16_t position);
bool report_env_full(bool ok);

extern char prompt_text[134];
void show_prompt();

void set_command(token_list args, int16_t count, char* first);
void path_command(token_list args, int16_t count, char* first);
void prompt_command(token_list args, int16_t count, char* first);
