# Entries from kld_boot's C++ (regparm(3), calll/retl) into 16-bit code: the
# boot sector's message routine (near call) and a device driver (far call).
        .code16
        .section .text.entries,"ax",@progbits

# void _DISPLAYMSG(const char* text /*eax*/)
        .globl  _DISPLAYMSG
        .type   _DISPLAYMSG, @function
_DISPLAYMSG:
        pushal
        movw    %ax, %si
        call    KELDOLOAD_DISPLAYMSG    # 16-bit near call: it returns with RET
        popal
        cld
        retl
        .size   _DISPLAYMSG, .-_DISPLAYMSG

# void _CALLDRIVER(uint16_t seg /*eax*/, uint16_t entry /*edx*/, RequestHeader* rq /*ecx*/)
        .globl  _CALLDRIVER
        .type   _CALLDRIVER, @function
_CALLDRIVER:
        pushal
        pushw   %ds
        pushw   %es
        pushw   %fs
        pushw   %gs
        pushw   %ax                     # the far address: segment, then offset
        pushw   %dx
        movw    %cx, %bx                # ES:BX = the request, in our segment
        movw    %ds, %ax
        movw    %ax, %es
        movw    %sp, %bp
        lcall   *(%bp)
        addw    $4, %sp
        popw    %gs
        popw    %fs
        popw    %es
        popw    %ds
        movzwl  %sp, %esp               # whatever the driver did to the upper half
        popal
        cld
        retl
        .size   _CALLDRIVER, .-_CALLDRIVER
        .section .note.GNU-stack,"",@progbits
