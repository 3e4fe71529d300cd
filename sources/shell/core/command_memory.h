// DOS memory that a command takes for its own length (TYPE's and COPY's
// transfer blocks), so that the shell need not keep such a buffer: one
// block at a time.
#pragma once
#include <stdint.h>

// The block's segment, or 0 when DOS has none or a block is held already.
uint16_t take_command_block(uint16_t paragraphs);
// At the command's end: the block take_command_block gave (0: none).
void give_back_command_block(uint16_t segment);
// At the top of every main-loop pass: a block still held belongs to a
// command that never ended. One a Ctrl-C abandoned is given back; one that
// a back-door call took went with the program that made the call.
void reclaim_command_block();
