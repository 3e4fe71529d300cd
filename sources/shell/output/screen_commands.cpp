// CLS and VER.
#include "output.h"
#include "../files/validate.h"
#include "dos.h"

// To a file, CLS writes a form feed, which is what clears a printed page.
void cls_command(token_list args, int16_t count, char* first) {
    if (!stdout_is_device()) {
        dos_putc(0x0C);   // DOS character output goes to standard output
        return;
    }
    clear_screen();
}

void ver_command(token_list args, int16_t count, char* first) {
    if (!validate_no_arguments(args).ok) return;
    print_newline();
    print_text(version_banner);
    print_text(banner_notice);
}
