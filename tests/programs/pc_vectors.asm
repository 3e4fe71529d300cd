; Interrupt vectors: a handler set with 25h and read back with 35h, entered
; by INT with interrupts off; a hook of INT 21h itself that answers one
; function and hands the others on, by a far jump and by PUSHF and a far
; call into the old vector; the old vector put back.
        cpu 386
        org 100h
start:
        ; INT 60h: our handler.
        mov dx, handler60
        mov ax, 2560h
        int 21h
        mov ax, 3560h
        int 21h
        mov ax, es
        mov cx, cs
        cmp ax, cx
        jne .bad
        cmp bx, handler60
        jne .bad
        call say
        db "35h gives the handler", 13, 10, 0
        jmp .int60
.bad:   call say
        db "35h gives something else", 13, 10, 0
.int60: stc
        mov ax, 1
        int 60h                         ; AX=1234h, carry cleared, IF seen
        pushf
        pop cx
        mov [cs:flags_after], cx
        call say
        db "INT 60h: AX=", 0
        call hex4
        call say
        db " CF=", 0
        mov ax, [cs:flags_after]
        and ax, 1
        call hex4
        call say
        db " IF inside=", 0
        mov ax, [cs:if_inside]
        call hex4
        call crlf

        ; Hook INT 21h.
        mov ax, 3521h
        int 21h
        mov [cs:old21], bx
        mov [cs:old21 + 2], es
        mov dx, handler21
        mov ax, 2521h
        int 21h
        mov ah, 30h
        int 21h
        call say
        db "hooked 30h: AX=", 0
        call hex4
        call crlf
        mov dx, through_jump
        mov ah, 09h
        int 21h
        mov dl, '*'                     ; 02h goes through PUSHF and a far call
        mov ah, 02h
        int 21h
        call crlf
        ; Put the old vector back.
        push ds
        lds dx, [cs:old21]
        mov ax, 2521h
        int 21h
        pop ds
        mov ah, 30h
        int 21h
        call say
        db "restored 30h: AX=", 0
        call hex4
        call crlf
        mov ax, 4C00h
        int 21h

handler60:
        pushf
        pop word [cs:if_inside]
        and word [cs:if_inside], 0200h
        mov ax, 1234h
        push bp
        mov bp, sp
        and word [bp + 6], 0FFFEh       ; the caller's carry flag
        pop bp
        iret

handler21:
        cmp ah, 30h
        jne .not30
        mov ax, 0BEEFh
        iret
.not30: cmp ah, 02h
        jne .chain
        cmp dl, '*'
        jne .chain
        pushf
        call far [cs:old21]             ; DOS returns here with IRET
        push dx
        mov dl, '+'
        pushf
        call far [cs:old21]
        pop dx
        iret
.chain: jmp far [cs:old21]

%include "pc_lib.inc"

through_jump: db "09h through the old vector", 13, 10, '$'
old21:  dd 0
flags_after: dw 0
if_inside: dw 0
program_end:
