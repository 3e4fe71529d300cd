// Programs run through the resident part: the transient part's changing
// state is copied into a DOS block for the program's run; afterwards the
// transient part is found whole where it was, moved or read again from the
// shell's file, and its state copied back, so that the command that ran
// the program goes on exactly where it stood.
#include "farmem.h"
#include "resident.h"

resident_record resident;

namespace {

constexpr uint16_t NO_FILE = 0xFFFF;
constexpr uint8_t ESC = 0x1b, BACKSPACE = 0x08;

const transient_header& header() { return resident.header; }
uint16_t state_bytes() { return uint16_t(header().state_end - header().state_start); }

// What went wrong in the last attempt to make the transient part whole.
enum class trouble : uint8_t { none, no_file, unreadable, no_memory };
trouble last_trouble = trouble::none;

// The code and read-only data from the shell's file into the segment,
// then checked.
bool reload(uint16_t segment) {
    if (!resident.path[0]) {
        last_trouble = trouble::no_file;
        return false;
    }
    last_trouble = trouble::unreadable;
    uint16_t f = open_shell_file();
    if (f == NO_FILE) return false;
    bool read = read_shell_file(f, resident.file_offset, segment, TRANSIENT_ORIGIN,
                                uint16_t(header().checked_end - TRANSIENT_ORIGIN));
    close_file(f);
    return read && transient_intact(segment);
}

// The path typed at the keyboard, through the BIOS; Esc keeps the old one.
void ask_for_path() {
    bios_print("path of the shell's file: ");
    char typed[SHELL_PATH_SIZE];
    uint8_t n = 0;
    for (;;) {
        char c = char(bios_key());
        if (c == '\r') break;
        if (c == ESC) {
            n = 0;
            break;
        }
        if (c == BACKSPACE) {
            if (n) {
                --n;
                bios_print("\b \b");
            }
        } else if (uint8_t(c) >= ' ' && n < SHELL_PATH_SIZE - 1) {
            typed[n++] = c;
            bios_putc(c);
        }
    }
    bios_print("\r\n");
    if (!n) return;
    typed[n] = 0;
    for (uint8_t i = 0; i <= n; ++i) resident.path[i] = typed[i];
}

// Says what is wrong and waits for a key: any key tries again, Esc first
// asks for the path of a copy of the shell.
void wait_for_shell_file() {
    bios_print("\r\n");
    if (last_trouble == trouble::no_memory) {
        bios_print("not enough memory for the shell's commands");
    } else if (last_trouble == trouble::no_file) {
        bios_print("cannot reload the shell's commands: its file is not known");
    } else {
        bios_print("cannot reload the shell's commands from ");
        bios_print(resident.path);
    }
    bios_print("\r\npress a key to try again, or Esc to name the shell's file\r\n");
    if (uint8_t(bios_key()) == ESC) ask_for_path();
}

// Makes the transient part whole at resident.transient or at a new place.
// Where it is still intact it stays, whoever owns its memory now (a program
// that stayed resident over it, or the one that called the back door);
// otherwise it is read again into memory the shell may write: its own place
// when that is free, else the highest free block of its size.
void settle() {
    for (;;) {
        uint16_t t = resident.transient;
        if (transient_intact(t)) return;
        if (resident.whole) {
            if (reload(t)) return;
        } else {
            uint16_t top = allocate(LAST_FIT, transient_paragraphs());
            if (top) {
                uint16_t s = uint16_t(top - TRANSIENT_ORIGIN / 16);
                bool loaded = reload(s);
                free_block(top);
                if (loaded) {
                    resident.transient = s;
                    return;
                }
            } else {
                last_trouble = trouble::no_memory;
            }
        }
        wait_for_shell_file();
    }
}

// The live part of each stack a program could overwrite, from the
// transient part's stack pointer at the EXEC call.
saved_state live_parts(uint16_t sp, uint8_t level) {
    const transient_header& h = header();
    saved_state s{};
    uint16_t from = uint16_t(sp & ~3u);
    if (sp >= h.backdoor_stack_bottom && sp < h.backdoor_stack_top) {
        s.door_from = from;
        s.door_to = h.backdoor_stack_top;
        // The back door called in the shell's own process: the main loop
        // waits somewhere on its stack.
        if (level == 0) {
            s.main_from = h.main_stack_bottom;
            s.main_to = h.main_stack_top;
        }
    } else {
        s.main_from = from;
        s.main_to = h.main_stack_top;
    }
    return s;
}

// Copies the state between the transient part and the saved block, one way
// or the other; the data only when `data`.
void copy_state(uint16_t block, const saved_state& s, bool to_block, bool data) {
    uint16_t t = resident.transient;
    uint16_t at = sizeof(saved_state);
    auto part = [&](uint16_t from, uint16_t to, bool wanted) {
        uint16_t n = uint16_t(to - from);
        if (wanted && n) {
            if (to_block) far_move(block, at, t, from, n);
            else far_move(t, from, block, at, n);
        }
        at = uint16_t(at + n);
    };
    part(header().state_start, header().state_end, data);
    part(s.main_from, s.main_to, true);
    part(s.door_from, s.door_to, true);
}

saved_state saved_header(uint16_t block) {
    saved_state s;
    far_read(&s, block, 0, sizeof s);
    return s;
}

uint16_t save_state(uint16_t sp, uint8_t level) {
    saved_state s = live_parts(sp, level);
    uint32_t bytes = sizeof s + state_bytes() + uint32_t(s.main_to - s.main_from) + uint32_t(s.door_to - s.door_from);
    s.paragraphs = uint16_t((bytes + 15) >> 4);
    uint16_t block = allocate(FIRST_FIT, s.paragraphs);
    if (!block) return 0;
    // Never over the transient part, whose state it is to hold.
    if (!resident.whole && overlaps_transient(block, s.paragraphs)) {
        free_block(block);
        return 0;
    }
    far_write(block, 0, &s, sizeof s);
    copy_state(block, s, true, true);
    return block;
}

// The block a damaged transient part was read into for a back-door line.
uint16_t door_block = 0;

}  // namespace

extern "C" uint32_t exec_program(uint16_t path, uint16_t block, uint16_t sp) {
    constexpr uint32_t FAILED_NO_MEMORY = 0x10000 | 8;
    uint8_t level = resident.exec_depth;
    if (level >= MAX_EXEC_LEVELS) return FAILED_NO_MEMORY;
    // Busy until the state is back: a Ctrl-C that DOS raises in the shell's
    // process meanwhile (at the EXEC call's entry, say) lets the shell go on.
    resident.working = 1;
    uint16_t saved = save_state(sp, level);
    if (!saved) {
        resident.working = 0;
        return FAILED_NO_MEMORY;
    }
    resident.saves[level] = saved;
    uint32_t result = run_exec(resident.transient, path, block);
    // A back-door line that this program's end abandoned: what it changed
    // of the state is in memory, not in the copy.
    bool abandoned = resident.backdoor_busy && resident.backdoor_depth > level;
    if (abandoned) {
        resident.backdoor_busy = 0;
        door_block = 0;   // it went with the program
    }
    uint16_t t = resident.transient;
    bool kept = abandoned && transient_intact(t);
    settle();
    copy_state(saved, saved_header(saved), false, !(kept && t == resident.transient));
    free_block(saved);
    resident.saves[level] = 0;
    // An Abort answered for the shell's own call (loading the program):
    // the command ends once the call has failed.
    if (resident.abort_requested) poke8(resident.transient, header().abort_flag, 1);
    resident.abort_requested = 0;
    resident.working = 0;
    return result;
}

// Before a back-door line: 0 when the transient part may run it. In the
// shell's own process its state is live; while a program runs, the state
// must still be the copy taken when it started, or the program uses that
// memory: then the line runs in memory DOS gives, or not at all.
extern "C" uint16_t backdoor_prepare() {
    resident.working = 1;
    uint8_t level = resident.exec_depth;
    resident.backdoor_depth = level;
    uint16_t t = resident.transient;
    bool whole = transient_intact(t);
    if (level > 0) {
        uint16_t saved = resident.saves[level - 1];
        saved_state s = saved_header(saved);
        uint16_t at = uint16_t(sizeof s + state_bytes());
        whole = whole && far_equal(t, header().state_start, saved, sizeof s, state_bytes()) &&
                far_equal(t, s.main_from, saved, at, uint16_t(s.main_to - s.main_from));
        if (!whole) {
            uint16_t top = allocate(LAST_FIT, transient_paragraphs());
            if (top) {
                uint16_t n = uint16_t(top - TRANSIENT_ORIGIN / 16);
                whole = reload(n);
                if (whole) {
                    resident.transient = n;
                    copy_state(saved, s, false, true);
                    door_block = top;
                } else {
                    free_block(top);
                }
            }
        }
    }
    if (!whole) bios_print("\r\nthe shell's commands are damaged: line not run\r\n");
    door_target[0] = header().backdoor;
    door_target[1] = resident.transient;
    resident.working = 0;
    return whole ? 0 : 1;
}

// After a back-door line: the program that called it goes on, and the
// state it left is what the copy must hold for that program's end.
extern "C" void backdoor_finish() {
    resident.working = 1;
    uint8_t level = resident.exec_depth;
    if (level > 0) {
        uint16_t saved = resident.saves[level - 1];
        far_move(saved, sizeof(saved_state), resident.transient, header().state_start, state_bytes());
    }
    if (door_block) free_block(door_block);
    door_block = 0;
    resident.working = 0;
}

// INT 22h: nothing of a command is left to go on with.
extern "C" void terminate_settle() {
    resident.working = 1;
    resident.exec_depth = 0;
    resident.exec_stack = uint16_t(reinterpret_cast<uintptr_t>(exec_stack_top));
    settle();
    resident.working = 0;
}
