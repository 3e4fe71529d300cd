; The Keldo boot sector: finds KELDOBIO.SYS and KELDO.SYS at the head of the
; root directory, loads the first three sectors of KELDOBIO.SYS to 0070:0000h
; and jumps there. 8086 code. Assembled as a flat 512-byte sector (-f bin) or
; as an object for kld_boot, which carries it at offset 7C00h (-f elf32).
        cpu     8086
        bits    16
%ifidn __OUTPUT_FORMAT__, bin
        org     7C00h
%else
        section .bootsector progbits alloc exec write align=1
        global  KELDO_START, KELDOLOAD_DISPLAYMSG, KELDO_BOOTSECTOR_END
%endif

; Checks at assembly time that the next byte is at sector offset %1.
%macro  at_offset 1
        times   (%1) - ($ - $$) db 0
        times   ($ - $$) - (%1) db 0
%endmacro

LOADER_VARIABLES        equ     7BD4h           ; the record below, also the stack top
_ROOTDIRECTORY          equ     00h             ; offsets from BP = LOADER_VARIABLES
_SIZEROOTDIRECTORY      equ     04h
_READDRIVE              equ     06h
_READTRACK              equ     08h
_READSECTOR             equ     0Ah
_READHEAD               equ     0Ch
_DISKPARAMETERTABLE     equ     0Eh
DISK_TABLE_COPY         equ     LOADER_VARIABLES + _DISKPARAMETERTABLE
KELDO_READBUFFER        equ     0500h
KELDO_DOSLOADBUFFER     equ     0700h
KERNEL_SECTORS          equ     3

; A field of the sector, addressed from BP (the sector lies at BP + 2Ch).
%define F(name) bp + (name - $$) + (7C00h - LOADER_VARIABLES)

KELDO_START:
        jmp     short KELDO_LOAD
        nop
__BSOEMNAME             db      "Keldo6.0"
__BSBYTESPERSECTOR      dw      0
__BSSECTORSPERCLUSTER   db      0
__BSRESSECTORS          dw      0
__BSNUMCOPIESFAT        db      0
__BSMAXALLOCROOTDIR     dw      0
__BSMAXSECTORS          dw      0
__BSMEDIADESCRIPTOR     db      0
__BSSECTORSPERFAT       dw      0
__BSSECTORSPERTRACK     dw      0
__BSHEADS               dw      0
__BSHIDDENSECTORS       dd      0
__BSHUGESECTORS         dd      0
__BSDRIVENUMBER         db      0
                        db      0
__BSBOOTSIGNATURE       db      29h
__BSVOLUMEID            dd      0
__BSVOLUMELABEL         db      "NO NAME    "   ; no label, as FAT tools expect it
__BSFILESYSTEMTYPE      db      "FAT12   "

        at_offset 3Eh
KELDO_LOAD:
        cli
        cld
        xor     ax, ax
        mov     ds, ax
        mov     es, ax
        mov     ss, ax
        mov     sp, LOADER_VARIABLES
        mov     bp, sp
        xor     dh, dh
        mov     [bp + _READDRIVE], dx
        ; Our own copy of the diskette parameter table, with the vector on it.
        mov     bx, 1Eh * 4
        lds     si, [bx]
        lea     di, [bp + _DISKPARAMETERTABLE]
        mov     cx, 11
        rep     movsb
        mov     ds, ax
        mov     [bx], word DISK_TABLE_COPY
        mov     [bx + 2], ax
        sti
        mov     byte [bp + _DISKPARAMETERTABLE + 9], 0Fh        ; head settle time
        mov     cl, [F(__BSSECTORSPERTRACK)]
        mov     [bp + _DISKPARAMETERTABLE + 4], cl              ; sectors per track
        int     13h                                             ; AH = 0: reset
        jc      KELDOLOAD_ERROR
        ; A 16-bit sector count replaces the low word of the 32-bit one.
        mov     ax, [F(__BSMAXSECTORS)]
        test    ax, ax
        jz      .root
        mov     [F(__BSHUGESECTORS)], ax
.root:
        ; Root directory = FATs x sectors per FAT + hidden + reserved sectors.
        mov     al, [F(__BSNUMCOPIESFAT)]
        xor     ah, ah
        mul     word [F(__BSSECTORSPERFAT)]
        add     ax, [F(__BSHIDDENSECTORS)]
        adc     dx, [F(__BSHIDDENSECTORS) + 2]
        add     ax, [F(__BSRESSECTORS)]
        adc     dx, byte 0
        mov     [bp + _ROOTDIRECTORY], ax
        mov     [bp + _ROOTDIRECTORY + 2], dx
        mov     bx, KELDO_READBUFFER
        call    KELDOPERFORMREAD
        jc      KELDOLOAD_ERROR
        ; The first two entries must be the kernel files, in this order.
        mov     si, KELDO_KELDOBIOCOM
        mov     di, bx
        mov     cx, 11
        repe    cmpsb
        jne     KELDOLOAD_ERROR
        mov     di, KELDO_READBUFFER + 20h                      ; SI: the second name
        mov     cl, 11
        repe    cmpsb
        jne     KELDOLOAD_ERROR
        ; Root directory sectors = (entries + 15) / 16, without losing a carry.
        mov     ax, [F(__BSMAXALLOCROOTDIR)]
        add     ax, 15
        rcr     ax, 1
        mov     cl, 3
        shr     ax, cl
        mov     [bp + _SIZEROOTDIRECTORY], ax
        ; First sector of KELDOBIO.SYS = (cluster - 2) x sectors per cluster
        ; + root directory + its size. Clusters 0 (an empty file) and 1 hold
        ; no data: no sector would be the right one.
        mov     ax, [KELDO_READBUFFER + 1Ah]
        sub     ax, byte 2
        jb      KELDOLOAD_ERROR
        mov     cl, [F(__BSSECTORSPERCLUSTER)]
        xor     ch, ch
        mul     cx
        add     ax, [bp + _ROOTDIRECTORY]
        adc     dx, [bp + _ROOTDIRECTORY + 2]
        add     ax, [bp + _SIZEROOTDIRECTORY]
        adc     dx, byte 0
        mov     bx, KELDO_DOSLOADBUFFER
        mov     di, KERNEL_SECTORS
.next:
        call    KELDOPERFORMREAD
        jc      KELDOLOAD_ERROR
        add     bx, [F(__BSBYTESPERSECTOR)]
        add     ax, 1
        adc     dx, byte 0
        dec     di
        jnz     .next
        ; Hand-off: CH media, DL drive, AX:BX root directory, DS:SI the table.
        mov     ch, [F(__BSMEDIADESCRIPTOR)]
        mov     dl, [bp + _READDRIVE]
        mov     bx, [bp + _ROOTDIRECTORY]
        mov     ax, [bp + _ROOTDIRECTORY + 2]
        lea     si, [bp + _DISKPARAMETERTABLE]
        jmp     0070h:0000h

KELDOLOAD_ERROR:
        mov     si, KELDO_DISKERROR
        call    KELDOLOAD_DISPLAYMSG
        xor     ah, ah
        int     16h
        int     19h
        jmp     short KELDOLOAD_ERROR

; Reads absolute sector DX:AX to ES:BX from the boot drive. CF on failure.
; Keeps AX, BX, DX. A sector that CHS addressing cannot reach (a track
; number beyond 16 bits, a sector above 63, a head above 255, a cylinder
; above 1023, or a geometry of zero) fails without a read.
KELDOPERFORMREAD:
        push    ax
        push    dx
        cmp     dx, [F(__BSSECTORSPERTRACK)]
        jae     .fail                   ; the track number needs more than 16 bits
        div     word [F(__BSSECTORSPERTRACK)]
        inc     dx
        mov     [bp + _READSECTOR], dx
        cmp     dx, byte 63
        ja      .fail
        xor     dx, dx
        cmp     dx, [F(__BSHEADS)]
        je      .fail                   ; no heads
        div     word [F(__BSHEADS)]
        or      dh, dh
        jnz     .fail                   ; head above 255
        cmp     ax, 3FFh
        ja      .fail                   ; cylinder above 1023
        mov     dh, dl
        mov     ch, al
        mov     cl, 6
        shl     ah, cl
        or      ah, [bp + _READSECTOR]
        mov     cl, ah
        mov     dl, [bp + _READDRIVE]
        mov     ax, 0201h
        int     13h
        jnc     .done
        cmp     ah, 11h                 ; data corrected: CF clear after equal compare
        je      .done
.fail:
        stc
.done:
        pop     dx
        pop     ax
        ret

; Shows the NUL-terminated text at DS:SI with the BIOS teletype, page 0,
; attribute 07h. Near call; works in any segment.
KELDOLOAD_DISPLAYMSG:
        lodsb
        or      al, al
        jz      .done
        mov     ah, 0Eh
        mov     bx, 0007h
        int     10h
        jmp     short KELDOLOAD_DISPLAYMSG
.done:
        ret

        at_offset 17Ah
KELDO_KELDOBIOCOM       db      "KELDOBIOSYS"
        at_offset 185h
KELDO_KELDOCOM          db      "KELDO   SYS"
        at_offset 190h
KELDO_DISKERROR         db      "Not an Keldo system disk or disk error", 13, 10
                        db      "Press any key to continue...", 13, 10, 0
        at_offset 1D7h
        at_offset 1FEh
KELDO_BOOTSIGNATURE     db      55h, 0AAh
KELDO_BOOTSECTOR_END:
        at_offset 200h
%ifnidn __OUTPUT_FORMAT__, bin
        section .note.GNU-stack noalloc noexec nowrite progbits
%endif
