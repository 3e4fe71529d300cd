# What the resident part says and asks: the critical-error question, and
# the wait for the shell's file when it cannot be read again. Through the
# BIOS, so that it reaches the user and the answer comes from the keyboard
# even when standard input and output are redirected. DS = ES = CS and the
# direction flag clear on entry and exit of every routine.
#include "core/transient.h"

#define TROUBLE_NO_FILE 1
#define TROUBLE_NO_MEMORY 3
#define ESC 0x1b
#define ALLOW_FAIL 0x08
#define ALLOW_RETRY 0x10
#define ALLOW_IGNORE 0x20
#define IGNORE 0
#define RETRY 1
#define ABORT 2
#define FAIL 3
#define ERROR_TEXTS 21          /* the texts below */

        .code16
        .section .text.resident,"ax",@progbits

# AL on the screen, at the cursor. Keeps every register.
        .globl  bios_putc
bios_putc:
        pushw   %ax
        pushw   %bx
        movb    $0x0e, %ah
        xorw    %bx, %bx
        int     $0x10
        popw    %bx
        popw    %ax
        ret

# SI = a text ended by NUL, on the screen. Keeps every register.
        .globl  bios_print
bios_print:
        pushw   %ax
        pushw   %si
1:      lodsb
        testb   %al, %al
        jz      2f
        call    bios_putc
        jmp     1b
2:      popw    %si
        popw    %ax
        ret

# AX = the next key: scan code, character.
bios_key:
        xorb    %ah, %ah
        int     $0x16
        ret

# INT 24h's question. AH = the kind of error and the answers allowed, AL =
# the drive, DI = the driver's error code, BP:SI = the driver's header.
# Gives the answer in AL. An Abort never ends the shell: when the shell's
# own process made the call, it fails (or is ignored, or retried, as DOS
# allows), and the command ends as after a Ctrl-C, through the resident
# part when the call was its own.
        .globl  critical_dialog
critical_dialog:
        movw    %ax, %dx                # DH the kind and answers, DL the drive
        movw    %si, %bx
        movw    $crlf, %si
        call    bios_print
        movw    %di, %cx
        xorb    %ch, %ch
        movw    $other_error, %si
        cmpw    $ERROR_TEXTS, %cx
        jae     2f
        movw    $error_texts, %si       # the code's text: skip as many before it
        jcxz    2f
1:      lodsb
        testb   %al, %al
        jnz     1b
        loop    1b
2:      call    bios_print
        movw    $reading, %si
        testb   $0x01, %dh
        jz      3f
        movw    $writing, %si
3:      call    bios_print
        testb   $0x80, %dh              # not a disk: a character device?
        jz      5f
        movw    %bp, %es
        testb   $0x80, %es:5(%bx)       # bit 15 of the attributes
        jz      5f
        movw    $device, %si
        call    bios_print
        movw    $8, %cx                 # its name, without the blanks at its end
4:      movw    %bx, %si
        addw    %cx, %si
        cmpb    $' ', %es:9(%si)
        jne     41f
        loop    4b
41:     leaw    10(%bx), %si
        jcxz    6f
42:     movb    %es:(%si), %al
        call    bios_putc
        incw    %si
        loop    42b
        jmp     6f
5:      movw    $drive, %si
        call    bios_print
        movb    %dl, %al
        addb    $'A', %al
        call    bios_putc
6:      pushw   %ds
        popw    %es
        movw    $crlf, %si
        call    bios_print

        # The question, until one of its answers is typed, in either case.
7:      movw    $abort, %si
        call    bios_print
        movw    $retry, %si
        testb   $ALLOW_RETRY, %dh
        jz      71f
        call    bios_print
71:     movw    $ignore, %si
        testb   $ALLOW_IGNORE, %dh
        jz      72f
        call    bios_print
72:     movw    $fail, %si
        testb   $ALLOW_FAIL, %dh
        jz      73f
        call    bios_print
73:     movw    $question, %si
        call    bios_print
        call    bios_key
        movb    %al, %bl                # as typed
        andb    $0xdf, %al              # upper case
        movb    $ABORT, %cl
        cmpb    $'A', %al
        je      8f
        movb    $RETRY, %cl
        movb    $ALLOW_RETRY, %ch
        cmpb    $'R', %al
        je      74f
        movb    $IGNORE, %cl
        movb    $ALLOW_IGNORE, %ch
        cmpb    $'I', %al
        je      74f
        movb    $FAIL, %cl
        movb    $ALLOW_FAIL, %ch
        cmpb    $'F', %al
        jne     75f
74:     testb   %ch, %dh
        jnz     8f
75:     movw    $crlf, %si
        call    bios_print
        jmp     7b
8:      movb    %bl, %al
        call    bios_putc
        movw    $crlf, %si
        call    bios_print

        cmpb    $ABORT, %cl
        jne     9f
        movb    $0x51, %ah              # the current process
        int     $0x21
        movw    %cs, %ax
        cmpw    %ax, %bx
        jne     9f
        cmpb    $0, resident+R_WORKING
        je      81f
        movb    $1, resident+R_ABORT_REQUESTED
        jmp     82f
81:     movw    resident+R_TRANSIENT, %es
        movw    resident+H_ABORT_FLAG, %bx
        movb    $1, %es:(%bx)
        pushw   %ds
        popw    %es
82:     movb    $FAIL, %cl
        testb   $ALLOW_FAIL, %dh
        jnz     9f
        movb    $IGNORE, %cl
        testb   $ALLOW_IGNORE, %dh
        jnz     9f
        movb    $RETRY, %cl
9:      movb    %cl, %al
        ret

# The transient part could not be made whole: says why, and waits for a
# key; any key tries again, Esc first asks for the path of the shell's
# file (a copy elsewhere, say).
        .globl  wait_for_shell_file
wait_for_shell_file:
        movw    $crlf, %si
        call    bios_print
        movw    $no_memory, %si
        cmpb    $TROUBLE_NO_MEMORY, trouble
        je      1f
        movw    $no_file, %si
        cmpb    $TROUBLE_NO_FILE, trouble
        je      1f
        movw    $cannot_reload, %si
        call    bios_print
        movw    $resident+R_PATH, %si
1:      call    bios_print
        movw    $press_key, %si
        call    bios_print
        call    bios_key
        cmpb    $ESC, %al
        jne     2f
        call    ask_for_path
2:      ret

# The path typed at the keyboard becomes the shell's path; Esc, or an
# empty answer, keeps the old one. The text is gathered in the stack of
# the critical-error handler, which nothing uses meanwhile: only the BIOS
# is called while the path is typed.
ask_for_path:
        movw    $path_prompt, %si
        call    bios_print
        xorw    %di, %di                # characters typed
1:      call    bios_key
        cmpb    $'\r', %al
        je      4f
        cmpb    $ESC, %al
        jne     2f
        xorw    %di, %di
        jmp     4f
2:      cmpb    $'\b', %al
        jne     3f
        testw   %di, %di
        jz      1b
        decw    %di
        movw    $rubout, %si
        call    bios_print
        jmp     1b
3:      cmpb    $' ', %al
        jb      1b
        cmpw    $SHELL_PATH_SIZE - 1, %di
        jae     1b
        movb    %al, exec_stack_top(%di)
        incw    %di
        call    bios_putc
        jmp     1b
4:      movw    $crlf, %si
        call    bios_print
        testw   %di, %di
        jz      5f
        movb    $0, exec_stack_top(%di)
        movw    %di, %cx
        incw    %cx
        movw    $exec_stack_top, %si
        movw    $resident+R_PATH, %di
        rep movsb
5:      ret

        .section .rodata.resident,"a",@progbits
# The critical errors' texts, by the driver's error code.
error_texts:
        .asciz  "Write protect error"
        .asciz  "Invalid unit"
        .asciz  "Not ready"
        .asciz  "Invalid device request"
        .asciz  "Data error"
        .asciz  "Invalid request structure"
        .asciz  "Seek error"
        .asciz  "Invalid media type"
        .asciz  "Sector not found"
        .asciz  "Printer out of paper error"
        .asciz  "Write fault error"
        .asciz  "Read fault error"
        .asciz  "General failure"
        .asciz  "Sharing violation"
        .asciz  "Lock violation"
        .asciz  "Invalid disk change"
        .asciz  "FCB unavailable"
        .asciz  "Sharing buffer overflow"
        .asciz  "Code page mismatch"
        .asciz  "Out of input"
        .asciz  "Insufficient disk space"
other_error:    .asciz "Critical error"
reading:        .asciz " reading "
writing:        .asciz " writing "
device:         .asciz "device "
drive:          .asciz "drive "
abort:          .asciz "Abort"
retry:          .asciz ", Retry"
ignore:         .asciz ", Ignore"
fail:           .asciz ", Fail"
question:       .asciz "?"
crlf:           .asciz "\r\n"
rubout:         .asciz "\b \b"
no_memory:      .asciz "not enough memory for the shell's commands"
no_file:        .asciz "the shell's file is not known"
cannot_reload:  .asciz "cannot reload the shell's commands from "
press_key:      .asciz "\r\npress a key to try again, or Esc to name the shell's file\r\n"
path_prompt:    .asciz "path of the shell's file: "
        .globl  msg_damaged
msg_damaged:    .asciz "\r\nthe shell's commands are damaged: line not run\r\n"

        .section .note.GNU-stack,"",@progbits
