; Ctrl-C and the program's INT 23h handler, in four ways of answering:
; IRET (the call runs again), RETF with carry set while a child runs (the
; child is aborted, this program goes on), RETF with carry clear (the call
; runs again), and never returning (the handler restarts the program's
; loop; later Ctrl-Cs still work).
        cpu 386
        org 100h
start:  call shrink
        mov ah, 51h
        int 21h
        mov [own_psp], bx
        mov dx, handler
        mov ax, 2523h
        int 21h

        call say
        db "01h: ", 0
        mov ah, 01h
        int 21h
        call report_al

        mov byte [phase], 1
        mov dx, child
        call exec
        call say
        db "child returned ", 0
        call hex4
        call crlf

        mov byte [phase], 2
        call say
        db "08h: ", 0
        mov ah, 08h
        int 21h
        call report_al

        mov byte [phase], 3
        mov [saved_sp], sp
        call say
        db "0Ah: ", 0
        mov dx, line
        mov ah, 0Ah
        int 21h
        call say
        db "not reached", 13, 10, 0
resume: mov byte [phase], 0
        call say
        db "after restart 01h: ", 0
        mov ah, 01h
        int 21h
        call report_al
        mov dx, line
        mov ah, 0Ah
        int 21h
        call say
        db "line: ", 0
        mov cl, [line + 1]
        xor ch, ch
        mov si, line + 2
.show:  jcxz .done
        mov dl, [si]
        mov ah, 02h
        int 21h
        inc si
        dec cx
        jmp .show
.done:  call crlf
        mov ax, 4C00h
        int 21h

report_al:
        call say
        db " AL=", 0
        xor ah, ah
        call hex4
        jmp crlf

handler:
        cmp byte [cs:phase], 1
        je .child
        cmp byte [cs:phase], 2
        je .retf_clear
        cmp byte [cs:phase], 3
        je .restart
        call say
        db "[23 iret]", 0
        iret
.child: push bx
        push ax
        mov ah, 51h
        int 21h
        cmp bx, [cs:own_psp]
        pop ax
        pop bx
        je .own
        call say
        db "[23 abort]", 0
        stc
        retf
.own:   call say
        db "[23 own]", 0
        iret
.retf_clear:
        call say
        db "[23 retf clc]", 0
        clc
        retf
.restart:
        call say
        db "[23 restart]", 13, 10, 0
        cli
        mov ax, cs
        mov ds, ax
        mov es, ax
        mov ss, ax
        mov sp, [saved_sp]
        sti
        jmp resume

%include "pc_lib.inc"
child:  db "C:\PC_KEYS.COM", 0
own_psp: dw 0
saved_sp: dw 0
phase:  db 0
line:   db 20, 0
        times 22 db 0
program_end:
