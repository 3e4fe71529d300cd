# DIR's switch table: letter, state word (kind 2: the entry lists value
# letters), the offset of the value letters, four zero bytes; FFh ends it.
# /A and /O carry their letters, which no step reads yet.

        .macro  switch letter, kind=0, values=0
        .byte   \letter
        .word   \kind, \values
        .long   0
        .endm

        .section .data.dir_switches,"aw",@progbits
        .globl  dir_switches
dir_switches:
        switch  'p'
        switch  'w'
        switch  'a', 2, attribute_letters
        switch  'o', 2, order_letters
        switch  's'
        switch  'l'
        switch  'b'
        .byte   0xff

        .section .rodata.dir_switches,"a",@progbits
attribute_letters:
        .asciz  "-dnsra"
order_letters:
        .asciz  "-negsd"

        .section .note.GNU-stack,"",@progbits
