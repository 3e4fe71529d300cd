; An .EXE program (an MZ header made by hand): a data segment, a code
; segment and a stack segment beyond the file, two relocations (a segment
; value and a far jump). It reports what it was started with and exits
; with code 2Ah. The file is built as pc_exe.com; tests copy it as an .EXE.
        cpu 386
        org 0
header:
        db 'MZ'
        dw (file_end - header) % 512            ; bytes in the last page
        dw (file_end - header + 511) / 512      ; pages
        dw 2                                    ; relocations
        dw (image - header) / 16                ; header paragraphs
        dw STACK_PARAS + 0x10                   ; minimum paragraphs beyond the image
        dw 0xFFFF                               ; maximum
        dw STACK_SEG                            ; SS, relative to the image
        dw 0x0100                               ; SP
        dw 0                                    ; checksum
        dw start - code                         ; IP
        dw CODE_SEG                             ; CS, relative to the image
        dw relocations - header
        dw 0                                    ; overlay
relocations:
        dw fix_data - code, CODE_SEG
        dw fix_jump - code, CODE_SEG
        align 16, db 0
image:
data:
msg_reloc: db "data segment relocated", 13, 10, '$'
msg_jump:  db "far jump relocated", 13, 10, '$'
name_cs:   db "CS-PSP=$"
name_ss:   db "SS-PSP=$"
name_sp:   db "SP=$"
name_es:   db "ES-PSP=$"
name_psp:  db "62h-PSP=$"
crlf:      db 13, 10, '$'
        align 16, db 0
code:
CODE_SEG equ (code - image) / 16
start:
        mov bp, ds                              ; the prefix
        mov ax, DATA_SEG
fix_data equ $ - 2
        mov ds, ax
        mov dx, msg_reloc - data
        mov ah, 09h
        int 21h
        jmp CODE_SEG:after_jump - code
fix_jump equ $ - 2
after_jump:
        mov dx, msg_jump - data
        mov ah, 09h
        int 21h
        ; CS - PSP = 10h + CODE_SEG, SS - PSP = 10h + STACK_SEG, SP = 100h,
        ; ES = PSP, and 62h names the same prefix.
        mov ax, cs
        sub ax, bp
        call report_cs
        mov ax, ss
        sub ax, bp
        call report_ss
        mov ax, sp
        call report_sp
        mov ax, es
        sub ax, bp
        call report_es
        mov ah, 62h
        int 21h
        mov ax, bx
        sub ax, bp
        call report_psp
        mov ax, 4C2Ah
        int 21h

; Each report prints "NAME=XXXX" for AX.
%macro report 2
%1:     push ax
        mov dx, %2 - data
        mov ah, 09h
        int 21h
        pop ax
        jmp hex_line
%endmacro
        report report_cs, name_cs
        report report_ss, name_ss
        report report_sp, name_sp
        report report_es, name_es
        report report_psp, name_psp

hex_line:
        mov cx, 4
.digit: rol ax, 4
        push ax
        and al, 15
        add al, '0'
        cmp al, '9'
        jbe .out
        add al, 7
.out:   mov dl, al
        mov ah, 02h
        int 21h
        pop ax
        loop .digit
        mov dx, crlf - data
        mov ah, 09h
        int 21h
        ret

DATA_SEG equ (data - image) / 16
file_end:
STACK_SEG equ (file_end - image + 15) / 16
STACK_PARAS equ 0x10
