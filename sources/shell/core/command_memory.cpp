// The one DOS memory block a command may hold while it runs.
#include "command_memory.h"
#include "dos_calls.h"

namespace {

uint16_t held_segment = 0;
uint16_t held_owner = 0;   // the process that was current when it was taken

}  // namespace

uint16_t take_command_block(uint16_t paragraphs) {
    if (held_segment) return 0;
    DosResult block = dos_allocate(paragraphs);
    if (!block.ok) return 0;
    held_segment = block.value;
    held_owner = dos_current_psp();
    return held_segment;
}

void give_back_command_block(uint16_t segment) {
    if (segment == 0 || segment != held_segment) return;
    dos_free(segment);
    held_segment = 0;
}

void reclaim_command_block() {
    if (held_segment && held_owner == dos_current_psp()) dos_free(held_segment);
    held_segment = 0;
}
