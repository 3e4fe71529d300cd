; LOCK before instructions that may and may not take it. The first letter
; of the command tail picks a case; each refused LOCK ends the program with
; keldo-pc's invalid opcode report, after AX is set to 1234h by the
; instruction before it (in the same stretch of straight code). The others
; print "done".
;   a  LOCK CMP [BX],AX after MOV AX,1234h
;   b  the same bytes stored by the program in its data, then called
;   c  66h F0h CMP: LOCK after another prefix
;   d  LOCK MOV after three other prefixes (ES, operand and address size)
;   e  LOCK before each instruction that takes it, with a memory destination
;   f  LOCK ADD that has run, changed into LOCK CMP by a store, run again
;   g  LOCK CMP stored in the data, changed into LOCK ADD, then called
;   h  LOCK CMPSB
;   i  LOCK CMP stored in the data, its LOCK then changed into NOP, called
        cpu 586
        org 100h
start:  mov bx, data
        call tail_letter
        cmp al, 'a'
        je case_a
        cmp al, 'b'
        je case_b
        cmp al, 'c'
        je case_c
        cmp al, 'd'
        je case_d
        cmp al, 'e'
        je case_e
        cmp al, 'f'
        je case_f
        cmp al, 'g'
        je case_g
        cmp al, 'h'
        je case_h
        cmp al, 'i'
        je case_i
        jmp done

case_a: mov ax, 1234h
        db 0F0h, 39h, 07h                ; lock cmp [bx], ax
        jmp done

case_b: mov word [buffer], 34B8h        ; mov ax, 1234h
        mov word [buffer + 2], 0F012h    ; lock
        mov word [buffer + 4], 0739h     ; cmp [bx], ax
        mov byte [buffer + 6], 0C3h      ; ret
        call buffer
        jmp done

case_c: mov ax, 1234h
        db 66h, 0F0h, 39h, 07h           ; lock cmp [bx], eax
        jmp done

case_d: mov ax, 1234h
        db 26h, 66h, 67h, 0F0h, 8Bh, 03h ; lock mov eax, es:[ebx]
        jmp done

case_e: lock add [bx], ax
        lock or byte [bx], 1
        lock adc [bx], ax
        lock sbb [bx], ax
        lock and [bx], ax
        lock sub word [bx], 1
        lock xor [bx], ax
        lock xchg [bx], ax
        lock not word [bx]
        lock neg byte [bx]
        lock inc word [bx]
        lock dec byte [bx]
        lock bts [bx], ax
        lock btr word [bx], 3
        lock btc [bx], ax
        lock cmpxchg [bx], cx
        mov eax, [bx]
        mov edx, [bx + 4]
        lock cmpxchg8b [bx]
        lock xadd [bx], ax
        db 66h, 0F0h, 0Fh, 0C1h, 07h     ; lock xadd [bx], eax with the size prefix first
        jmp done

case_f: mov cx, 2
f_loop: mov ax, 1234h
patch:  lock add [bx], ax
        mov byte [patch + 1], 39h        ; now lock cmp [bx], ax
        loop f_loop
        jmp done

case_g: mov word [buffer], 0F090h        ; nop; lock
        mov word [buffer + 2], 0739h     ; cmp [bx], ax
        mov byte [buffer + 4], 0C3h      ; ret
        mov byte [buffer + 2], 01h       ; add [bx], ax
        call buffer
        jmp done

case_h: mov ax, 1234h
        mov si, bx
        mov di, bx
        db 0F0h, 0A6h                    ; lock cmpsb
        jmp done

case_i: mov word [buffer], 0F090h        ; nop; lock
        mov word [buffer + 2], 0739h     ; cmp [bx], ax
        mov byte [buffer + 4], 0C3h      ; ret
        mov byte [buffer + 1], 90h       ; nop
        call buffer
        jmp done

done:   call say
        db "done", 13, 10, 0
        mov ax, 4C00h
        int 21h

%include "pc_lib.inc"
program_end:

        align 16
data:   dd 0, 0
buffer: times 16 db 90h
