; Runs C:\SHELL.COM with the shell's file held open by this program, deny
; all, so that the shell cannot open its own file: it stays whole in its
; memory block, as when it cannot learn its file.
        org     100h
start:  mov     sp, stack_top
        mov     bx, (stack_top - start + 100h + 15) / 16
        mov     ah, 4Ah                 ; keep only this program's memory
        int     21h
        mov     dx, shell_path
        mov     ax, 3D10h               ; read, deny all
        int     21h
        mov     [block + 4], cs         ; an empty tail and control blocks of this segment
        mov     [block + 8], cs
        mov     [block + 12], cs
        mov     bx, block
        mov     dx, shell_path
        mov     ax, 4B00h
        int     21h
        mov     ax, 4C00h
        int     21h

shell_path:     db      "C:\SHELL.COM", 0
block:          dw      0, tail, 0, fcb, 0, fcb, 0
tail:           db      0, 13
fcb:            times 16 db 0
        align 2
                times 256 db 0
stack_top:
