# The resident part's entries: EXEC for the transient part, and the
# interrupts 22h, 23h, 24h and 2Eh. Each saves what it needs, switches to a
# stack of the resident part's own and calls the named routines of
# state.S and dialog.S; those run with DS = ES = CS, the direction flag
# clear, and say which registers they take, give and keep.
#
# The resident part is 16-bit code written by hand: every byte of it is
# one that no program can have.
#include "core/transient.h"

// Stack sizes, from the deepest path of each entry (see the stacks below),
// with room for what a BIOS service pushes (128 bytes). Below a level that
// waits in DOS, what DOS may push on the caller's stack before it takes
// its own (the registers, some 24 bytes) is left alone.
#define EXEC_STACK_SIZE 320
#define CRITICAL_STACK_SIZE 160   /* also holds a path typed in the reload's dialog */
#define DOS_FRAME_ROOM 64

        .code16
        .section .text.start,"ax",@progbits
        .globl  resident_entry
resident_entry:
        jmp     resident_start          # start-up code, which the shell does not keep

        .section .text.resident,"ax",@progbits

# Far, from the transient part: DS:DX the program's path, ES:BX the EXEC
# parameter block, DS = ES = SS = the transient part's segment. The state
# is copied into a DOS block, the program runs, the transient part is made
# whole (read again from the shell's file if need be, perhaps elsewhere)
# and its state copied back. Returns as EXEC does, CF and AX, with DS, ES
# and SS the transient part's segment, and the far return address mended
# to match. A level's frame: [BP+4] the transient part's SP, [BP+2] the
# path, [BP] the block, [BP-2] the saved state's block, [BP-4] the level.
        .globl  resident_exec
resident_exec:
        cli
        movw    %sp, %cs:caller_sp
        movw    %cs, %ax
        movw    %ax, %ss
        movw    %cs:resident+R_EXEC_STACK, %sp
        sti
        pushw   %cs:caller_sp
        pushw   %dx
        pushw   %bx
        movw    %sp, %bp
        movw    %ax, %ds
        movw    %ax, %es
        cld
        # Busy until the state is back: a Ctrl-C that DOS raises in the
        # shell's process meanwhile (at the EXEC call's entry) lets it go on.
        movb    $1, resident+R_WORKING
        call    hold_region             # so that the copy's block cannot split it
        movw    4(%bp), %bx
        call    save_state
        pushw   %ax
        pushf
        call    release_region          # the program may take it
        popf
        popw    %ax
        jnc     1f
        movw    $8, %ax                 # no memory for the copy: the program is not run
        pushw   $1                      # CF
        pushw   %ax
        jmp     4f
1:      pushw   %ax
        movzbw  resident+R_EXEC_DEPTH, %si
        addw    %si, %si
        movw    %ax, resident+R_SAVES(%si)
        pushw   %si

        # The EXEC call. A deeper level's frame (for a program that a
        # back-door line runs) begins below this one meanwhile.
        pushw   resident+R_EXEC_STACK
        incb    resident+R_EXEC_DEPTH
        movw    %sp, %ax
        subw    $DOS_FRAME_ROOM, %ax
        movw    %ax, resident+R_EXEC_STACK
        movw    2(%bp), %dx
        movw    (%bp), %bx
        movw    resident+R_TRANSIENT, %ax
        movw    %ax, %ds
        movw    %ax, %es
        movw    $0x714b, %ax
        stc
        int     $0x21
        jnc     2f
        cmpw    $0x7100, %ax            # no long-name EXEC: the old one
        jne     2f
        movw    $0x4b00, %ax
        int     $0x21
2:      movw    %cs, %bx
        movw    %bx, %ds
        movw    %bx, %es
        cld
        movb    $1, resident+R_WORKING  # busy again: a back-door line meanwhile ended its own work
        popw    resident+R_EXEC_STACK
        sbbw    %cx, %cx
        negw    %cx                     # CF
        movw    -4(%bp), %si
        pushw   %cx
        pushw   %ax
        movw    %si, %ax
        shrw    $1, %ax
        movb    %al, resident+R_EXEC_DEPTH   # this level's, also when a deeper one went with its program

        # A back-door line that this program's end abandoned: what it
        # changed of the state is in memory, not in the copy.
        movb    $0x03, %ch              # the data and the stacks
        cmpb    $0, resident+R_BACKDOOR_BUSY
        je      3f
        cmpb    resident+R_BACKDOOR_DEPTH, %al
        jae     3f
        movb    $0, resident+R_BACKDOOR_BUSY
        movw    $0, door_block          # it went with the program
        movw    resident+R_TRANSIENT, %ax
        call    transient_intact
        movb    $0x03, %ch
        jne     3f
        movb    $0x02, %ch              # the stacks only, if it stays where it is
3:      movw    resident+R_TRANSIENT, %di
        pushw   %cx
        call    settle
        popw    %cx
        cmpw    resident+R_TRANSIENT, %di
        je      5f
        movb    $0x03, %ch
5:      movw    -2(%bp), %ax
        movb    $0, %cl                 # out of the block
        call    copy_state
        call    free_block
        movw    -4(%bp), %si
        movw    $0, resident+R_SAVES(%si)
        # An Abort answered for the shell's own call (loading the program):
        # the command ends once the call has failed.
        cmpb    $0, resident+R_ABORT_REQUESTED
        je      4f
        movb    $0, resident+R_ABORT_REQUESTED
        movw    resident+R_TRANSIENT, %es
        movw    resident+H_ABORT_FLAG, %di
        movb    $1, %es:(%di)
4:      movb    $0, resident+R_WORKING
        popw    %ax
        popw    %cx
        movw    4(%bp), %bx
        movw    resident+R_TRANSIENT, %dx
        movw    %dx, %es
        movw    %dx, %es:2(%bx)         # the far return address's segment
        cli
        movw    %dx, %ss
        movw    %bx, %sp
        sti
        movw    %dx, %ds
        shrw    $1, %cx                 # CF
        lret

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
        cmpb    $0, %cs:resident+R_WORKING
        jne     2f
        pushw   %cs:resident+R_TRANSIENT
        pushw   %cs:resident+H_CTRL_C
        lret
1:      stc
        lret
2:      iret

# INT 22h: nothing of a command is left to go on with; the transient part
# made whole, then the top of its main loop.
        .globl  resident_terminate
resident_terminate:
        cli
        movw    %cs, %ax
        movw    %ax, %ds
        movw    %ax, %es
        movw    %ax, %ss
        movw    $exec_stack_top, %sp
        sti
        cld
        movw    %sp, resident+R_EXEC_STACK
        movb    $0, resident+R_EXEC_DEPTH
        movb    $1, resident+R_WORKING
        call    settle
        movb    $0, resident+R_WORKING
        pushw   resident+R_TRANSIENT
        pushw   resident+H_MAIN_LOOP
        lret

# INT 24h, for the shell and every program it runs: the question on the
# screen, the answer from the keyboard, on a stack of its own (DOS does not
# enter it again while it runs). AL gives the answer; the other registers
# stay.
        .globl  resident_critical
resident_critical:
        pushw   %ds
        pushw   %es
        pushal
        movw    %ss, %cs:critical_ss
        movw    %sp, %cs:critical_sp
        movw    %cs, %bx
        cli
        movw    %bx, %ss
        movw    $critical_stack_top, %sp
        sti
        movw    %bx, %ds
        movw    %bx, %es
        cld
        call    critical_dialog
        cli
        movw    critical_ss, %ss
        movw    critical_sp, %sp
        sti
        movw    %sp, %bx
        movb    %al, %ss:28(%bx)        # AL in the saved registers
        popal
        popw    %es
        popw    %ds
        iret

# INT 2Eh: the line at the caller's DS:SI, run by the transient part's own
# entry once the transient part is known whole; a call made while another
# runs returns at once. The resident part's frame lies on the EXEC levels'
# stack, below a level that waits for its program.
        .globl  resident_backdoor
resident_backdoor:
        cmpb    $0, %cs:resident+R_BACKDOOR_BUSY
        jne     9f
        movb    $1, %cs:resident+R_BACKDOOR_BUSY
        pushal
        pushw   %ds
        pushw   %es
        movw    %ds, %cs:door_ds
        movw    %si, %cs:door_si
        movw    %ss, %cs:door_ss
        movw    %sp, %cs:door_sp
        movw    %cs, %ax
        cli
        movw    %ax, %ss
        movw    %cs:resident+R_EXEC_STACK, %sp
        sti
        movw    %ax, %ds
        movw    %ax, %es
        cld
        call    backdoor_prepare
        jc      8f
        pushw   resident+R_EXEC_STACK   # a program the line runs: its level below this frame
        movw    %sp, %ax
        subw    $8, %ax
        movw    %ax, resident+R_EXEC_STACK
        movw    door_si, %si
        movw    door_ds, %ds
        pushf
        lcall   *%cs:door_target
        movw    %cs, %ax
        movw    %ax, %ds
        movw    %ax, %es
        cld
        popw    resident+R_EXEC_STACK
        call    backdoor_finish
8:      cli
        movw    %cs:door_ss, %ss
        movw    %cs:door_sp, %sp
        sti
        movb    $0, %cs:resident+R_BACKDOOR_BUSY
        popw    %es
        popw    %ds
        popal
9:      iret

# Start-up, in code the shell does not keep once it has run: DOS enters at
# offset 100h with CS = DS = ES = SS = the prefix. place_transient (C++)
# reads the transient part into its place and gives its segment.
        .code16gcc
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
        movw    %sp, resident+R_EXEC_STACK
        calll   place_transient
        pushw   %ax
        pushw   resident+H_START
        lretw
        .code16

        .section .data.resident,"aw",@progbits
        .globl  resident
        .balign 2
resident:       .space RESIDENT_RECORD_SIZE
        .balign 2
caller_sp:      .word 0
critical_ss:    .word 0
critical_sp:    .word 0
door_ss:        .word 0
door_sp:        .word 0
door_ds:        .word 0
door_si:        .word 0
        .globl  door_target, door_block
door_target:    .word 0, 0              # the transient part's back-door entry: offset, segment
door_block:     .word 0                 # the block a damaged transient part was read into for a line

# The stacks: the EXEC levels' and the back door's frames, and the
# critical-error handler's. The deepest path of the first: an EXEC level
# waiting in DOS (14 bytes and DOS's room), a back-door frame (8 bytes
# while the line runs), a second level and its reload dialog (a BIOS call,
# some 150 in all); of the second, the question and a BIOS call.
        .section .stack.resident,"aw",@nobits
        .balign 16
        .globl  resident_stacks
resident_stacks:
        .space  EXEC_STACK_SIZE
        .globl  exec_stack_top
exec_stack_top:
        .space  CRITICAL_STACK_SIZE
critical_stack_top:

        .section .note.GNU-stack,"",@progbits
