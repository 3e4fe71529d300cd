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

// Offsets the assembly entries use (checked against the layouts below).
#define HEADER_START 26
#define HEADER_MAIN_LOOP 28
#define HEADER_CTRL_C 30
#define HEADER_BACKDOOR 32
#define RESIDENT_TRANSIENT 40
#define RESIDENT_EXEC_STACK 42
#define RESIDENT_EXEC_DEPTH 44
#define RESIDENT_WORKING 45
#define RESIDENT_BACKDOOR_BUSY 47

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
static_assert(offsetof(transient_header, signature) == 4 && offsetof(transient_header, checked_end) == 8 &&
              offsetof(transient_header, state_start) == 12 && offsetof(transient_header, memory_end) == 16 &&
              offsetof(transient_header, start) == HEADER_START &&
              offsetof(transient_header, main_loop) == HEADER_MAIN_LOOP &&
              offsetof(transient_header, ctrl_c) == HEADER_CTRL_C &&
              offsetof(transient_header, backdoor) == HEADER_BACKDOOR && offsetof(transient_header, abort_flag) == 34,
              "transient header layout");
static_assert(sizeof(transient_header) == 36, "transient header size");

// One EXEC level's copy of the transient part's changing state: the data,
// and the live part of each stack that a program could overwrite.
struct saved_state {
    uint16_t main_from, main_to;       // the main stack's live part (from == to: none)
    uint16_t door_from, door_to;       // the back door's
    uint16_t paragraphs;               // the block's size
    uint16_t reserved[3];
};
static_assert(sizeof(saved_state) == 16, "saved state header");   // the copies follow it

constexpr uint8_t MAX_EXEC_LEVELS = 2;   // the main loop's, and one from the back door
constexpr uint16_t SHELL_PATH_SIZE = 128;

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
    char path[SHELL_PATH_SIZE];   // the shell's file ("" when it is not known)
};
static_assert(offsetof(resident_record, transient) == RESIDENT_TRANSIENT &&
              offsetof(resident_record, exec_stack) == RESIDENT_EXEC_STACK &&
              offsetof(resident_record, exec_depth) == RESIDENT_EXEC_DEPTH &&
              offsetof(resident_record, working) == RESIDENT_WORKING &&
              offsetof(resident_record, backdoor_busy) == RESIDENT_BACKDOOR_BUSY &&
              offsetof(resident_record, saves) == 50 && offsetof(resident_record, path) == 54,
              "resident record layout");
static_assert(sizeof(resident_record) == 54 + SHELL_PATH_SIZE, "resident record size");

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
