// Guest faults for keldo-pc to catch: the tail picks one.
//   opcode  an undefined instruction in a named function
//   empty   a far jump into empty memory
//   low     a far jump into the interrupt vector table
//   loop    a loop that never ends
//   halt    HLT with interrupts disabled
//   reboot  the BIOS bootstrap, INT 19h
//   rom     a write into the ROM area
//   ret32   a 32-bit return past the end of memory
//   far32   a read through a 32-bit address past the end of memory
#include "pc_util.h"

extern "C" __attribute__((noinline)) void undefined_instruction_here() {
    asm volatile("nop\n\t.byte 0x0f, 0xff");
}

static void jump_far(uint16_t seg, uint16_t off) {
    struct __attribute__((packed)) {
        uint16_t off, seg;
    } target = {off, seg};
    asm volatile("ljmpw *%0" : : "m"(target));
}

extern "C" void dos_main() {
    char tail[128];
    command_tail(tail);
    line("before the fault");
    if (same_text(tail, "opcode")) undefined_instruction_here();
    if (same_text(tail, "empty")) jump_far(0x9000, 0x0000);
    if (same_text(tail, "low")) jump_far(0x0000, 0x0100);
    if (same_text(tail, "loop"))
        for (;;) asm volatile("");
    if (same_text(tail, "halt")) asm volatile("cli\n\thlt");
    if (same_text(tail, "reboot")) asm volatile("int $0x19");
    if (same_text(tail, "rom")) poke8(0xF000, 0x0084, 0x90);   // INT 21h's stub
    if (same_text(tail, "ret32")) asm volatile("pushl $0x80000000\n\tretl");
    if (same_text(tail, "far32")) asm volatile("movl $0x80000000, %%ebx\n\tmovb (%%ebx), %%al" : : : "eax", "ebx");
    line("no fault");
    dos_exit(0);
}
