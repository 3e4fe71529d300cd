; Stays resident with all the memory it was loaded into (a .COM program gets
; the largest free block), so that what runs after it finds no DOS memory.
        org     100h
        mov     ax, 3100h
        mov     dx, 0FFFFh              ; more than the block holds: it stays whole
        int     21h
