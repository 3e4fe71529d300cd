; The timer interrupt: INT 1Ch hooked by the program is called with every
; tick and the BIOS tick count advances; with interrupts disabled no tick
; comes, and the one that waited comes after the instruction that follows
; STI; a hook of INT 08h itself that hands on to the BIOS still gets INT 1Ch.
        cpu 386
        org 100h
start:  mov ax, 351Ch
        int 21h
        mov [old1c], bx
        mov [old1c + 2], es
        mov ax, 3508h
        int 21h
        mov [old08], bx
        mov [old08 + 2], es
        mov dx, handler1c
        mov ax, 251Ch
        int 21h

        call bda_ticks
        mov [ticks0], ax
        mov ax, 2
        call wait_1c
        call bda_ticks
        sub ax, [ticks0]
        cmp ax, 2
        jb .few
        call say
        db "1Ch called twice, the tick count advanced", 13, 10, 0
        jmp .cli
.few:   call say
        db "the tick count did not advance", 13, 10, 0

.cli:   cli
        mov bx, [count1c]
        mov ecx, 1000000                ; two million instructions: some ticks
.spin:  dec ecx
        jnz .spin
        mov ax, [count1c]
        sub ax, bx
        call say
        db "with IF clear: ", 0
        call hex4
        sti
        mov ax, [count1c]               ; still held off
        mov dx, [count1c]
        sub ax, bx
        sub dx, bx
        call say
        db ", right after STI: ", 0
        call hex4
        mov ax, dx
        call say
        db ", one later: ", 0
        call hex4
        call crlf

        mov dx, handler08
        mov ax, 2508h
        int 21h
        mov ax, [count1c]
        add ax, 1
        call wait_1c
        call say
        db "08h hook handed on: ", 0
        mov ax, [count08]
        cmp ax, 0
        je .none
        call say
        db "1Ch called", 13, 10, 0
        jmp .done
.none:  call say
        db "not called", 13, 10, 0

.done:  push ds
        lds dx, [old08]
        mov ax, 2508h
        int 21h
        pop ds
        push ds
        lds dx, [old1c]
        mov ax, 251Ch
        int 21h
        pop ds
        mov ax, 4C00h
        int 21h

; Waits until INT 1Ch has been called AX times in all (or gives up).
wait_1c:
        mov ecx, 20000000
.wait:  cmp [count1c], ax
        jae .ok
        dec ecx
        jnz .wait
        call say
        db "no INT 1Ch", 13, 10, 0
        mov ax, 4C01h
        int 21h
.ok:    ret

bda_ticks:
        push es
        push 40h
        pop es
        mov ax, [es:6Ch]
        pop es
        ret

handler1c:
        inc word [cs:count1c]
        jmp far [cs:old1c]

handler08:
        inc word [cs:count08]
        jmp far [cs:old08]

%include "pc_lib.inc"
old1c:  dd 0
old08:  dd 0
count1c: dw 0
count08: dw 0
ticks0: dw 0
program_end:
