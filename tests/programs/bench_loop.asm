; A tight CPU loop for the benchmark: 30 million rounds of three register
; instructions, then exit.
        cpu 386
        org 100h
        mov ecx, 30000000
.round: add ax, cx
        dec ecx
        jnz .round
        mov ax, 4C00h
        int 21h
