; The CPU's own interrupts with the handlers DOS and the BIOS leave in
; place: single step (INT 01h), breakpoint (INT 03h) and overflow (INT 04h
; by INTO) return at once; a divide error ends the program.
        cpu 386
        org 100h
start:  int 1
        int3
        mov al, 7Fh
        inc al                          ; sets OF
        into
        call say
        db "INT 01h 03h 04h returned", 13, 10, 0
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
