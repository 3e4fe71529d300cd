; Overwrites every byte of DOS memory beyond its own first 1 KB (and the
; paragraph after it, where the control block of the memory it gives back
; goes) with a pattern, as a program that uses all the memory it is given
; does, then
; exits with the decimal code its command tail gives. "code N" on standard
; output first. With "-b LINE" it overwrites the memory it was given and
; then hands LINE to INT 2Eh; with "-f LINE" it first gives that memory
; back to DOS (keeping its 1 KB), overwrites it all the same, and then
; hands LINE to INT 2Eh. "back" follows the INT 2Eh call.
        cpu 386
        org 100h
start:  mov sp, stack_top
        mov si, 81h
        call blanks
        xor bx, bx                      ; 0: exit with a code, 1: -b, 2: -f
        cmp byte [si], '-'
        jne .code
        mov bl, 1
        cmp byte [si + 1], 'b'
        je .mode
        mov bl, 2
.mode:  add si, 2
        call blanks
        mov [mode], bl
        mov [line_text], si
        jmp .trash
.code:  xor ax, ax                      ; the decimal code
.digit: mov cl, [si]
        sub cl, '0'
        cmp cl, 9
        ja .parsed
        imul ax, ax, 10
        add al, cl
        inc si
        jmp .digit
.parsed:
        mov [code], al
        mov dx, code_text
        mov ah, 09h
        int 21h
        movzx ax, byte [code]
        call decimal
        mov dx, crlf
        mov ah, 09h
        int 21h

.trash: mov di, [2]                     ; the paragraph past the memory DOS gave
        cmp byte [mode], 2
        jne .fill
        mov bx, 64                      ; -f: keep 1 KB, give the rest back
        mov ah, 4Ah
        int 21h
.fill:  mov ax, cs
        add ax, 65                      ; from 1 KB and a paragraph on
.para:  cmp ax, di
        jae .filled
        mov es, ax
        push di
        xor di, di
        mov cx, 8
        push ax
        mov ax, 0F4F4h                  ; HLT HLT
        rep stosw
        pop ax
        pop di
        inc ax
        jmp .para
.filled:
        push cs
        pop es
        cmp byte [mode], 0
        je .exit
        ; The counted line for INT 2Eh: the rest of the tail, to its CR.
        mov si, [line_text]
        mov di, line + 1
        xor cx, cx
.copy:  lodsb
        cmp al, 13
        je .copied
        stosb
        inc cx
        jmp .copy
.copied:
        mov al, 13
        stosb
        mov [line], cl
        mov si, line
        int 2Eh
        push cs
        pop ds
        mov dx, back_text
        mov ah, 09h
        int 21h
.exit:  mov al, [code]
        mov ah, 4Ch
        int 21h

blanks: cmp byte [si], ' '
        jne .done
        inc si
        jmp blanks
.done:  ret

; AX in decimal on standard output.
decimal:
        mov bx, 10
        xor cx, cx
.div:   xor dx, dx
        div bx
        push dx
        inc cx
        test ax, ax
        jnz .div
.out:   pop dx
        add dl, '0'
        mov ah, 02h
        int 21h
        loop .out
        ret

code_text:      db "code $"
back_text:      db "back", 13, 10, "$"
crlf:           db 13, 10, "$"
mode:           db 0
code:           db 0
line_text:      dw 0
line:           times 130 db 0
        align 2
                times 128 db 0
stack_top:
