; Writes to drive A:, a write-protected image holding KEEP.TXT, with this
; program's own INT 24h handler, which answers as the command tail's first
; letter says: f fail, i ignore, r retry once and then fail, a abort. For
; each call (create A:\NEW.TXT, make A:\DIR, write to A:\KEEP.TXT) the
; program prints how it ended and what the handler was given:
;   create cf=1 ax=0013 calls=0001 ah=1D al=00 di=0000
        cpu 386
        org 100h
start:  call tail_letter
        mov [mode], al
        mov dx, handler
        mov ax, 2524h
        int 21h

        call say
        db "create", 0
        mov dx, new_name
        xor cx, cx
        mov ah, 3Ch
        call attempt

        call say
        db "md", 0
        mov dx, dir_name
        mov ah, 39h
        call attempt

        mov dx, keep_name
        mov ax, 3D02h
        int 21h
        mov [handle], ax
        call say
        db "write", 0
        mov bx, [handle]
        mov dx, keep_name
        mov cx, 4
        mov ah, 40h
        call attempt

        mov ax, 4C00h
        int 21h

; The call in AX (its other registers set), then the report of it.
attempt:
        mov word [calls], 0
        int 21h
        pushf
        call say
        db " ", 0
        popf
        call show_result
        call say
        db " calls=", 0
        mov ax, [calls]
        call hex4
        call say
        db " ah=", 0
        mov al, [seen_ah]
        call hex2
        call say
        db " al=", 0
        mov al, [seen_al]
        call hex2
        call say
        db " di=", 0
        mov ax, [seen_di]
        call hex4
        call crlf
        ret

; AL in two hex digits.
hex2:   push ax
        push cx
        push dx
        mov ah, al
        mov cx, 2
.digit: rol ah, 4
        mov dl, ah
        and dl, 15
        add dl, '0'
        cmp dl, '9'
        jbe .out
        add dl, 7
.out:   push ax
        mov ah, 02h
        int 21h
        pop ax
        loop .digit
        pop dx
        pop cx
        pop ax
        ret

handler:
        inc word [cs:calls]
        mov [cs:seen_ah], ah
        mov [cs:seen_al], al
        mov [cs:seen_di], di
        call critical_answer
        iret

%include "pc_lib.inc"
%include "pc_critical.inc"

mode:      db 0
handle:    dw 0
calls:     dw 0
seen_ah:   db 0
seen_al:   db 0
seen_di:   dw 0
new_name:  db "A:\NEW.TXT", 0
dir_name:  db "A:\DIR", 0
keep_name: db "A:\KEEP.TXT", 0
program_end:
