/* The shell's transient part: the commands, their data and both stacks, in
   a segment of their own from offset 100h, the header first. Code and
   read-only data come before the data, so that one checksum covers them;
   the data and the uninitialised data form the state that a program run
   saves and restores; the stacks come last. */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(_start)

SECTIONS
{
    . = 0x100;
    .text : {
        KEEP(*(.transient.header))
        *(.text.start)                  /* the start-up the resident part enters */
        *(.text .text.*)
    }
    .rodata : {
        *(.rodata .rodata.*)
        . = ALIGN(4);
    }
    __checked_end = .;
    .data : ALIGN(4) {
        __state_start = .;
        *(.data .data.*)
        . = ALIGN(4);
    }
    __image_end = .;
    .bss (NOLOAD) : ALIGN(4) {
        __bss_start = .;
        *(.bss .bss.*) *(COMMON)
        . = ALIGN(4);
        __bss_end = .;
        __state_end = .;
        /* The back door's stack, right below the main stack: an overflow of
           the main stack runs into it before it reaches any data. */
        . = ALIGN(16);
        *(.stack.*)
    }
    .stack (NOLOAD) : ALIGN(16) {
        __stack_bottom = .;
        . += STACK_SIZE;
        __stack_top = .;
    }
    __transient_end = ALIGN(16);
    ASSERT(__transient_end <= 0xFFF0, "the transient part does not fit in one 64 KB segment")
    ASSERT(__checked_end % 4 == 0 && __state_start == __checked_end, "state must follow the checked part")

    .init_array : { *(.init_array*) *(.ctors*) }
    ASSERT(SIZEOF(.init_array) == 0, "static constructors are not supported")
    /DISCARD/ : { *(.eh_frame*) *(.note*) *(.comment) *(.fini_array*) *(.dtors*) }
}
