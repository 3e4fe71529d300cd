// The environment block: NUL-terminated NAME=value entries, an empty entry
// at the end, reached by segment. Every access stays below env_size, so an
// inherited block without an end mark cannot lead a scan out of it.
#include "environment.h"
#include "farmem.h"
#include "../core/shell.h"
#include "../output/output.h"
#include "../core/text.h"

namespace {


// A byte of the block; past its end the block reads as NULs.
uint8_t env_byte(uint16_t position) {
    return position < env_size ? peek8(env_segment, position) : 0;
}

// The position just after the NUL of the entry at position (a scan by the
// string instruction, with ES at the block for its length).
uint16_t next_entry(uint16_t position) {
    if (position >= env_size) return env_size;
    uint32_t at = position, n = uint16_t(env_size - position);
    asm volatile("pushw %%es\n\tmovw %w3, %%es\n\trepne scasb\n\tpopw %%es"
                 : "+D"(at), "+c"(n) : "a"(0), "r"(env_segment) : "memory", "cc");
    return peek8(env_segment, uint16_t(at - 1)) == 0 ? uint16_t(at) : env_size;
}

}  // namespace

env_lookup find_env_var(const char* name) {
    uint16_t position = 0;
    while (env_byte(position)) {
        uint16_t i = 0;
        for (;;) {
            char want = upper_char(name[i]);
            char have = upper_char(char(env_byte(uint16_t(position + i))));
            if (!want || want != have) break;
            ++i;
            if (want == '=') return {true, position, i};
        }
        position = next_entry(position);
    }
    return {false, position, 0};
}

uint16_t delete_env_entry(uint16_t position) {
    if (!env_byte(position)) return position;
    uint16_t from = next_entry(position);
    uint16_t to = position;
    while (env_byte(from)) {   // copy entry by entry, each with its NUL
        uint8_t c;
        do {
            c = env_byte(from++);
            poke8(env_segment, to++, c);
        } while (c);
    }
    if (to < env_size) poke8(env_segment, to, 0);
    return to;
}

env_append append_env_text(uint16_t text_segment, const char* text, uint16_t position) {
    uint16_t offset = uint16_t(uintptr_t(text));
    uint32_t length = 0;
    while (length < env_size && peek8(text_segment, uint16_t(offset + length))) ++length;
    if (position >= env_size || length + 2 > uint32_t(env_size - position)) return {false, position};
    far_copy(env_segment, position, text_segment, offset, uint16_t(length));
    uint16_t end = uint16_t(position + length);
    poke8(env_segment, end, 0);
    poke8(env_segment, uint16_t(end + 1), 0);
    return {true, end};
}

bool report_env_full(bool ok) {
    if (!ok) report_error(msg_out_of_environment);
    return ok;
}
