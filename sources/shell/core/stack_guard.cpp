// Stack fill, guard words and the answer to an overflow.
#include "stack_guard.h"
#include "entries.h"
#include "output/output.h"
#include "regs.h"

extern "C" char __stack_bottom[];        // the main stack: from here to __stack_top
extern "C" char backdoor_stack_top[];    // the back door's: from backdoor_stack to here

namespace {

// Set by the back door when its guard was broken: the main loop then
// starts afresh even though the guard is whole again by its next pass.
bool overflow_reported = false;

uint16_t& guard(char* bottom) { return *reinterpret_cast<uint16_t*>(bottom); }

uint16_t stack_pointer() {
    uint16_t sp;
    asm volatile("movw %%sp, %0" : "=rm"(sp));
    return sp;
}

// rep stosl, so that nothing is pushed below the caller while it runs.
void fill(uint16_t from, uint16_t to) {
    uint32_t di = from, cx = uint16_t(to - from) / 4u;
    asm volatile("rep stosl" : "+D"(di), "+c"(cx) : "a"(uint32_t(STACK_FILL) << 16 | STACK_FILL) : "memory");
}

}  // namespace

void arm_stacks() {
    fill(offset_of(backdoor_stack), offset_of(backdoor_stack_top));
    // Room for this function's own frame and the calls it returns through.
    fill(offset_of(__stack_bottom), uint16_t((stack_pointer() - 32) & ~3u));
    guard(backdoor_stack) = STACK_GUARD;
    guard(__stack_bottom) = STACK_GUARD;
}

void check_stacks() {
    bool broken = guard(__stack_bottom) != STACK_GUARD || guard(backdoor_stack) != STACK_GUARD;
    if (!broken && !overflow_reported) return;
    if (broken) report_error(msg_stack_overflow);
    overflow_reported = false;
    guard(backdoor_stack) = STACK_GUARD;
    guard(__stack_bottom) = STACK_GUARD;
    ctrl_c_cleanup();
}

void check_backdoor_stack() {
    if (guard(backdoor_stack) == STACK_GUARD) return;
    report_error(msg_stack_overflow);
    guard(backdoor_stack) = STACK_GUARD;
    overflow_reported = true;
}

uint16_t stack_room() {
    uint16_t sp = stack_pointer();
    char* bottom = sp >= offset_of(__stack_bottom) ? __stack_bottom : backdoor_stack;
    return uint16_t(sp - offset_of(bottom) - 2);
}
