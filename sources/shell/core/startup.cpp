// Start-up: command-tail switches, memory, environment, vectors, banner.
#include "batch/batch.h"
#include "dos_calls.h"
#include "entries.h"
#include "environment/environment.h"
#include "farmem.h"
#include "psp.h"
#include "output/output.h"
#include "shell.h"
#include "stack_guard.h"
#include "text.h"
#include "transient.h"

uint16_t psp_segment = 0;
uint16_t env_segment = 0;
uint16_t env_size = 0x0800;
uint32_t saved_ctrl_c_vector = 0;
uint32_t saved_backdoor_vector = 0;
uint32_t saved_critical_vector = 0;
uint8_t* line_buffer = nullptr;

extern "C" char __stack_top[];
extern "C" uint16_t resident_exec_far[2];

namespace {

constexpr uint16_t LINE_BUFFER_SIZE = 132;
constexpr uint16_t PSP_ENVIRONMENT = offsetof(ProgramPrefix, environment);
constexpr uint16_t PSP_TAIL = offsetof(ProgramPrefix, tail_length);

uint8_t disk_transfer_area[128];

// The environment of last resort, inside the shell's own segment, for a
// shell that inherits no block and cannot allocate one.
constexpr uint16_t FALLBACK_ENV_SIZE = 160;
alignas(16) uint8_t fallback_environment[FALLBACK_ENV_SIZE];

// /E:size sets the size of a new environment block; /C and any other
// letter are accepted without effect.
void parse_switches() {
    char tail[128];
    uint8_t n = peek8(psp_segment, PSP_TAIL);
    if (n > 126) n = 126;
    far_read(tail, psp_segment, PSP_TAIL + 1, n);
    tail[n] = 0;
    for (const char* p = tail; *p;) {
        if (*p++ != '/') continue;
        char letter = upper_char(*p);
        if (letter == 'E') {
            if (*++p) ++p;   // the ":" is not examined
            uint16_t size = 0;
            while (*p >= '0' && *p <= '9') size = uint16_t(size * 10 + (*p++ - '0'));
            if (size >= 160 && size < 32768) env_size = size;
        } else if (letter == 'C') {
            ++p;
        }
    }
}

void set_up_environment() {
    uint16_t inherited = env_segment;
    bool empty = inherited != 0 && peek8(inherited, 0) == 0 && peek8(inherited, 1) == 0;
    if (inherited != 0 && !empty) return;
    DosResult block = dos_allocate(uint16_t(env_size / 16));
    if (!block.ok) return;
    env_segment = block.value;
    far_zero(env_segment, 0, uint16_t(env_size & ~15u));
    if (!empty) return;
    // Size the block as the allocation made it before appending to it.
    env_size = uint16_t(env_size & ~15u);
    env_append a = append_env_text(own_segment(), "COMSPEC=", 0);
    if (a.ok) append_env_text(inherited, reinterpret_cast<const char*>(4), a.position);
}

// The size of the block as its memory control block records it.
void measure_environment() {
    if (env_segment == 0) {
        env_segment = uint16_t(own_segment() + offset_of(fallback_environment) / 16);
        env_size = FALLBACK_ENV_SIZE;
        return;
    }
    uint16_t mcb = uint16_t(env_segment - 1);
    uint8_t kind = peek8(mcb, 0);
    if (kind == 'M' || kind == 'Z') {
        uint32_t size = uint32_t(peek16(mcb, 3)) * 16;
        env_size = size > 0xFFF0 ? 0xFFF0 : uint16_t(size);
        return;
    }
    // No control block: only what the block already holds is known to be there.
    uint16_t i = 0;
    while (i < 0x7FFE && !(peek8(env_segment, i) == 0 && (i == 0 || peek8(env_segment, uint16_t(i - 1)) == 0))) ++i;
    env_size = uint16_t(i + 1);
}

}  // namespace

void set_shell_dta() { dos_set_dta(disk_transfer_area); }

// Runs on the main stack, below the line buffer. The resident part has
// shrunk the shell's memory block already: to itself, with this part at the
// top of memory, or to the whole shell.
extern "C" [[noreturn]] void shell_start() {
    echo_flag = 1;
    param_count = 0;
    psp_segment = dos_current_psp();
    resident_exec_far[1] = psp_segment;
    parse_switches();
    line_buffer[1] = 0;

    env_segment = peek16(psp_segment, PSP_ENVIRONMENT);
    set_up_environment();
    measure_environment();

    set_shell_dta();
    saved_ctrl_c_vector = dos_get_vector(0x23);
    saved_backdoor_vector = dos_get_vector(0x2E);
    saved_critical_vector = dos_get_vector(0x24);
    dos_set_vector(0x23, psp_segment, offset_of(resident_ctrl_c));
    dos_set_vector(0x22, psp_segment, offset_of(resident_terminate));
    dos_set_vector(0x24, psp_segment, offset_of(resident_critical));

    clear_screen();
    print_text(version_banner);
    print_text(banner_notice);
    start_autoexec();
    enter_main_loop();
}

// The stack crt0 gave us overlaps the line buffer: place it, then continue
// on the stack below it. The frames CALL saves live in DOS memory.
extern "C" void dos_main() {
    arm_stacks();
    uintptr_t top = reinterpret_cast<uintptr_t>(__stack_top);
    line_buffer = reinterpret_cast<uint8_t*>(top - LINE_BUFFER_SIZE);
    frame_save_pointer = uint16_t(top - LINE_BUFFER_SIZE);
    run_on_main_stack(shell_start);
}
