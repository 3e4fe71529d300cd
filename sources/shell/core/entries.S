# The transient part's header and entries: the main loop's top and the
# entries the resident part leads to (its start-up is the programs' common
# one). Each sets up the segment registers and a stack, then calls its C++
# half (regparm(3), calll).
#include "transient.h"
        .code16gcc

# What the resident part reads of this part; the checksum is written in
# when the shell's file is made.
        .section .transient.header,"a",@progbits
        .long   0
        .ascii  "KLDT"
        .word   __checked_end, __image_end, __state_start, __state_end, __transient_end
        .word   __stack_bottom, __stack_top, backdoor_stack, backdoor_stack_top
        .word   _start, main_loop_top, ctrl_c_restart, backdoor_entry
        .word   critical_abort_pending

        .section .text.entries,"ax",@progbits

# Every pass of the main loop starts here with a fresh stack; the resident
# part's INT 22h and the Ctrl-C restart lead here too.
        .globl  main_loop_top, enter_main_loop
main_loop_top:
enter_main_loop:
        cli
        movw    %cs, %ax
        movw    %ax, %ds
        movw    %ax, %es
        movw    %ax, %ss
        movzwl  frame_save_pointer, %esp
        sti
        cld
        calll   main_loop_pass
        jmp     main_loop_top

# void run_on_main_stack(void (*fn)()): fn in eax; never returns.
        .globl  run_on_main_stack
run_on_main_stack:
        cli
        movzwl  frame_save_pointer, %esp
        sti
        calll   *%eax
1:      jmp     1b

# The Ctrl-C restart in the shell's own process (the resident part's INT 23h
# leads here), and the end of a command that a critical error's Abort ended
# (the interrupt stub leads here once the failed call has returned): clean
# up on the interrupted stack (which lies below everything the cleanup
# reads), then restart the main loop.
        .globl  ctrl_c_restart, critical_abort_restart
critical_abort_restart:
        movb    $0, %cs:critical_abort_pending
ctrl_c_restart:
        cli
        movw    %cs, %ax
        movw    %ax, %ds
        movw    %ax, %es
        movw    %ax, %ss
        movzwl  %sp, %esp
        andw    $0xfffc, %sp
        sti
        cld
        calll   ctrl_c_cleanup
        jmp     main_loop_top

# uint32_t shell_exec(const char* path, void* block): EXEC through the
# resident part; carry << 16 | AX. The resident part may have moved this
# part meanwhile: DS, ES and SS come back as its new segment.
        .globl  shell_exec
shell_exec:
        pushl   %ebp
        pushl   %ebx
        pushl   %esi
        pushl   %edi
        movw    %dx, %bx
        movw    %ax, %dx
        lcallw  *resident_exec_far
        jnc     1f
        cmpb    $0, critical_abort_pending      # loading the program met an Abort
        jne     critical_abort_restart
        stc
1:      sbbl    %ecx, %ecx
        andl    $0x10000, %ecx
        movzwl  %ax, %eax
        orl     %ecx, %eax
        popl    %edi
        popl    %esi
        popl    %ebx
        popl    %ebp
        retl

# INT 2Eh: runs the counted line at the caller's DS:SI on the back-door
# stack and returns with every register of the caller as it was. A call
# made while another one runs returns at once.
        .globl  backdoor_entry
backdoor_entry:
        pushal
        pushw   %ds
        pushw   %es
        pushw   %fs
        pushw   %gs
        cmpb    $0, %cs:backdoor_busy
        jne     9f
        movb    $1, %cs:backdoor_busy
        movw    %ss, %cs:caller_ss
        movl    %esp, %cs:caller_esp
        movw    %ds, %dx
        movw    %si, %cx
        cli
        movw    %cs, %ax
        movw    %ax, %ds
        movw    %ax, %es
        movw    %ax, %ss
        movl    $backdoor_stack_top, %esp
        sti
        cld
        movzwl  %dx, %eax
        movzwl  %cx, %edx
        calll   backdoor_line
        cli
        movw    caller_ss, %ss
        movl    caller_esp, %esp
        movb    $0, backdoor_busy
9:      popw    %gs
        popw    %fs
        popw    %es
        popw    %ds
        popal
        iretw

# In the data, away from the bottom of the back door's stack: the caller's
# stack must survive whatever an overflow of it reaches.
        .section .data.backdoor,"aw",@progbits
        .globl  backdoor_busy, critical_abort_pending, resident_exec_far
backdoor_busy:  .space 1
critical_abort_pending: .space 1
        .balign 2
resident_exec_far: .word resident_exec, 0      # the segment is the shell's prefix
        .balign 4
caller_esp:     .space 4
caller_ss:      .space 2

        .section .stack.backdoor,"aw",@nobits
        .balign 16
        .globl  backdoor_stack, backdoor_stack_top
backdoor_stack: .space BACKDOOR_STACK_SIZE
backdoor_stack_top:

        .section .note.GNU-stack,"",@progbits
