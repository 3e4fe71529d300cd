; A disk error on drive A: (a faulty image) and this program's own INT 24h
; handler. The handler notes what it is entered with and answers as the
; command tail's first letter says: f fail, i ignore, r retry once and
; then fail, a abort. The program prints what the handler saw, and how
; the open (3Dh) that met the error ended.
        cpu 386
        org 100h
start:  call tail_letter
        mov [cs:mode], al
        mov dx, handler
        mov ax, 2524h
        int 21h
        mov dx, name
        mov ax, 3D00h
        int 21h
        pushf
        call say
        db "call ", 0
        popf
        call show_result
        call crlf
        call say
        db "handler calls=", 0
        mov ax, [cs:calls]
        call hex4
        call say
        db " ax=", 0
        mov ax, [cs:seen_ax]
        call hex4
        call say
        db " di=", 0
        mov ax, [cs:seen_di]
        call hex4
        call say
        db " bp:si=", 0
        mov ax, [cs:seen_bp]
        call hex4
        call say
        db ":", 0
        mov ax, [cs:seen_si]
        call hex4
        call say
        db " call-ax=", 0
        mov ax, [cs:seen_call]
        call hex4
        call say
        db " call-dx=", 0
        mov ax, [cs:seen_dx]
        call hex4
        call crlf
        mov ax, 4C00h
        int 21h

; Entered with the call's registers below the INT frame: AX at [bp+8],
; DX at [bp+14].
handler:
        push bp
        mov bp, sp
        inc word [cs:calls]
        cmp word [cs:calls], 1
        jne .answer
        mov [cs:seen_ax], ax
        mov [cs:seen_di], di
        mov [cs:seen_si], si
        mov ax, [bp]
        mov [cs:seen_bp], ax
        mov ax, [bp + 8]
        mov [cs:seen_call], ax
        mov ax, [bp + 14]
        mov [cs:seen_dx], ax
.answer:
        call critical_answer
        pop bp
        iret

%include "pc_lib.inc"
%include "pc_critical.inc"

mode:      db 0
calls:     dw 0
seen_ax:   dw 0
seen_di:   dw 0
seen_si:   dw 0
seen_bp:   dw 0
seen_call: dw 0
seen_dx:   dw 0
name:      db "A:\X.TXT", 0
program_end:
