; Runs C:\SHELL.COM as its child on a DOS that has no memory to give: every
; INT 21h AH=48h fails. With a command tail that begins with "n" the child
; also gets no environment at all: its prefix's environment word is cleared
; when it first resizes its memory (which the shell does before reading it).
        org     100h
start:
        mov     sp, stack_top
        mov     ah, 4Ah
        mov     bx, (stack_top - start + 100h + 15) / 16
        int     21h
        mov     si, 81h                 ; the tail's first letter
.blank: lodsb
        cmp     al, ' '
        je      .blank
        mov     [mode], al
        mov     dx, hook
        call    run_shell
        mov     ax, 4C00h
        int     21h

hook:
        cmp     ah, 48h
        je      .no_memory
        cmp     ah, 4Ah
        jne     .chain
        cmp     byte [cs:mode], 'n'
        jne     .chain
        mov     word [es:2Ch], 0
        mov     byte [cs:mode], 0       ; the child only, not the programs it runs
.chain: jmp     far [cs:old_21]
.no_memory:
        mov     ax, 8
        xor     bx, bx
        jmp     fail_call

%include "sh_child.inc"
block:          dw      0, 80h, 0, 5Ch, 0, 6Ch, 0
mode:           db      0
                align   16
                times 256 db 0
stack_top:
