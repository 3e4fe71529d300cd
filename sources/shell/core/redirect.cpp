// Redirection of standard input and output around a command.
#include "redirect.h"
#include "dos_calls.h"
#include "farmem.h"
#include "output/output.h"

namespace {

uint32_t job_file_table() { return peek32(dos_current_psp(), 0x34); }

}  // namespace

uint8_t get_std_entry(uint16_t handle) {
    uint32_t jft = job_file_table();
    return peek8(uint16_t(jft >> 16), uint16_t(jft + handle));
}

void put_back_std_entry(uint16_t handle, uint8_t entry) {
    if (entry == 0xFF) return;
    uint32_t jft = job_file_table();
    uint16_t seg = uint16_t(jft >> 16), off = uint16_t(jft);
    if (peek8(seg, uint16_t(off + handle)) == entry) return;
    // Another standard handle that refers to the entry lends its reference
    // count through a duplicate; only without one is the byte written.
    uint16_t size = peek16(dos_current_psp(), 0x32);
    for (uint16_t h = 0; h < size && h < 255; ++h) {
        if (h != handle && peek8(seg, uint16_t(off + h)) == entry && dos_force_duplicate(h, handle).ok) return;
    }
    dos_close(handle);
    poke8(seg, uint16_t(off + handle), entry);
}

void begin_redirections(redirect_record& r) { r.redirect_flags = 0; }

void apply_redirections(token_list, redirect_record&) {}

token_list end_command(token_list, redirect_record&) {
    set_paging(false);
    return nullptr;
}

void abandon_redirections() {}
