// The batch context and command-line input.
#pragma once
#include <stdint.h>
#include "../core/tokens.h"

struct batch_frame {
    uint16_t param_slots[10];
    int16_t param_count;
    uint16_t batch_handle;     // 0: no batch file, lines come from the console
    uint16_t call_position[2]; // low word, then high word
    uint16_t echo_flag;        // 1 on, 0 off
    char param_text[1024];
};
static_assert(sizeof(batch_frame) == 1054, "batch frame size");
static_assert(__builtin_offsetof(batch_frame, batch_handle) == 22 &&
              __builtin_offsetof(batch_frame, echo_flag) == 28 &&
              __builtin_offsetof(batch_frame, param_text) == 30, "batch frame layout");

extern batch_frame live_frame;
extern uint16_t frame_save_pointer;
extern int16_t call_depth;
inline uint16_t& echo_flag = live_frame.echo_flag;
inline uint16_t& batch_handle = live_frame.batch_handle;
inline int16_t& param_count = live_frame.param_count;

// Closes the active batch file; a caller saved by CALL comes back.
void end_batch();

// Command-line input.
uint8_t next_line(uint8_t* buffer, uint16_t handle, uint16_t echo);
void read_console_line(uint8_t* buffer);   // buffer[0] = maximum; count in buffer[1]

// ECHO, PAUSE and REM.
void echo_command(token_list args, int16_t count, char* first);
void pause_command(token_list args, int16_t count, char* first);
void rem_command(token_list args, int16_t count, char* first);
