// Redirection of standard input and output, and pipes, around a command.
#pragma once
#include <stdint.h>
#include "tokens.h"

constexpr uint16_t NO_ENTRY = 0xFFFF;       // no job-file-table entry recorded
constexpr uint16_t PIPE_FOLLOWS = 0x8000;   // a "|" was met: another command follows
constexpr uint16_t READS_PIPE = 0x2000;     // the command reads a pipe's temporary file
constexpr uint16_t NAME_FIELD = 128;

// One per call of execute_tokens. A redirection moves the new file's
// job-file-table byte into handle 0 or 1 and keeps the byte it replaced
// here, so every system file keeps exactly the references its handles
// make; putting back closes the handle and writes the kept byte again.
struct redirect_record {
    uint16_t saved_stdin_entry;  // the line's standard input, or NO_ENTRY
    uint16_t saved_stdout_entry; // the line's standard output, or NO_ENTRY
    uint16_t redirect_flags;
    uint16_t closing_handle;     // a handle of the shell being closed, or NO_ENTRY
    char input_name[NAME_FIELD];
    char output_name[NAME_FIELD];      // for "|": the temporary file being written
    char pipe_file_name[NAME_FIELD];   // the temporary file the command reads
    redirect_record* outer;      // the record of the execute_tokens this one runs inside
};

// The job-file-table byte of a handle of the current process.
uint8_t get_std_entry(uint16_t handle);
// Makes the handle refer to a system file entry that no record holds (the
// console, when redirected input has ended).
void put_back_std_entry(uint16_t handle, uint8_t entry);

void begin_redirections(redirect_record& r);
// Takes the command's redirections and its "|" out of the list and sets up
// handles 0 and 1; false after a failure it has reported.
bool apply_redirections(token_list command, redirect_record& r);
// After a command: handles put back; the next command of a pipeline, or null
// when the line is done (the record is then closed).
token_list end_command(token_list command, redirect_record& r);

// The innermost record in use, for the EXEC call to put back afterwards.
redirect_record* active_redirections();
void set_active_redirections(redirect_record* r);
// After a Ctrl-C in the shell: every command's redirections are undone and
// its temporary files deleted.
void abandon_redirections();
// The records of a back-door call that ended with the program that made
// it: their temporary files are deleted. Their handles were the program's
// and went with it, so none is touched.
void forget_redirections(redirect_record* innermost);
