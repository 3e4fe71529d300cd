; The characters 80h to FFh written to standard output, then three of them
; put on the screen by the BIOS (INT 10h 09h) at the start of the next row.
        cpu 386
        org 100h
start:  mov di, chars
        mov al, 80h
.fill:  stosb
        inc al
        jnz .fill
        mov ah, 40h
        mov bx, 1
        mov cx, 128
        mov dx, chars
        int 21h
        call crlf
        mov ax, 09C4h
        mov bx, 0007h
        mov cx, 3
        int 10h
        mov ax, 4C00h
        int 21h
%include "pc_lib.inc"
chars:  times 128 db 0
program_end:
