# The one stub through which all interrupt calls go.
# void intcall(uint8_t int_no /*eax*/, const Regs* in /*edx*/, Regs* out /*ecx*/)
        .code16gcc
        .section .text.intcall,"ax",@progbits
        .globl  intcall
        .type   intcall, @function
intcall:
        # Patch the interrupt number into the INT instruction below.
        cmpb    %al, 3f
        je      1f
        movb    %al, 3f
        jmp     1f                      # flush the prefetch queue
1:
        pushfl
        pushw   %fs
        pushw   %gs
        pushal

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

        .byte   0xcd                    # INT imm8
3:      .byte   0

        # Save the result block, then restore what the compiler assumes.
        pushfl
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
        .size   intcall, .-intcall
        .section .note.GNU-stack,"",@progbits
