// The entries written in assembly: the main loop's top, the interrupt
// entries and the stack switches.
#pragma once
#include <stdint.h>

extern "C" {
// Far entries, reached from the resident part.
void main_loop_top();    // every pass of the main loop, and after INT 22h
void ctrl_c_restart();   // INT 23h in the shell's own process
void backdoor_entry();   // INT 2Eh, once the transient part is known whole

// EXEC through the resident part: carry << 16 | AX.
uint32_t shell_exec(const char* path, void* block);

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
