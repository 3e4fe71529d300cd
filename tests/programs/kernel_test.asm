; A stand-in for KELDOBIO.SYS: three sectors that report what the boot
; sector handed over, on the screen (BIOS teletype) and on the debug port
; E9h, then end the run: port F4h for a PC with a debug exit device, else
; HLT with interrupts off.
        cpu     386
        bits    16
        org     0

start:
        mov     [cs:saved + 0], ax
        mov     [cs:saved + 2], bx
        mov     [cs:saved + 4], cx
        mov     [cs:saved + 6], dx
        mov     [cs:saved + 8], si
        mov     [cs:saved + 10], di
        mov     [cs:saved + 12], bp
        mov     [cs:saved + 14], sp
        mov     [cs:saved + 16], cs
        mov     [cs:saved + 18], ds
        mov     [cs:saved + 20], es
        mov     [cs:saved + 22], ss
        mov     [cs:table_seg], ds
        mov     [cs:table_off], si
        push    cs
        pop     ds
        mov     si, msg_kernel
        call    print
        mov     si, names
        mov     di, saved
        mov     cx, 12
.reg:
        call    print           ; " AX="
        mov     ax, [di]
        call    print_hex
        add     di, 2
        loop    .reg
        mov     si, crlf
        call    print
        ; The diskette parameter table copy: the INT 1Eh vector points at it,
        ; its sectors-per-track byte is the disk's, its head settle time 0Fh,
        ; and its other nine bytes are the BIOS's own table, which INT 13h
        ; AH=08h still names.
        xor     ax, ax
        mov     es, ax
        mov     si, msg_table_bad
        mov     ax, [es:1Eh * 4]
        cmp     ax, [table_off]
        jne     .table_done
        mov     ax, [es:1Eh * 4 + 2]
        cmp     ax, [table_seg]
        jne     .table_done
        push    ds
        lds     bx, [table_off]
        mov     al, [bx + 4]
        mov     ah, [bx + 9]
        pop     ds
        cmp     al, [es:7C18h]
        jne     .table_done
        cmp     ah, 0Fh
        jne     .table_done
        push    si
        mov     ah, 08h
        mov     dl, [saved + 6]         ; the boot drive
        xor     di, di
        int     13h                     ; ES:DI = the BIOS's table
        pop     si
        jc      .table_restore
        push    ds
        lds     bx, [cs:table_off]
        xor     cx, cx
.table_byte:
        cmp     cx, 4
        je      .table_next
        cmp     cx, 9
        je      .table_next
        mov     al, [bx]
        cmp     al, [es:di]
        jne     .table_differs
.table_next:
        inc     bx
        inc     di
        inc     cx
        cmp     cx, 11
        jb      .table_byte
        mov     si, msg_table_ok
.table_differs:
        pop     ds
.table_restore:
        xor     ax, ax
        mov     es, ax
.table_done:
        call    print
        ; All three sectors are there, in order.
        mov     si, msg_sectors_bad
        cmp     word [sector2], 'S2'
        jne     .sectors_done
        cmp     word [sector3], 'S3'
        jne     .sectors_done
        mov     si, msg_sectors_ok
.sectors_done:
        call    print
        ; The boot sector is still at 0000:7C00h.
        mov     si, msg_boot_bad
        cmp     word [es:7DFEh], 0AA55h
        jne     .boot_done
        cmp     dword [es:7C03h], 'Keld'
        jne     .boot_done
        mov     si, msg_boot_ok
.boot_done:
        call    print
        ; The 32-bit sector count of the boot sector, as the loader left it.
        mov     si, msg_huge
        call    print
        mov     ax, [es:7C22h]
        call    print_hex
        mov     ax, [es:7C20h]
        call    print_hex
        mov     si, crlf
        call    print
        mov     al, 0
        out     0F4h, al        ; debug exit device: ends the emulator
        cli
        hlt
        jmp     $

; Shows the text at DS:SI on the screen and on port E9h.
print:
        push    ax
        push    bx
.next:
        lodsb
        or      al, al
        jz      .done
        out     0E9h, al
        mov     ah, 0Eh
        mov     bx, 0007h
        int     10h
        jmp     .next
.done:
        pop     bx
        pop     ax
        ret

print_hex:
        push    si
        push    cx
        mov     cx, 4
.digit:
        rol     ax, 4
        push    ax
        and     al, 0Fh
        add     al, '0'
        cmp     al, '9'
        jbe     .show
        add     al, 'A' - '9' - 1
.show:
        mov     [hex_char], al
        mov     si, hex_char
        call    print
        pop     ax
        loop    .digit
        pop     cx
        pop     si
        ret

        times   512 - ($ - $$) db 0
sector2         db      "S2"

; Data in the second sector: the loader brings all three.
msg_kernel      db      "kernel", 0
names           db      " AX=", 0, " BX=", 0, " CX=", 0, " DX=", 0, " SI=", 0, " DI=", 0
                db      " BP=", 0, " SP=", 0, " CS=", 0, " DS=", 0, " ES=", 0, " SS=", 0
crlf            db      13, 10, 0
msg_table_ok    db      "table ok", 13, 10, 0
msg_table_bad   db      "table wrong", 13, 10, 0
msg_sectors_ok  db      "sectors ok", 13, 10, 0
msg_sectors_bad db      "sectors missing", 13, 10, 0
msg_boot_ok     db      "boot sector ok", 13, 10, 0
msg_boot_bad    db      "boot sector missing", 13, 10, 0
msg_huge        db      "sectors=", 0
hex_char        db      0, 0
saved           times 12 dw 0
table_off       dw      0
table_seg       dw      0

        times   1024 - ($ - $$) db 0
sector3         db      "S3"
        times   1536 - ($ - $$) db 0
