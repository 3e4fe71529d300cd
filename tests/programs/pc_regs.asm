; Reports the registers a .COM program starts with, then the word on top
; of its stack, and returns with RET (through INT 20h at PSP:0000).
        org 100h
start:  mov [cs:r_ax], ax
        mov [cs:r_bx], bx
        mov [cs:r_cx], cx
        mov [cs:r_dx], dx
        mov [cs:r_si], si
        mov [cs:r_di], di
        mov [cs:r_bp], bp
        mov [cs:r_sp], sp
        mov [cs:r_ds], ds
        mov [cs:r_es], es
        mov [cs:r_ss], ss
        mov [cs:r_cs], cs
        pushf
        pop word [cs:r_fl]
        mov bx, sp
        mov ax, [bx]
        mov [cs:r_top], ax
        push cs
        pop ds
        mov si, names
        mov di, r_ax
next:   cmp byte [si], 0
        je done
        mov dx, si              ; the name, two letters
        mov cx, 2
        call write
        call say
        db "=", 0
        mov ax, [di]
        call hex4
        call crlf
        add si, 2
        add di, 2
        jmp next
done:   ret                     ; to PSP:0000, INT 20h

write:  mov ah, 40h             ; CX bytes at DS:DX to standard output
        mov bx, 1
        int 21h
        ret
%include "pc_lib.inc"
program_end:

names:  db "AXBXCXDXSIDIBPSPDSESSSCSFLTP", 0
r_ax:   dw 0
r_bx:   dw 0
r_cx:   dw 0
r_dx:   dw 0
r_si:   dw 0
r_di:   dw 0
r_bp:   dw 0
r_sp:   dw 0
r_ds:   dw 0
r_es:   dw 0
r_ss:   dw 0
r_cs:   dw 0
r_fl:   dw 0
r_top:  dw 0
