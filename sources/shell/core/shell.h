// Shell-wide state set up at start-up, and the line executor.
#pragma once
#include <stdint.h>

extern uint16_t psp_segment;
extern uint16_t env_segment;
extern uint16_t env_size;
extern uint32_t saved_ctrl_c_vector;
extern uint32_t saved_backdoor_vector;   // INT 2Eh as start-up found it
extern uint32_t saved_critical_vector;   // INT 24h
extern uint8_t* line_buffer;    // 132 bytes on the main stack: max, count, text, CR

void set_shell_dta();   // the disk transfer area is the shell's own

// Runs a counted line: a length byte (0 to 255), then the characters.
void execute_line(const uint8_t* counted);
void exit_command(struct token_entry* args, int16_t count, char* first);
