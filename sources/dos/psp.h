// The program segment prefix: the 256 bytes DOS puts before a program.
#pragma once
#include <stddef.h>
#include <stdint.h>

struct __attribute__((packed)) ProgramPrefix {
    uint8_t int20[2];            // 00h: INT 20h
    uint16_t memory_end;         // 02h: the segment past the program's memory
    uint8_t reserved_04;
    uint8_t cpm_call[5];         // 05h: the CP/M-style entry
    uint32_t terminate_vector;   // 0Ah: INT 22h, 23h and 24h as they were
    uint32_t ctrl_c_vector;      // 0Eh
    uint32_t error_vector;       // 12h
    uint16_t parent;             // 16h: the parent's prefix segment
    uint8_t handles[20];         // 18h: the job file table DOS makes
    uint16_t environment;        // 2Ch: the environment block's segment
    uint32_t saved_stack;        // 2Eh
    uint16_t handle_count;       // 32h: the job file table's size
    uint32_t handle_table;       // 34h: and where it is (offset, then segment)
    uint32_t previous;           // 38h
    uint8_t reserved_3c[20];
    uint8_t dos_call[3];         // 50h: INT 21h, RETF
    uint8_t reserved_53[9];
    uint8_t fcb1[16];            // 5Ch
    uint8_t fcb2[20];            // 6Ch
    uint8_t tail_length;         // 80h: the command tail's count
    char tail[127];              // 81h: the tail, ended by CR
};
static_assert(offsetof(ProgramPrefix, parent) == 0x16, "prefix layout");
static_assert(offsetof(ProgramPrefix, environment) == 0x2C, "prefix layout");
static_assert(offsetof(ProgramPrefix, handle_count) == 0x32, "prefix layout");
static_assert(offsetof(ProgramPrefix, handle_table) == 0x34, "prefix layout");
static_assert(offsetof(ProgramPrefix, fcb1) == 0x5C && offsetof(ProgramPrefix, fcb2) == 0x6C, "prefix layout");
static_assert(offsetof(ProgramPrefix, tail_length) == 0x80 && offsetof(ProgramPrefix, tail) == 0x81,
              "prefix layout");
static_assert(sizeof(ProgramPrefix) == 0x100, "prefix layout");
