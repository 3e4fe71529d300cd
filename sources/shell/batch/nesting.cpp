// The stack room that nested commands need: IF runs its command below its
// own frame and FOR a whole line, on the main stack or on the back door's.
#include "batch.h"
#include "regs.h"

extern "C" char __bss_end[];        // the main stack lies above the data
extern "C" char backdoor_stack[];   // the back door's own stack, inside the data

bool room_for_nested(uint16_t need) {
    uint16_t sp;
    asm volatile("movw %%sp, %0" : "=rm"(sp));
    uint16_t floor = sp >= offset_of(__bss_end) ? offset_of(__bss_end) : offset_of(backdoor_stack);
    return uint16_t(sp - floor) >= need;
}
