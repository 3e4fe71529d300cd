// The entries written in assembly: the main loop's top, the interrupt
// entries and the stack switches.
#pragma once
#include <stdint.h>

extern "C" {
// Far entries, reached through the interrupt vectors.
void main_loop_top();    // INT 22h and every pass of the main loop
void ctrl_c_entry();     // INT 23h
void backdoor_entry();   // INT 2Eh

// Continues on the main stack (below frame_save_pointer) with fn.
[[noreturn]] void run_on_main_stack(void (*fn)());
// Jumps to the top of the main loop.
[[noreturn]] void enter_main_loop();

// The C++ halves of the entries.
void main_loop_pass();
void ctrl_c_cleanup();
void backdoor_line(uint16_t segment, uint16_t offset);
extern uint8_t backdoor_busy;
extern char backdoor_stack[];   // the lowest byte of the back door's stack
}
