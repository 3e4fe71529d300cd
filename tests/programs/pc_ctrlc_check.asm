; Where DOS looks for Ctrl-C: in console output (09h) once a key poll has
; taken the Ctrl-C from the keyboard, in the input status (0Bh), and with
; BREAK ON in any call but the few DOS serves without its own stack (33h,
; 50h, 51h, 62h, 64h); never in 06h and 07h, which give it as a key.
        cpu 386
        org 100h
start:  mov dx, handler
        mov ax, 2523h
        int 21h

        mov ah, 01h                     ; the BIOS poll takes the key, leaves it pending
        int 16h
        mov dx, hello
        mov ah, 09h
        int 21h

        mov ah, 07h
        int 21h
        call say
        db "07h=", 0
        call show_al
        mov dl, 0FFh
        mov ah, 06h
        int 21h
        call say
        db "06h=", 0
        call show_al

        mov ah, 0Bh
        int 21h
        call say
        db "0Bh=", 0
        call show_al
        mov ah, 08h
        int 21h
        call say
        db "08h=", 0
        call show_al

        mov ax, 3301h                   ; BREAK ON: any call checks
        mov dl, 1
        int 21h
        mov ah, 01h
        int 16h
        mov ah, 30h
        int 21h
        call say
        db "30h=", 0
        call hex4
        call crlf
        mov ah, 01h                     ; BREAK ON, but 51h runs without the check
        int 16h
        mov ah, 51h
        int 21h
        mov ah, 07h
        int 21h
        call say
        db "51h 07h=", 0
        call show_al
        mov ax, 3301h                   ; BREAK OFF: only the console services
        mov dl, 0
        int 21h
        mov ah, 01h
        int 16h
        mov ah, 30h
        int 21h
        mov bx, ax
        mov ah, 07h                     ; the Ctrl-C is still there, as a key
        int 21h
        call say
        db "07h=", 0
        call show_al
        mov ax, bx
        call say
        db "30h=", 0
        call hex4
        call crlf
        mov ax, 4C00h
        int 21h

show_al:
        xor ah, ah
        call hex4
        jmp crlf

handler:
        call say
        db "[23]", 0
        iret

%include "pc_lib.inc"
hello:  db "hello", 13, 10, '$'
program_end:
