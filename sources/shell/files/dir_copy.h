// DIR and COPY.
#pragma once
#include <stdint.h>
#include "../core/tokens.h"

void dir_command(token_list args, int16_t count, char* first);
void copy_command(token_list args, int16_t count, char* first);
// After a Ctrl-C in the shell: the files and the memory of an abandoned COPY go back.
void abandon_copy();
