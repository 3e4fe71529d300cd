/* Tiny-model .COM: code, data and stack in one 64 KB segment, origin 100h.
   A program may set STACK_SIZE before including this script. */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(_start)

SECTIONS
{
    . = 0x100;
    .text : {
        *(.text.start)
        *(.text .text.*)
    }
    .rodata : { *(.rodata .rodata.*) }
    .data : { *(.data .data.*) }
    __image_end = .;
    .bss (NOLOAD) : ALIGN(4) {
        __bss_start = .;
        *(.bss .bss.*) *(COMMON)
        /* The program's other stacks (.stack.NAME, for its interrupt
           entries) come last, right below the main stack: an overflow of
           the main stack runs into them before it reaches any data. */
        . = ALIGN(16);
        *(.stack.*)
        __bss_end = .;
    }
    .stack (NOLOAD) : ALIGN(16) {
        __stack_bottom = .;
        . += DEFINED(STACK_SIZE) ? STACK_SIZE : 0x1000;
        __stack_top = .;
    }
    /* Paragraphs the program needs, counted from its prefix at offset 0. */
    __program_paragraphs = (__stack_top + 15) / 16;
    ASSERT(__stack_top <= 0xFFF0, "program does not fit in one 64 KB segment")

    /* No static constructors: there is nothing to run them. */
    .init_array : { *(.init_array*) *(.ctors*) }
    ASSERT(SIZEOF(.init_array) == 0, "static constructors are not supported")

    /DISCARD/ : { *(.eh_frame*) *(.note*) *(.comment) *(.fini_array*) *(.dtors*) }
}
