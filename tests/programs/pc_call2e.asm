; Calls INT 2Eh with a counted line and checks that its registers came back.
        cpu 386
        org 100h
start:  mov si, command
        mov di, 1234h
        int 2Eh
        cmp si, command
        jne .bad
        cmp di, 1234h
        jne .bad
        call say
        db "registers kept", 13, 10, 0
        mov ax, 4C05h
        int 21h
.bad:   call say
        db "registers changed", 13, 10, 0
        mov ax, 4C06h
        int 21h
%include "pc_lib.inc"
command: db 8, "dir /w x", 13
program_end:
