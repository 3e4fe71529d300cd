// The resident part's routines: the console it speaks on, the DOS calls it
// makes, and the work on the transient part.
#pragma once
#include <stdint.h>
#include "core/transient.h"
#include "dos.h"

// The screen and the keyboard through the BIOS: what the resident part says
// reaches the user even when standard input and output are redirected.
void bios_print(const char* text);
void bios_print_far(uint16_t segment, uint16_t offset, uint16_t max);   // up to a NUL
void bios_putc(char c);
uint16_t bios_key();   // scan code << 8 | character

// Memory: a block by first fit (low) or last fit (at the top), whatever
// strategy a program left behind; the segment, or 0.
constexpr uint16_t FIRST_FIT = 0, LAST_FIT = 2;
uint16_t allocate(uint16_t strategy, uint16_t paragraphs);
void free_block(uint16_t segment);

// The shell's file: opened for reading, or 0xFFFF.
uint16_t open_shell_file();
bool read_shell_file(uint16_t handle, uint32_t position, uint16_t segment, uint16_t offset, uint16_t count);
void close_file(uint16_t handle);

// The transient part.
uint16_t transient_paragraphs();            // its memory, from offset 100h
bool transient_intact(uint16_t segment);    // its code and read-only data as the file holds them
bool overlaps_transient(uint16_t segment, uint16_t paragraphs);
void far_move(uint16_t to_segment, uint16_t to, uint16_t from_segment, uint16_t from, uint16_t bytes);
bool far_equal(uint16_t a_segment, uint16_t a, uint16_t b_segment, uint16_t b, uint16_t bytes);

extern "C" {
uint32_t run_exec(uint16_t segment, uint16_t path, uint16_t block);
uint32_t transient_checksum(uint16_t segment, uint16_t end);
extern uint16_t door_target[2];
extern char exec_stack_top[];
}
