; Sets the screen width that the BIOS data area tells programs (the word at
; 0040:004Ah) to the decimal number of its command tail, as a text mode of
; that width leaves it, and exits. keldo-pc's own screen keeps its 80
; columns (it sets the text modes 2, 3 and 7 only): what programs read of
; the width is this word.
        org     100h
        mov     si, 81h
        xor     bx, bx
.next:  lodsb
        cmp     al, ' '
        je      .next
        sub     al, '0'
        cmp     al, 9
        ja      .done                   ; the carriage return, or the end of the number
        cbw
        xchg    ax, bx
        mov     cx, 10
        mul     cx
        add     bx, ax
        jmp     .next
.done:  mov     ax, 40h
        mov     es, ax
        mov     [es:4Ah], bx
        mov     ax, 4C00h
        int     21h
