/* The shell's resident part: from offset 100h of its prefix's segment. All
   of it lies in the file, its variables and stacks as zeros, since the
   transient part's image follows it there; the start-up code comes last,
   after what the shell keeps. */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(resident_entry)

SECTIONS
{
    . = 0x100;
    /* What the shell keeps: the code written for it, its texts, its record
       and its stacks. */
    .text : {
        *(.text.start)
        KEEP(*(.text.resident))         /* the entries, reached from the other part */
    }
    .rodata : { *(.rodata.resident) }
    .data : ALIGN(2) {
        *(.data.resident)
        . = ALIGN(16);
        *(.stack.resident)
        . = ALIGN(16);
    }
    /* What the shell keeps after start-up, counted from its prefix. */
    __resident_end = .;
    /* The start-up code and everything it calls, with their data. */
    .init : ALIGN(16) {
        *(.init.text .init.text.*)
        *(.text .text.*)
        *(.rodata .rodata.*)
        *(.data .data.*)
        *(.bss .bss.*) *(COMMON)
        . = ALIGN(16);
    }
    /* The transient part's image begins here in the file. */
    __resident_image_end = .;
    ASSERT(__resident_image_end % 16 == 0, "the transient part must begin at a paragraph")

    .init_array : { *(.init_array*) *(.ctors*) }
    ASSERT(SIZEOF(.init_array) == 0, "static constructors are not supported")
    /DISCARD/ : { *(.eh_frame*) *(.note*) *(.comment) *(.fini_array*) *(.dtors*) }
}
