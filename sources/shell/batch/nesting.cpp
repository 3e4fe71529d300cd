// The stack room a nested command line needs: FOR and IF run their command
// below their own frame, on the main stack or on the back door's.
#include "batch.h"
#include "regs.h"

extern "C" char __bss_end[];        // the main stack lies above the data
extern "C" char backdoor_stack[];   // the back door's own stack, inside the data

namespace {

// One more line executor and dispatcher, and the deepest command below
// them (a program's start: the search's path buffer and find record, the
// command tail and control blocks, the DOS call), with a margin for the
// interrupts that may come meanwhile.
constexpr uint16_t NESTED_COMMAND_STACK = 4096;

}  // namespace

bool room_for_nested_command() {
    uint16_t sp;
    asm volatile("movw %%sp, %0" : "=rm"(sp));
    uint16_t floor = sp >= offset_of(__bss_end) ? offset_of(__bss_end) : offset_of(backdoor_stack);
    return uint16_t(sp - floor) >= NESTED_COMMAND_STACK;
}
