# The resident part's entries. Each saves what it needs, switches to a
# stack of the resident part's own and calls its C++ half (regparm(3),
# calll), then goes on in the transient part where that is the way.
#include "core/transient.h"

// Stack sizes, from the deepest frames of each entry's C++ half (the
// resident part's call graph is small and has no recursion).
#define EXEC_STACK_SIZE 768       /* two EXEC levels and the start-up */
#define CRITICAL_STACK_SIZE 256
#define DOOR_STACK_SIZE 384

        .code16gcc

        .section .text.start,"ax",@progbits
        .globl  resident_entry
resident_entry:
        jmp     resident_start          # start-up code, which the shell does not keep

        .section .text.resident,"ax",@progbits

# Far, from the transient part: DS:DX the program's path, ES:BX the EXEC
# parameter block (DS = ES = SS = the transient part's segment). Returns as
# EXEC does, CF and AX, with DS, ES and SS the transient part's segment,
# which may have changed: the return address is mended to match.
        .globl  resident_exec
resident_exec:
        cli
        movl    %esp, %cs:caller_esp
        movw    %cs, %ax
        movw    %ax, %ss
        movzwl  %cs:resident+RESIDENT_EXEC_STACK, %esp
        sti
        pushl   %cs:caller_esp          # this level keeps the transient part's stack pointer
        movw    %ax, %ds
        movw    %ax, %es
        cld
        movzwl  %dx, %eax
        movzwl  %bx, %edx
        movl    (%esp), %ecx
        calll   exec_program            # carry << 16 | AX
        popl    %ecx
        movw    resident+RESIDENT_TRANSIENT, %dx
        cli
        movw    %dx, %ss
        movl    %ecx, %esp
        sti
        movw    %dx, 2(%esp)            # the far return address's segment
        movw    %dx, %ds
        movw    %dx, %es
        btl     $16, %eax               # CF
        lretw

# uint32_t run_exec(uint16_t segment, uint16_t path, uint16_t block):
# EXEC with DS = ES = segment, the long-name service first; carry << 16 |
# AX. A nested level's frame (a program that the back door runs) begins
# below this one while the program runs.
        .globl  run_exec
run_exec:
        pushl   %ebp
        pushl   %ebx
        pushl   %esi
        pushl   %edi
        pushw   %ds
        pushw   %es
        pushw   %fs
        pushw   %gs
        pushw   resident+RESIDENT_EXEC_STACK
        incb    resident+RESIDENT_EXEC_DEPTH
        movzbw  resident+RESIDENT_EXEC_DEPTH, %si
        pushw   %si                     # this level's depth
        movw    %sp, %si
        subw    $16, %si                # room for the INT frame
        movw    %si, resident+RESIDENT_EXEC_STACK
        movw    %ax, %ds
        movw    %ax, %es
        movw    %cx, %bx
        movw    $0x714b, %ax
        stc
        int     $0x21
        jnc     1f
        cmpw    $0x7100, %ax            # no long-name EXEC: the old one
        jne     1f
        movw    $0x4b00, %ax
        int     $0x21
1:      sbbl    %ecx, %ecx
        andl    $0x10000, %ecx
        movzwl  %ax, %eax
        orl     %ecx, %eax
        movw    %cs, %bx
        movw    %bx, %ds
        popw    %si
        decw    %si                     # also when a deeper level was abandoned with its program
        movw    %si, %bx
        movb    %bl, resident+RESIDENT_EXEC_DEPTH
        popw    resident+RESIDENT_EXEC_STACK
        popw    %gs
        popw    %fs
        popw    %es
        popw    %ds
        popl    %edi
        popl    %esi
        popl    %ebx
        popl    %ebp
        retl

# INT 23h. A program the shell started is the current process: return far
# with the carry flag set, so that DOS ends it. The shell's own process:
# the transient part's restart, unless the resident part is busy with the
# transient part (then the shell goes on).
        .globl  resident_ctrl_c
resident_ctrl_c:
        pushw   %ax
        pushw   %bx
        movb    $0x51, %ah
        int     $0x21
        movw    %cs, %ax
        cmpw    %ax, %bx
        popw    %bx
        popw    %ax
        jne     1f
        cmpb    $0, %cs:resident+RESIDENT_WORKING
        jne     2f
        pushw   %cs:resident+RESIDENT_TRANSIENT
        pushw   %cs:resident+HEADER_CTRL_C
        lretw
1:      stc
        lretw
2:      iretw

# INT 22h: the transient part made whole, then the top of its main loop.
        .globl  resident_terminate
resident_terminate:
        cli
        movw    %cs, %ax
        movw    %ax, %ds
        movw    %ax, %es
        movw    %ax, %ss
        movl    $exec_stack_top, %esp
        sti
        cld
        calll   terminate_settle
        pushw   resident+RESIDENT_TRANSIENT
        pushw   resident+HEADER_MAIN_LOOP
        lretw

# INT 24h, for the shell and every program it runs: the question on the
# screen and the answer from the keyboard, on a stack of its own (DOS does
# not enter it again while it runs).
        .globl  resident_critical
resident_critical:
        pushw   %ds
        pushw   %es
        pushal
        movw    %ss, %cs:critical_ss
        movl    %esp, %cs:critical_esp
        movw    %cs, %bx
        cli
        movw    %bx, %ss
        movl    $critical_stack_top, %esp
        sti
        movw    %bx, %ds
        movw    %bx, %es
        cld
        movzwl  %ax, %eax
        movzwl  %di, %edx
        movw    %bp, %cx
        shll    $16, %ecx
        movw    %si, %cx
        calll   critical_answer
        cli
        movw    critical_ss, %ss
        movl    critical_esp, %esp
        sti
        movb    %al, 28(%esp)           # AL in the saved registers
        popal
        popw    %es
        popw    %ds
        iretw

# INT 2Eh: the line at the caller's DS:SI, run by the transient part's
# entry once the transient part is known whole; a call made while another
# runs returns at once.
        .globl  resident_backdoor
resident_backdoor:
        cmpb    $0, %cs:resident+RESIDENT_BACKDOOR_BUSY
        jne     9f
        movb    $1, %cs:resident+RESIDENT_BACKDOOR_BUSY
        pushal
        pushw   %ds
        pushw   %es
        pushw   %fs
        pushw   %gs
        movw    %ds, %cs:door_caller_ds
        movw    %si, %cs:door_caller_si
        movw    %ss, %cs:door_caller_ss
        movl    %esp, %cs:door_caller_esp
        movw    %cs, %ax
        cli
        movw    %ax, %ss
        movl    $door_stack_top, %esp
        sti
        movw    %ax, %ds
        movw    %ax, %es
        cld
        calll   backdoor_prepare        # 0: run the line
        testw   %ax, %ax
        jnz     8f
        movw    door_caller_si, %si
        movw    door_caller_ds, %ds
        pushfw
        lcallw  *%cs:door_target
        movw    %cs, %ax
        movw    %ax, %ds
        movw    %ax, %es
        cld
        calll   backdoor_finish
8:      cli
        movw    door_caller_ss, %ss
        movl    door_caller_esp, %esp
        sti
        movb    $0, %cs:resident+RESIDENT_BACKDOOR_BUSY
        popw    %gs
        popw    %fs
        popw    %es
        popw    %ds
        popal
9:      iretw

# uint32_t transient_checksum(uint16_t segment, uint16_t end): of the
# doublewords from offset 104h up to end, the sum of them and the sum of the
# running sums, joined; the build computes the same.
        .globl  transient_checksum
transient_checksum:
        pushl   %esi
        pushl   %ebx
        pushw   %ds
        movw    %ax, %ds
        movl    $0x104, %esi
        movzwl  %dx, %ecx
        subl    %esi, %ecx
        shrl    $2, %ecx
        movl    %ecx, %ebx
        xorl    %eax, %eax
        xorl    %edx, %edx
        shrl    $3, %ecx
        jz      2f
1:      addl    (%esi), %eax
        addl    %eax, %edx
        addl    4(%esi), %eax
        addl    %eax, %edx
        addl    8(%esi), %eax
        addl    %eax, %edx
        addl    12(%esi), %eax
        addl    %eax, %edx
        addl    16(%esi), %eax
        addl    %eax, %edx
        addl    20(%esi), %eax
        addl    %eax, %edx
        addl    24(%esi), %eax
        addl    %eax, %edx
        addl    28(%esi), %eax
        addl    %eax, %edx
        addl    $32, %esi
        decl    %ecx
        jnz     1b
2:      andl    $7, %ebx
        jz      4f
3:      addl    (%esi), %eax
        addl    %eax, %edx
        addl    $4, %esi
        decl    %ebx
        jnz     3b
4:      xorl    %edx, %eax
        popw    %ds
        popl    %ebx
        popl    %esi
        retl

# Start-up, in code the shell does not keep once it has run: DOS enters at
# offset 100h with CS = DS = ES = SS = the prefix.
        .section .init.text,"ax",@progbits
resident_start:
        cli
        movw    %cs, %ax
        movw    %ax, %ds
        movw    %ax, %es
        movw    %ax, %ss
        movl    $exec_stack_top, %esp
        sti
        cld
        calll   place_transient         # the transient part's segment
        pushw   %ax
        pushw   resident+HEADER_START
        lretw

        .section .data.resident_entries,"aw",@progbits
        .balign 4
caller_esp:     .long 0
critical_esp:   .long 0
door_caller_esp: .long 0
critical_ss:    .word 0
door_caller_ss: .word 0
door_caller_ds: .word 0
door_caller_si: .word 0
        .globl  door_target
door_target:    .word 0, 0              # the transient part's back-door entry: offset, segment

# The stacks: EXEC's levels (the program's run waits on it), that of the
# critical-error handler and the back door's.
        .section .stack.resident,"aw",@nobits
        .balign 16
        .space  EXEC_STACK_SIZE
        .globl  exec_stack_top
exec_stack_top:
        .space  CRITICAL_STACK_SIZE
critical_stack_top:
        .space  DOOR_STACK_SIZE
door_stack_top:

        .section .note.GNU-stack,"",@progbits
