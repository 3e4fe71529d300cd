; Hooks INT 2Eh as a command interpreter does, then runs PC_CALL2E.COM,
; which calls INT 2Eh: the line must arrive in this handler.
        cpu 386
        org 100h
start:  call shrink
        mov dx, handler
        mov ax, 252Eh
        int 21h
        mov dx, child
        call exec
        call say
        db "child returned ", 0
        call hex4
        call crlf
        mov ax, 4C00h
        int 21h

; DS:SI: a counted line. Shown between brackets; registers kept.
handler:
        push ax
        push cx
        push dx
        push si
        call say
        db "2Eh line [", 0
        mov cl, [si]
        xor ch, ch
.next:  jcxz .done
        inc si
        mov dl, [si]
        mov ah, 02h
        int 21h
        dec cx
        jmp .next
.done:  call say
        db "]", 13, 10, 0
        pop si
        pop dx
        pop cx
        pop ax
        iret

%include "pc_lib.inc"
child:  db "C:\PC_CALL2E.COM", 0
program_end:
