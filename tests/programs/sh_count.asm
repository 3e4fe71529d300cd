; Counts the INT 21h calls made while C:\SHELL.COM runs as its child (with
; this program's command tail), then prints the count in decimal.
        org     100h
start:
        mov     sp, stack_top
        mov     ah, 4Ah                 ; keep only this program's memory
        mov     bx, (stack_top - start + 100h + 15) / 16
        int     21h
        mov     dx, counter
        call    run_shell

        ; The count in decimal (32 bits), then CR LF.
        mov     di, digits_end
        mov     ax, [count]
        mov     dx, [count + 2]
.digit: mov     cx, 10
        push    ax
        mov     ax, dx
        xor     dx, dx
        div     cx                      ; high word
        mov     bx, ax
        pop     ax
        div     cx                      ; low word with the remainder
        dec     di
        add     dl, '0'
        mov     [di], dl
        mov     dx, bx
        mov     bx, ax
        or      bx, dx
        jnz     .digit
        mov     dx, di
        mov     ah, 09h
        int     21h
        mov     ax, 4C00h
        int     21h

counter:
        add     word [cs:count], 1
        adc     word [cs:count + 2], 0
        jmp     far [cs:old_21]

%include "sh_child.inc"
block:          dw      0, 80h, 0, 5Ch, 0, 6Ch, 0
count:          dd      0
digits:         times 10 db 0
digits_end:     db      13, 10, '$'
                align   16
                times 256 db 0
stack_top:
