// The shell's two stacks: a fill pattern that shows how deep each went, and
// a guard word at the bottom of each that tells when one overflowed.
#pragma once
#include <stdint.h>
#include "transient.h"

constexpr uint16_t STACK_FILL = 0xA5A5;    // every unused word of a stack
constexpr uint16_t STACK_GUARD = STACK_GUARD_WORD;   // the lowest word of each stack

// At start-up, on the main stack: fills both stacks (the main one up to a
// little below the caller's frame) and sets their guard words.
void arm_stacks();
// At the top of every main-loop pass: an overflow of either stack since the
// last pass is reported, and the loop starts afresh as after a Ctrl-C.
void check_stacks();
// After a back-door line: an overflow of its stack is reported at once; the
// main loop starts afresh at its next pass.
void check_backdoor_stack();
// The bytes between the stack pointer and the guard word of its stack.
uint16_t stack_room();
