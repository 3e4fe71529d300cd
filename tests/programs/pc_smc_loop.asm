; A loop that changes its own code 300,000 times, so that keldo-pc
; translates it afresh as often and drops its translations more than once
; on the way; then prints what the CPU holds: the byte changed last, the
; 32-bit registers, FS and GS, the direction flag and a value on the FPU
; stack, all set before the loop.
        cpu 386
        org 100h
start:  mov ebx, 9ABCDEF0h
        mov edx, 0FEDCBA98h
        mov esi, 13579BDFh
        mov edi, 2468ACE0h
        mov ebp, 0F0E1D2C3h
        mov ax, 1234h
        mov fs, ax
        mov ax, 5678h
        mov gs, ax
        fninit
        fild dword [value]
        std
        mov ecx, 300000
again:  inc byte [patch + 1]
patch:  mov al, 0
        dec ecx
        jnz again
        pushf
        pop word [flags]
        cld
        fld1
        faddp st1, st0
        fistp dword [value]
        mov ah, 0
        call hex4               ; 300000 rounds: E0h
        call crlf
        mov eax, ebx
        call hex8
        mov eax, edx
        call hex8
        mov eax, esi
        call hex8
        mov eax, edi
        call hex8
        mov eax, ebp
        call hex8
        mov ax, fs
        call hex4
        call crlf
        mov ax, gs
        call hex4
        call crlf
        mov ax, [flags]
        and ax, 0400h           ; DF
        call hex4
        call crlf
        mov eax, [value]
        call hex8
        mov ax, 4C00h
        int 21h

; EAX in eight hex digits and CR LF.
hex8:   push eax
        shr eax, 16
        call hex4
        pop eax
        call hex4
        call crlf
        ret

%include "pc_lib.inc"

value:  dd 123456788
flags:  dw 0
program_end:
