; The CPU's own interrupts with the handlers DOS and the BIOS leave in
; place: single step (INT 01h), breakpoint (INT 03h) and overflow (INT 04h
; by INTO) return at once, and so does the BIOS's print screen (INT 05h),
; with its status byte saying done; a divide error ends the program.
        cpu 386
        org 100h
start:  int 1
        int3
        mov al, 7Fh
        inc al                          ; sets OF
        into
        push ds
        push word 50h
        pop ds
        mov byte [0], 0FFh              ; the status of the last print screen
        int 5
        cmp byte [0], 0
        pop ds
        jne .not_done
        call say
        db "INT 01h 03h 04h 05h returned", 13, 10, 0
.not_done:
        xor dx, dx
        mov ax, 1
        xor bx, bx
        div bx
        call say
        db "after the divide error", 13, 10, 0
        mov ax, 4C05h
        int 21h
%include "pc_lib.inc"
program_end:
