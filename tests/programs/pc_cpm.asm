; The CP/M-style entry at PSP:05h: CALL 5 with the function number in CL
; returns to its caller with the stack as it was; the word at 06h is the
; number of bytes in the program's segment.
        cpu 386
        org 100h
start:  call say
        db "06h=", 0
        mov ax, [6]
        call hex4
        call crlf
        mov [saved_sp], sp
        mov si, 1111h
        mov di, 2222h
        mov bp, 3333h
        mov cl, 02h                     ; character output
        mov dl, 'A'
        call 5
        mov cl, 09h                     ; a string
        mov dx, text
        call 5
        mov cl, 30h                     ; beyond 24h: not served
        mov ax, 0FFFFh
        call 5
        mov [al_30h], al
        cmp sp, [saved_sp]
        jne .bad
        cmp si, 1111h
        jne .bad
        cmp di, 2222h
        jne .bad
        cmp bp, 3333h
        jne .bad
        call say
        db "stack and registers kept", 13, 10, 0
.al:    call say
        db "30h AL=", 0
        movzx ax, byte [al_30h]
        call hex4
        call crlf
        mov cl, 00h                     ; terminate
        call 5
        call say
        db "not ended", 13, 10, 0
        mov ax, 4C01h
        int 21h
.bad:   call say
        db "stack or registers changed", 13, 10, 0
        jmp .al
%include "pc_lib.inc"
text:   db "B by 09h", 13, 10, '$'
saved_sp: dw 0
al_30h: db 0
program_end:
