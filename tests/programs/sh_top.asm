; Takes 64 KB at the top of memory (by last fit), where the command
; interpreter's commands lie, overwrites them there and stays resident
; with that block: the commands must be read again elsewhere.
        org     100h
start:  mov     ah, 4Ah                 ; keep only this program's prefix and code
        mov     bx, 20h
        int     21h
        mov     ax, 5801h               ; last fit
        mov     bx, 2
        int     21h
        mov     ah, 48h
        mov     bx, 1000h
        int     21h
        jc      .keep
        mov     es, ax
        xor     di, di
        mov     cx, 8000h
        mov     ax, 0F4F4h              ; HLT HLT
        rep     stosw
.keep:  mov     ax, 5801h               ; first fit again
        xor     bx, bx
        int     21h
        mov     dx, 20h                 ; this program's prefix and code
        mov     ax, 3100h
        int     21h
