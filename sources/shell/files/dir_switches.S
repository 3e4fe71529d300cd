# DIR's switch table: letter, state word (kind 2: the entry lists value
# letters), the offset of the value letters, four zero bytes; FFh ends it.
# The value letters of /A and /O, each of which may follow a "-", are read
# by dir_options.cpp, which gives each its meaning by its place in the list:
# /A: folders, hidden, system, read-only, archive; /O: name, extension,
# folders first, size, date and time.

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
        .asciz  "-dhsra"
order_letters:
        .asciz  "-negsd"

        .section .note.GNU-stack,"",@progbits
