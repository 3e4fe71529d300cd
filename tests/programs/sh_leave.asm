; Stays resident with all the memory it was loaded into (a .COM program gets
; the largest free block) but its last 60h paragraphs, so that what runs
; after it finds 5Fh paragraphs of DOS memory, the rest going to the block's
; header.
        org     100h
        mov     dx, [2]                 ; the paragraph after the block
        mov     ax, cs
        sub     dx, ax                  ; the block's size
        sub     dx, 60h
        mov     ax, 3100h
        int     21h
