# The resident part's work on the transient part: its check against the
# checksum the build computed, its reload from the shell's file, where it
# may lie, and the copy of its changing state that a program's run keeps
# in a DOS block. DS = ES = CS and the direction flag clear on entry and
# exit of every routine.
#include "core/transient.h"

#define FIRST_FIT 0
#define LAST_FIT 2
// What went wrong in the last attempt to make the transient part whole.
#define TROUBLE_NO_FILE 1
#define TROUBLE_UNREADABLE 2
#define TROUBLE_NO_MEMORY 3

        .code16
        .section .text.resident,"ax",@progbits

# AX = the transient part's paragraphs from offset 100h. Keeps the others.
        .globl  transient_paragraphs
transient_paragraphs:
        movw    resident+H_MEMORY_END, %ax
        subw    $0x100, %ax
        shrw    $4, %ax
        ret

# AX = a segment. ZF set when its code and read-only data are the
# transient part's: the sum of the doublewords from offset 104h and the
# sum of the running sums, joined, as the build computed them. Keeps AX,
# DI, BP; changes BX, CX, DX, SI.
        .globl  transient_intact
transient_intact:
        pushw   %ds
        movw    resident+H_CHECKED_END, %cx
        subw    $0x104, %cx
        shrw    $2, %cx
        movw    %cx, %dx
        andw    $7, %dx
        shrw    $3, %cx
        movw    $0x104, %si
        xorl    %ebx, %ebx
        pushl   %edx
        xorl    %edx, %edx
        movw    %ax, %ds
        jcxz    2f
1:      addl    (%si), %ebx
        addl    %ebx, %edx
        addl    4(%si), %ebx
        addl    %ebx, %edx
        addl    8(%si), %ebx
        addl    %ebx, %edx
        addl    12(%si), %ebx
        addl    %ebx, %edx
        addl    16(%si), %ebx
        addl    %ebx, %edx
        addl    20(%si), %ebx
        addl    %ebx, %edx
        addl    24(%si), %ebx
        addl    %ebx, %edx
        addl    28(%si), %ebx
        addl    %ebx, %edx
        addw    $32, %si
        loop    1b
2:      popl    %ecx                    # the doublewords left over
        jcxz    4f
3:      addl    (%si), %ebx
        addl    %ebx, %edx
        addw    $4, %si
        loop    3b
4:      popw    %ds
        xorl    %edx, %ebx
        cmpl    resident+H_CHECKSUM, %ebx
        ret

# BX = paragraphs, CL = FIRST_FIT or LAST_FIT: AX = a block, CF when DOS
# has none. The strategy a program left is put back. Keeps the others.
        .globl  allocate
allocate:
        pushw   %bx
        pushw   %dx
        movw    $0x5800, %ax
        int     $0x21
        movw    %ax, %dx
        movw    $0x5801, %ax
        pushw   %bx
        movzbw  %cl, %bx
        int     $0x21
        popw    %bx
        movb    $0x48, %ah
        int     $0x21
        pushf
        pushw   %ax
        movw    $0x5801, %ax
        movw    %dx, %bx
        int     $0x21
        popw    %ax
        popf
        popw    %dx
        popw    %bx
        ret

# AX = a block to give back. Keeps every register.
        .globl  free_block
free_block:
        pushw   %ax
        pushw   %es
        movw    %ax, %es
        movb    $0x49, %ah
        int     $0x21
        popw    %es
        popw    %ax
        ret

# AX = a block, BX = its paragraphs: CF when it or its control block lies
# over the transient part's memory from offset 100h. Keeps every register.
overlaps_transient:
        pushw   %ax
        pushw   %dx
        decw    %ax                     # the control block
        movw    resident+R_TRANSIENT, %dx
        addw    $0x10, %dx
        cmpw    %dx, %ax
        jae     1f                      # above the start: below the end?
        addw    %bx, %ax
        incw    %ax
        cmpw    %ax, %dx                # below the start: reaching into it?
        jmp     2f
1:      pushw   %ax
        call    transient_paragraphs
        addw    %ax, %dx
        popw    %ax
        cmpw    %dx, %ax
2:      popw    %dx
        popw    %ax
        ret

# BX = the transient part's stack pointer at the EXEC call: the state into
# a new block by first fit (AX), never over the transient part; CF when
# there is no memory for it. The copy holds the data and the live part of
# each stack: the one the call was made on, and, for a call made on the
# back door's stack in the shell's own process, the whole main stack,
# where the main loop waits. Keeps BP, DI.
        .globl  save_state
save_state:
        andw    $0xfffc, %bx
        movw    %bx, live+S_MAIN_FROM
        movw    resident+H_MAIN_TOP, %ax
        movw    %ax, live+S_MAIN_TO
        xorw    %ax, %ax
        movw    %ax, live+S_DOOR_FROM
        movw    %ax, live+S_DOOR_TO
        cmpw    resident+H_DOOR_BOTTOM, %bx
        jb      2f
        cmpw    resident+H_DOOR_TOP, %bx
        jae     2f
        movw    %bx, live+S_DOOR_FROM
        movw    resident+H_DOOR_TOP, %ax
        movw    %ax, live+S_DOOR_TO
        movw    resident+H_MAIN_BOTTOM, %ax
        cmpb    $0, resident+R_EXEC_DEPTH
        je      1f
        movw    resident+H_MAIN_TOP, %ax    # the main stack is in a copy already
1:      movw    %ax, live+S_MAIN_FROM
2:      movw    resident+H_STATE_END, %bx
        subw    resident+H_STATE_START, %bx
        addw    live+S_MAIN_TO, %bx
        subw    live+S_MAIN_FROM, %bx
        addw    live+S_DOOR_TO, %bx
        subw    live+S_DOOR_FROM, %bx
        addw    $S_DATA + 15, %bx
        shrw    $4, %bx
        movb    $FIRST_FIT, %cl
        call    allocate
        jc      3f
        cmpb    $0, resident+R_WHOLE
        jne     4f
        call    overlaps_transient
        jnc     4f
        call    free_block
        stc
3:      ret
4:      pushw   %di
        movw    %ax, %es
        movw    $live, %si
        xorw    %di, %di
        movw    $S_DATA / 2, %cx
        rep movsw
        pushw   %ds
        popw    %es
        popw    %di
        movw    $0x0301, %cx            # into the block, the data and the stacks
        call    copy_state
        clc
        ret

# AX = a saved state's block, CL = 1 into it or 0 out of it, CH = what
# to copy: 1 the data, 2 the stacks' live parts, 3 both. Keeps AX, BP.
        .globl  copy_state
copy_state:
        pushw   %bp
        pushw   %ax
        movw    %ax, copy_block
        movb    %cl, copy_into
        movb    %ch, copy_parts
        movw    %ax, %es
        # The parts as (from, to) in the transient part, in the block's order.
        pushw   %es:S_DOOR_TO
        pushw   %es:S_DOOR_FROM
        pushw   %es:S_MAIN_TO
        pushw   %es:S_MAIN_FROM
        pushw   resident+H_STATE_END
        pushw   resident+H_STATE_START
        movw    %sp, %bp
        movw    $S_DATA, %bx            # where the part lies in the block
        movw    $0x0301, %dx            # three parts; DL the part's bit
1:      movw    (%bp), %si
        movw    2(%bp), %cx
        subw    %si, %cx                # its bytes
        testb   %dl, copy_parts
        jz      4f
        jcxz    4f
        pushw   %cx
        shrw    $2, %cx
        pushw   %ds
        cmpb    $0, copy_into
        je      2f
        movw    resident+R_TRANSIENT, %ax
        movw    copy_block, %es
        movw    %bx, %di
        movw    %ax, %ds
        jmp     3f
2:      movw    %si, %di
        movw    %bx, %si
        movw    resident+R_TRANSIENT, %es
        movw    copy_block, %ds
3:      rep movsl
        popw    %ds
        popw    %cx
4:      addw    %cx, %bx
        movb    $2, %dl
        addw    $4, %bp
        decb    %dh
        jnz     1b
        addw    $12, %sp
        popw    %ax
        popw    %bp
        pushw   %ds
        popw    %es
        ret

# Makes the transient part whole, and holds its memory as a block. Its
# memory comes from DOS, by last fit, so that no control block lies inside
# it: its own place when that is free (then it is checked, and read again
# from the shell's file when a program changed it), else the highest free
# block of its size (it is copied there when intact, or read there). When
# no such block is free (a resident program took the memory), it stays
# where it is as long as it is intact. When the shell stays whole, it lies
# in the shell's own block. Until it is whole, says why and waits for a
# key. A transient part read again or moved gets its stacks' guard words
# anew: what the program left there was no overflow of the shell's.
# Keeps DI, BP.
        .globl  settle
settle:
        pushw   %di
1:      cmpb    $0, resident+R_WHOLE
        je      2f
        movw    resident+R_TRANSIENT, %ax
        call    transient_intact
        je      9f
        call    reload
        jnc     10f
        jmp     8f
2:      call    release_region
        call    transient_paragraphs
        movw    %ax, %bx
        movb    $LAST_FIT, %cl
        call    allocate
        jc      6f
        movw    %ax, %di                # the block
        subw    $0x10, %ax
        cmpw    resident+R_TRANSIENT, %ax
        jne     3f
        call    transient_intact
        je      5f
        call    reload
        jnc     42f
        jmp     7f
3:      pushw   %ax
        movw    resident+R_TRANSIENT, %ax
        call    transient_intact
        popw    %ax
        jne     4f
        call    move_transient
        jmp     41f
4:      call    reload
        jc      7f
41:     movw    %ax, resident+R_TRANSIENT
42:     call    arm_guards
5:      movw    %di, resident+R_HELD
        jmp     9f
6:      movw    resident+R_TRANSIENT, %ax
        call    transient_intact
        je      9f
        movb    $TROUBLE_NO_MEMORY, trouble
        jmp     8f
7:      movw    %di, %ax
        call    free_block
8:      call    wait_for_shell_file
        jmp     1b
10:     call    arm_guards
9:      popw    %di
        ret

# The guard word at the bottom of each of the transient part's stacks.
arm_guards:
        pushw   %es
        movw    resident+R_TRANSIENT, %es
        movw    resident+H_MAIN_BOTTOM, %bx
        movw    $STACK_GUARD_WORD, %es:(%bx)
        movw    resident+H_DOOR_BOTTOM, %bx
        movw    $STACK_GUARD_WORD, %es:(%bx)
        popw    %es
        ret

# Holds the transient part's memory as a block, unless it is held already
# or the shell stays whole: by last fit, which gives its own place when
# that is free and the highest free block of its size; any other block is
# given back. Keeps BP, DI, SI.
        .globl  hold_region
hold_region:
        cmpb    $0, resident+R_WHOLE
        jne     2f
        cmpw    $0, resident+R_HELD
        jne     2f
        call    transient_paragraphs
        movw    %ax, %bx
        movb    $LAST_FIT, %cl
        call    allocate
        jc      2f
        movw    resident+R_TRANSIENT, %bx
        addw    $0x10, %bx
        cmpw    %bx, %ax
        jne     1f
        movw    %ax, resident+R_HELD
        ret
1:      call    free_block
2:      ret

# Gives the transient part's memory back when it is held. Keeps the
# registers but AX.
        .globl  release_region
release_region:
        xorw    %ax, %ax
        xchgw   %ax, resident+R_HELD
        testw   %ax, %ax
        jz      1f
        call    free_block
1:      ret

# AX = a segment: the transient part's code and read-only data copied
# there from where it lies (the two may overlap). Keeps AX, BX, DX, DI, BP.
move_transient:
        pushw   %di
        pushw   %ds
        pushw   %es
        movw    %ax, %es
        movw    resident+H_CHECKED_END, %cx
        subw    $0x100, %cx
        movw    $0x100, %si
        cmpw    resident+R_TRANSIENT, %ax
        jbe     1f
        addw    %cx, %si                # to a higher place: from the end down
        subw    $4, %si
        std
1:      movw    %si, %di
        shrw    $2, %cx
        movw    resident+R_TRANSIENT, %ds
        rep movsl
        cld
        popw    %es
        popw    %ds
        popw    %di
        ret

# AX = a segment: the transient part's code and read-only data read into
# it from the shell's file, at their offset there, then checked. CF clear
# when they are whole. Keeps AX, BP.
        .globl  reload
reload:
        pushw   %di
        movw    %ax, %di
        movb    $TROUBLE_NO_FILE, trouble
        cmpb    $0, resident+R_PATH
        je      8f
        movb    $TROUBLE_UNREADABLE, trouble
        movw    $0x716c, %ax            # the long-name open first: the path may hold long names
        movw    $0x0040, %bx            # read, deny none
        xorw    %cx, %cx
        movw    $0x0001, %dx            # open an existing file
        movw    $resident+R_PATH, %si
        stc
        int     $0x21
        jnc     1f
        cmpw    $0x7100, %ax
        jne     8f
        movw    $0x3d40, %ax
        movw    $resident+R_PATH, %dx
        int     $0x21
        jc      8f
1:      movw    %ax, %bx                # the handle
        movw    $1, %si                 # not read yet
        movw    $0x4200, %ax
        movw    resident+R_FILE_OFFSET+2, %cx
        movw    resident+R_FILE_OFFSET, %dx
        int     $0x21
        jc      2f
        movw    resident+H_CHECKED_END, %cx
        subw    $0x100, %cx
        pushw   %ds
        movw    %di, %ds
        movw    $0x100, %dx
        movb    $0x3f, %ah
        int     $0x21
        popw    %ds
        jc      2f
        cmpw    %cx, %ax
        jne     2f
        xorw    %si, %si
2:      movb    $0x3e, %ah
        int     $0x21
        testw   %si, %si
        jnz     8f
        movw    %di, %ax
        call    transient_intact
        jne     8f
        popw    %di
        clc
        ret
8:      movw    %di, %ax
        popw    %di
        stc
        ret

# AX = the saved state's block of the program running now.
saved_block:
        movzbw  resident+R_EXEC_DEPTH, %si
        addw    %si, %si
        movw    resident+R_SAVES-2(%si), %ax
        ret

# ES:DI in a block, SI in the transient part, CX bytes (a multiple of 4):
# ZF set when they are the same.
compare_with_transient:
        pushw   %ds
        shrw    $2, %cx
        movw    resident+R_TRANSIENT, %ds
        xorw    %ax, %ax
        repe cmpsl
        popw    %ds
        ret

# AX = a saved state's block: ZF set when the transient part's data and
# the main stack's live part are still what the block holds.
state_unchanged:
        movw    %ax, %es
        movw    resident+H_STATE_START, %si
        movw    resident+H_STATE_END, %cx
        subw    %si, %cx
        movw    $S_DATA, %di
        pushw   %cx
        call    compare_with_transient
        popw    %cx
        jne     1f
        addw    $S_DATA, %cx
        movw    %cx, %di                # the main stack's part follows the data
        movw    %es:S_MAIN_FROM, %si
        movw    %es:S_MAIN_TO, %cx
        subw    %si, %cx
        call    compare_with_transient
1:      pushw   %ds
        popw    %es
        ret

# Before a back-door line: CF set when it must not run. In the shell's own
# process the transient part's state is live and it runs when intact;
# while a program runs, the state must also still be the copy taken when
# the program started, or the program uses that memory: then the line runs
# in memory DOS gives (read from the shell's file, the state copied in) or
# not at all.
        .globl  backdoor_prepare
backdoor_prepare:
        movb    $1, resident+R_WORKING
        movb    resident+R_EXEC_DEPTH, %al
        movb    %al, resident+R_BACKDOOR_DEPTH
        movw    resident+R_TRANSIENT, %ax
        call    transient_intact
        jne     1f
        cmpb    $0, resident+R_EXEC_DEPTH
        je      8f
        call    saved_block
        call    state_unchanged
        je      8f
1:      cmpb    $0, resident+R_EXEC_DEPTH
        je      7f
        call    transient_paragraphs
        movw    %ax, %bx
        movb    $LAST_FIT, %cl
        call    allocate
        jc      7f
        pushw   %ax
        subw    $0x10, %ax
        call    reload
        jnc     2f
        popw    %ax
        call    free_block
        jmp     7f
2:      movw    %ax, resident+R_TRANSIENT
        call    arm_guards
        popw    door_block
        call    saved_block
        movw    $0x0100, %cx            # out of the block, the data
        call    copy_state
        jmp     8f
7:      movw    $msg_damaged, %si
        call    bios_print
        stc
        jmp     9f
8:      movw    resident+H_BACKDOOR, %ax
        movw    %ax, door_target
        movw    resident+R_TRANSIENT, %ax
        movw    %ax, door_target+2
        clc
9:      movb    $0, resident+R_WORKING
        ret

# After a back-door line: the program that called it goes on, and the data
# the line left is what the copy must hold for that program's end. The
# memory the line held is given back.
        .globl  backdoor_finish
backdoor_finish:
        movb    $1, resident+R_WORKING
        call    release_region
        cmpb    $0, resident+R_EXEC_DEPTH
        je      1f
        call    saved_block
        movw    $0x0101, %cx            # into the block, the data
        call    copy_state
1:      xorw    %ax, %ax
        xchgw   %ax, door_block
        testw   %ax, %ax
        jz      2f
        call    free_block
2:      movb    $0, resident+R_WORKING
        ret

        .section .data.resident,"aw",@progbits
        .balign 2
live:   .space  S_DATA                  # the live parts, while a copy is made
copy_block:     .word 0
copy_into:      .byte 0
copy_parts:     .byte 0
        .globl  trouble
trouble:        .byte 0

        .section .note.GNU-stack,"",@progbits
