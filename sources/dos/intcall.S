# The one stub through which all interrupt calls go.
# void intcall(uint8_t int_no /*eax*/, const Regs* in /*edx*/, Regs* out /*ecx*/)
        .code16gcc
        .section .text.intcall,"ax",@progbits
        .globl  intcall
        .type   intcall, @function
intcall:
        pushfl
        pushw   %fs
        pushw   %gs
        pushal

        # The INT instruction to run: one of its own for DOS, else the one
        # the number is patched into. Code that changes itself costs a CPU
        # its prefetched code and an emulator its translated code, at every
        # change of number: a program that calls DOS and one other
        # interrupt changes it once. The patched one lies in the data, so
        # that the code stays as the program's file holds it.
        movw    $4f, %bx
        cmpb    $0x21, %al
        je      1f
        movw    $3f, %bx
        cmpb    %al, 3f+1
        je      1f
        movb    %al, 3f+1
        jmp     1f                      # flush the prefetch queue
1:
        pushw   $0                      # its address, as a 32-bit return address so
        pushw   %bx                     # that the block below stays aligned to 4

        # Copy the input block onto the stack and load it from there.
        subw    $44, %sp
        movzwl  %sp, %edi
        movzwl  %dx, %esi
        movl    $11, %ecx
        cld
        rep movsl
        popal
        popw    %gs
        popw    %fs
        popw    %es
        popw    %ds
        popfl
        retl                            # to the INT instruction chosen: no register or flag changes

4:      int     $0x21
#ifdef CRITICAL_ABORT_CHECK
        # A failed call may be one whose critical error was answered Abort
        # while the shell itself ran: the command ends here.
        jc      6f
#endif

        # Save the result block, then restore what the compiler assumes.
5:      pushfl
        pushw   %ds
        pushw   %es
        pushw   %fs
        pushw   %gs
        pushal
        movw    %ss, %ax
        movw    %ax, %ds
        movw    %ax, %es
        cld
        movzwl  %sp, %esi
        movzwl  44+24(%esi), %edi       # caller's ecx (out) from the saved pushal
        testw   %di, %di
        jz      2f
        movl    $11, %ecx
        rep movsl
2:
        addw    $44, %sp
        popal
        popw    %gs
        popw    %fs
        popfl
        retl
#ifdef CRITICAL_ABORT_CHECK
6:      pushfw                          # the call's flags, as it returned them
        cmpb    $0, %cs:critical_abort_pending
        jne     7f
        popfw
        jmp     5b
7:      popfw
        jmp     critical_abort_restart
#endif
        .size   intcall, .-intcall

        .section .data.intcall,"aw",@progbits
3:      .byte   0xcd, 0                 # INT imm8, patched
        jmp     5b
        .section .note.GNU-stack,"",@progbits
