/* kld_boot's tiny-model .COM: as every program's (sources/dos/com.ld), and the
   boot sector image at offset 7C00h of the program's own segment, where the
   BIOS later loads it, so that its field offsets and message addresses are
   the same in both places. Uninitialised data and the stack follow it. */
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
    /* The program's initialised data goes with its constants (a .COM has
       no protection), so that the output section .data, which the build
       copies into the .COM with .text and .rodata, is the boot sector alone,
       at its fixed address; the gap before it is copied as zeros. */
    .rodata : {
        *(.rodata .rodata.*)
        *(.data .data.*)
    }
    ASSERT(. <= 0x7C00, "the program's code and data reach the boot sector")
    .data 0x7C00 : {
        KELDO_BOOTSECTOR = .;
        KEEP(*(.bootsector))
    }
    ASSERT(KELDO_START == 0x7C00, "the boot sector is not at offset 7C00h")
    ASSERT(KELDO_BOOTSECTOR_END - KELDO_START == 512, "the boot sector is not 512 bytes")
    __image_end = .;
    .bss (NOLOAD) : ALIGN(4) {
        __bss_start = .;
        *(.bss .bss.*) *(COMMON)
        __bss_end = .;
    }
    .stack (NOLOAD) : ALIGN(16) {
        . += DEFINED(STACK_SIZE) ? STACK_SIZE : 0x1000;
        __stack_top = .;
    }
    KELDO_WRITESTUB_STACK = __stack_top;
    __program_paragraphs = (__stack_top + 15) / 16;
    ASSERT(__stack_top <= 0xFFF0, "program does not fit in one 64 KB segment")

    .init_array : { *(.init_array*) *(.ctors*) }
    ASSERT(SIZEOF(.init_array) == 0, "static constructors are not supported")

    /DISCARD/ : { *(.eh_frame*) *(.note*) *(.comment) *(.fini_array*) *(.dtors*) }
}
