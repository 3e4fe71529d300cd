; Runs C:\SHELL.COM as its child and makes the Nth INT 21h call that the
; shell makes for the command line it reads second (N, a decimal number, is
; this program's command tail) meet a Ctrl-C, as DOS does with BREAK ON:
; INT 23h is issued at the call's entry, before the call does anything.
; With N = 0 nothing is raised; when the shell reads its next line this
; program prints "calls C", the count of the calls made for the line.
        org     100h
start:
        mov     sp, stack_top
        mov     ah, 4Ah                 ; keep only this program's memory
        mov     bx, (stack_top - start + 100h + 15) / 16
        int     21h

        mov     si, 81h                 ; N from the tail
.skip:  lodsb
        cmp     al, ' '
        je      .skip
.digit: sub     al, '0'
        cmp     al, 9
        ja      .parsed
        cbw
        xchg    ax, [target]
        mov     dx, 10
        mul     dx
        add     [target], ax
        lodsb
        jmp     .digit
.parsed:
        mov     dx, hook
        call    run_shell
        mov     ax, 4C00h
        int     21h

; Calls the DOS beneath the hook.
dos:    pushf
        call    far [cs:old_21]
        ret

hook:
        cmp     byte [cs:state], DONE
        je      .chain
        cmp     ah, 0Ah
        jne     .call
        cmp     byte [cs:state], WAITING
        jne     .next_line
        push    ax                      ; the line is read: count what follows
        push    bx
        mov     ah, 51h
        call    dos
        mov     [cs:shell_psp], bx
        pop     bx
        pop     ax
        mov     byte [cs:state], COUNTING
        jmp     .chain
.next_line:
        mov     byte [cs:state], DONE
        cmp     word [cs:target], 0
        jne     .chain
        call    print_count
        jmp     .chain
.call:  push    ax                      ; only the shell's own calls count
        push    bx
        mov     ah, 51h
        call    dos
        cmp     bx, [cs:shell_psp]
        pop     bx
        pop     ax
        jne     .chain
        inc     word [cs:count]
        push    ax
        mov     ax, [cs:count]
        cmp     ax, [cs:target]
        pop     ax
        jne     .chain
        mov     byte [cs:state], DONE
        int     23h                     ; the shell's handler does not come back here
.chain: jmp     far [cs:old_21]

; "calls C" and a line end on standard output; keeps registers.
print_count:
        pusha
        push    ds
        push    cs
        pop     ds
        mov     di, digits_end
        mov     ax, [count]
        mov     cx, 10
.digit: xor     dx, dx
        div     cx
        add     dl, '0'
        dec     di
        mov     [di], dl
        test    ax, ax
        jnz     .digit
        mov     bx, label_end - label
.label: dec     di
        mov     al, [label - 1 + bx]
        mov     [di], al
        dec     bx
        jnz     .label
        mov     dx, di
        mov     cx, digits_end + 2
        sub     cx, di
        mov     bx, 1
        mov     ah, 40h
        call    dos
        pop     ds
        popa
        ret

WAITING equ 0
COUNTING equ 1
DONE equ 2

%include "sh_child.inc"
empty_tail:     db      0, 13
block:          dw      0, empty_tail, 0, 5Ch, 0, 6Ch, 0
state:          db      WAITING
target:         dw      0
count:          dw      0
shell_psp:      dw      0
label:          db      "calls "
label_end:
text:           times 16 db 0
digits_end:     db      13, 10
                align   16
                times 512 db 0
stack_top:
