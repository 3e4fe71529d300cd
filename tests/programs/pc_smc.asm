; Code that changes itself: each change counts from the very next
; instruction on, also where the CPU has read the code already, and an
; instruction that reads a code byte and writes it back does so once. Prints
; what each changed instruction left in AL.
        cpu 386
        org 100h
start:  mov byte [cs:imm1 + 1], 5       ; the next instruction: MOV AL,1 becomes MOV AL,5
imm1:   mov al, 1
        call show
        inc byte [cs:imm2 + 1]          ; read, changed and written back: MOV AL,2
imm2:   mov al, 1
        call show
        mov si, new3                    ; a string move over the code that follows
        mov di, old3
        mov cx, 2
        cld
        rep movsb
old3:   mov al, 3
        call show
        call routine                    ; a routine that ran before its change
        call show
        mov byte [cs:routine + 1], 8
        call routine
        call show
        mov byte [cs:routine + 1], 8    ; the byte it holds already
        call routine
        call show
        mov ax, 4C00h
        int 21h

routine: mov al, 4
        ret

new3:   mov al, 9

; AL in hex (four digits) and CR LF.
show:   xor ah, ah
        call hex4
        call crlf
        ret

%include "pc_lib.inc"
program_end:
