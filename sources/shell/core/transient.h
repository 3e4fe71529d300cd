// What the shell's two parts know of each other: the header at the start of
// the transient part (the commands, their data and stacks) and the record
// the resident part keeps across every program run.
//
// The shell's file holds the resident part from offset 100h of the prefix's
// segment, then the transient part from offset 100h of a segment of its own.
// At start-up the resident part puts the transient part at the top of
// conventional memory, which it does not own: a program may take it. After
// every program, and before every line of the back door, the resident part
// checks the transient part's code and read-only data against the checksum
// below and reads them again from the shell's file when they changed.
#pragma once

// Offsets the resident part's assembly uses (checked against the layouts below).
#define H_CHECKSUM 0
#define H_CHECKED_END 8
#define H_STATE_START 12
#define H_STATE_END 14
#define H_MEMORY_END 16
#define H_MAIN_BOTTOM 18
#define H_MAIN_TOP 20
#define H_DOOR_BOTTOM 22
#define H_DOOR_TOP 24
#define H_START 26
#define H_MAIN_LOOP 28
#define H_CTRL_C 30
#define H_BACKDOOR 32
#define H_ABORT_FLAG 34
#define R_FILE_OFFSET 36
#define R_TRANSIENT 40
#define R_EXEC_STACK 42
#define R_EXEC_DEPTH 44
#define R_WORKING 45
#define R_WHOLE 46
#define R_BACKDOOR_BUSY 47
#define R_BACKDOOR_DEPTH 48
#define R_ABORT_REQUESTED 49
#define R_SAVES 50
#define R_HELD 54
#define R_PATH 56
#define RESIDENT_RECORD_SIZE 184
#define S_MAIN_FROM 0
#define S_MAIN_TO 2
#define S_DOOR_FROM 4
#define S_DOOR_TO 6
#define S_DATA 16
#define MAX_EXEC_LEVELS 2
#define SHELL_PATH_SIZE 128
#define STACK_GUARD_WORD 0x5AFE   // the lowest word of each of the transient part's stacks

#ifndef __ASSEMBLER__
#include <stddef.h>
#include <stdint.h>

constexpr uint16_t TRANSIENT_ORIGIN = 0x100;   // the header's offset in the transient segment

struct __attribute__((packed)) transient_header {
    uint32_t checksum;          // of the bytes from `signature` to `checked_end`, as the build made it
    char signature[4];          // "KLDT"
    uint16_t checked_end;       // code and read-only data end here (a multiple of 4)
    uint16_t image_end;         // the initialised data too: the file holds up to here
    uint16_t state_start;       // the data a command changes: from here...
    uint16_t state_end;         // ...to here (multiples of 4)
    uint16_t memory_end;        // with the stacks: where the part ends (a multiple of 16)
    uint16_t main_stack_bottom, main_stack_top;
    uint16_t backdoor_stack_bottom, backdoor_stack_top;
    uint16_t start;             // entries: start-up,
    uint16_t main_loop;         // the top of the main loop,
    uint16_t ctrl_c;            // the Ctrl-C restart of the shell's own process,
    uint16_t backdoor;          // the back door (entered as an interrupt)
    uint16_t abort_flag;        // the byte an Abort of a critical error sets
};
static_assert(offsetof(transient_header, checksum) == H_CHECKSUM && offsetof(transient_header, signature) == 4 &&
              offsetof(transient_header, checked_end) == H_CHECKED_END &&
              offsetof(transient_header, state_start) == H_STATE_START &&
              offsetof(transient_header, state_end) == H_STATE_END &&
              offsetof(transient_header, memory_end) == H_MEMORY_END &&
              offsetof(transient_header, main_stack_bottom) == H_MAIN_BOTTOM &&
              offsetof(transient_header, main_stack_top) == H_MAIN_TOP &&
              offsetof(transient_header, backdoor_stack_bottom) == H_DOOR_BOTTOM &&
              offsetof(transient_header, backdoor_stack_top) == H_DOOR_TOP &&
              offsetof(transient_header, start) == H_START && offsetof(transient_header, main_loop) == H_MAIN_LOOP &&
              offsetof(transient_header, ctrl_c) == H_CTRL_C && offsetof(transient_header, backdoor) == H_BACKDOOR &&
              offsetof(transient_header, abort_flag) == H_ABORT_FLAG,
              "transient header layout");
static_assert(sizeof(transient_header) == 36, "transient header size");

// One EXEC level's copy of the transient part's changing state: the data,
// and the live part of each stack that a program could overwrite.
struct saved_state {
    uint16_t main_from, main_to;       // the main stack's live part (from == to: none)
    uint16_t door_from, door_to;       // the back door's
    uint16_t reserved[4];
};
static_assert(offsetof(saved_state, main_from) == S_MAIN_FROM && offsetof(saved_state, main_to) == S_MAIN_TO &&
              offsetof(saved_state, door_from) == S_DOOR_FROM && offsetof(saved_state, door_to) == S_DOOR_TO,
              "saved state layout");
static_assert(sizeof(saved_state) == S_DATA, "saved state header");   // the copies follow it

// MAX_EXEC_LEVELS: the main loop's EXEC, and one from a line of the back door.

// What the resident part keeps.
struct __attribute__((packed)) resident_record {
    transient_header header;    // the transient part's, as the shell's file holds it
    uint32_t file_offset;       // of the transient part in the shell's file
    uint16_t transient;         // its segment (the header lies at offset 100h)
    uint16_t exec_stack;        // where the next EXEC level's resident frame begins
    uint8_t exec_depth;         // EXEC calls under way: 0 while the shell is the current process
    uint8_t working;            // 1 while the resident part checks, moves or reloads the transient part
    uint8_t whole;              // 1: the transient part lies in the shell's own block
    uint8_t backdoor_busy;      // a back-door line is being run
    uint8_t backdoor_depth;     // exec_depth when that line began
    uint8_t abort_requested;    // a critical error of the resident part's own call was answered Abort
    uint16_t saves[MAX_EXEC_LEVELS];   // the saved_state block of each EXEC level
    // The transient part's memory, when the shell holds it as a block: while
    // the shell itself runs, so that no allocation (its own or a resident
    // program's) splits it; never while a program runs or the shell waits
    // at its prompt.
    uint16_t held;
    char path[SHELL_PATH_SIZE];   // the shell's file ("" when it is not known)
};
static_assert(offsetof(resident_record, file_offset) == R_FILE_OFFSET &&
              offsetof(resident_record, transient) == R_TRANSIENT &&
              offsetof(resident_record, exec_stack) == R_EXEC_STACK &&
              offsetof(resident_record, exec_depth) == R_EXEC_DEPTH &&
              offsetof(resident_record, working) == R_WORKING && offsetof(resident_record, whole) == R_WHOLE &&
              offsetof(resident_record, backdoor_busy) == R_BACKDOOR_BUSY &&
              offsetof(resident_record, backdoor_depth) == R_BACKDOOR_DEPTH &&
              offsetof(resident_record, abort_requested) == R_ABORT_REQUESTED &&
              offsetof(resident_record, saves) == R_SAVES && offsetof(resident_record, held) == R_HELD &&
              offsetof(resident_record, path) == R_PATH,
              "resident record layout");
static_assert(sizeof(resident_record) == RESIDENT_RECORD_SIZE, "resident record size");

// The resident part's entries and record, at offsets of the prefix's
// segment (the transient part learns them when it is linked).
extern "C" {
extern resident_record resident;
void resident_exec();        // far: EXEC (DS:DX path, ES:BX block), CF and AX as DOS answers
void resident_ctrl_c();      // INT 23h
void resident_critical();    // INT 24h
void resident_backdoor();    // INT 2Eh
void resident_terminate();   // INT 22h
}
#endif
