// Redirection of standard input and output, and pipes, around a command.
#pragma once
#include <stdint.h>
#include "tokens.h"

constexpr uint16_t NO_HANDLE = 0xFFFF;

struct redirect_record {
    uint16_t redirect_flags;
};

// The job-file-table byte of handle 0 or 1 of the current process.
uint8_t get_std_entry(uint16_t handle);
// Makes the handle refer to the system file entry again.
void put_back_std_entry(uint16_t handle, uint8_t entry);

void begin_redirections(redirect_record& r);
void apply_redirections(token_list command, redirect_record& r);
// After a command: handles put back; the next command of a pipeline, or null.
token_list end_command(token_list command, redirect_record& r);
// After a Ctrl-C in the shell: every command's redirections are undone and
// its temporary files deleted.
void abandon_redirections();
