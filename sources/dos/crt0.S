# Start-up of a tiny-model .COM program: one segment for code, data and
# stack. DOS enters at 100h with CS = DS = ES = SS = the program segment
# prefix.
        .code16gcc
        .section .text.start,"ax",@progbits
        .globl  _start
_start:
        cli
        movw    %cs, %ax
        movw    %ax, %ds
        movw    %ax, %es
        movw    %ax, %ss
        movl    $__stack_top, %esp
        sti
        cld
        # Clear the uninitialised data.
        movl    $__bss_start, %edi
        movl    $__bss_end, %ecx
        subl    %edi, %ecx
        xorl    %eax, %eax
        rep stosb
        calll   dos_main
        movb    $0x4c, %ah
        int     $0x21
        .section .note.GNU-stack,"",@progbits
