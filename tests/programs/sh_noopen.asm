; Runs C:\SHELL.COM as its child on a DOS where no file can be opened until
; the shell first waits for a typed line: the shell cannot read its own
; file at start-up, and stays whole in its memory block.
        org     100h
start:
        mov     sp, stack_top
        mov     ah, 4Ah
        mov     bx, (stack_top - start + 100h + 15) / 16
        int     21h
        mov     dx, hook
        call    run_shell
        mov     ax, 4C00h
        int     21h

hook:
        cmp     byte [cs:started], 0
        jne     .chain
        cmp     ah, 0Ah
        je      .started
        cmp     ah, 3Dh
        je      .no_file
        cmp     ax, 716Ch
        je      .no_file
.chain: jmp     far [cs:old_21]
.started:
        mov     byte [cs:started], 1
        jmp     .chain
.no_file:
        mov     ax, 2
        jmp     fail_call

%include "sh_child.inc"
block:          dw      0, 80h, 0, 5Ch, 0, 6Ch, 0
started:        db      0
                align   16
                times 256 db 0
stack_top:
