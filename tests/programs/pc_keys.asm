; Reads keys with 08h (Ctrl-C checked), shows each, ends at "q" with code 7.
        cpu 386
        org 100h
start:  mov ah, 08h
        int 21h
        cmp al, 'q'
        je .end
        call say
        db "key ", 0
        xor ah, ah
        call hex4
        call crlf
        jmp start
.end:   mov ax, 4C07h
        int 21h
%include "pc_lib.inc"
program_end:
