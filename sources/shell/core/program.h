// External programs: the search along PATH and the launch.
#pragma once
#include <stdint.h>
#include "tokens.h"

extern uint16_t errorlevel;   // the low byte of the last program's return code

// File types of a found program.
constexpr uint16_t TYPE_BATCH = 0, TYPE_EXE = 1, TYPE_COM = 2, TYPE_OTHER = 0xFFFF;

struct program_search {
    bool ok;
    uint16_t type;
};
// path_buffer holds PATH_BUFFER_SIZE (1024) bytes; on success the path found.
program_search find_program(const char* word, uint16_t length, char* path_buffer);
// Finds the command's word and runs it when it is a program and programs are
// allowed; a batch file is only found. Reports what cannot be run.
program_search search_and_run(token_list command, char* path_buffer, bool programs_allowed);
void run_program(const char* path, token_list command);
void blank_fcb(uint8_t* fcb);
void report_bad_command(token_list command);

// A command word that is no internal command: a program or batch file.
void run_external(token_list command);
