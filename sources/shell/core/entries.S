# The main loop's top and the interrupt entries: each sets up the segment
# registers and a stack, then calls its C++ half (regparm(3), calll).
        .code16gcc
        .section .text.entries,"ax",@progbits

# Every pass of the main loop starts here with a fresh stack; it is also the
# terminate address (INT 22h) and where the Ctrl-C restart lands.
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

# INT 23h. While a program started by the shell runs, return far with the
# carry flag set and the flags word left on the stack: DOS ends the program.
# In the shell itself: clean up on the interrupted stack (which lies below
# everything the cleanup reads), then restart the main loop.
        .globl  ctrl_c_entry
ctrl_c_entry:
        pushw   %ax
        pushw   %bx
        movb    $0x51, %ah
        int     $0x21
        cmpw    %cs:psp_segment, %bx
        popw    %bx
        popw    %ax
        je      1f
        stc
        lretw
1:      cli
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
        .globl  backdoor_busy
backdoor_busy:  .space 1
        .balign 4
caller_esp:     .space 4
caller_ss:      .space 2

        .section .stack.backdoor,"aw",@nobits
        .balign 16
        .globl  backdoor_stack, backdoor_stack_top
backdoor_stack: .space BACKDOOR_STACK_SIZE
backdoor_stack_top:

        .section .note.GNU-stack,"",@progbits
