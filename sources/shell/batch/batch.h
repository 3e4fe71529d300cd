// The batch context, reading and expanding batch lines, and the batch commands.
#pragma once
#include <stddef.h>
#include <stdint.h>
#include "../core/tokens.h"

// Every line a batch file or FOR hands to the line executor holds at most
// this many characters after expansion; a longer one is not run.
constexpr uint16_t EXPANDED_LINE_LIMIT = 128;
constexpr uint16_t TOO_LONG = 0xFFFF;   // what the expanders give for such a line

// The parameter texts of the longest command line (255 characters), one
// NUL for each token it can hold.
constexpr uint16_t PARAM_TEXT_SIZE = 320;
static_assert(PARAM_TEXT_SIZE >= 255 + TOKEN_CAPACITY, "every token of a line fits");
constexpr uint16_t BATCH_PATH_SIZE = 262;   // a full path as 7160h gives it, and its NUL

struct batch_frame {
    uint16_t param_slots[10];  // %0 to %9: positions in param_text, or 0
    int16_t param_count;
    uint16_t batch_handle;     // 0: no batch file, lines come from the console
    uint16_t call_position[2]; // low word, then high word: where a closed caller goes on
    uint16_t echo_flag;        // 1 on, 0 off
    uint16_t more_count;       // tokens past %9, which SHIFT brings in
    uint16_t more_next;        // the position of the first of them
    uint16_t caller_frame;     // the segment of the innermost saved frame, or 0
    uint16_t param_bytes;      // the bytes of param_text in use
    // Of a saved frame: the bytes of the batch file's name and of its FOR
    // loops that follow its parameter texts, and whether its file was
    // closed, to be opened again by name.
    uint16_t path_bytes;
    uint16_t for_bytes;
    uint16_t file_closed;
    // FOR loops of this level that go on before its next line (a CALL made
    // from them has ended): the block that holds them, 0 when none, and
    // where in it the next one and the last one's end lie.
    uint16_t pending_fors;
    uint16_t pending_next;
    uint16_t pending_end;
    char batch_path[BATCH_PATH_SIZE];   // the batch file's full name, to open it again
    char param_text[PARAM_TEXT_SIZE];
};
// A saved frame is the part before pending_fors, then the parameter texts
// in use, the name and the FOR loops; nothing more.
constexpr uint16_t SAVED_HEAD_SIZE = offsetof(batch_frame, pending_fors);
static_assert(offsetof(batch_frame, param_count) == 20 && offsetof(batch_frame, batch_handle) == 22 &&
              offsetof(batch_frame, call_position) == 24 && offsetof(batch_frame, echo_flag) == 28 &&
              offsetof(batch_frame, more_count) == 30 && offsetof(batch_frame, caller_frame) == 34 &&
              offsetof(batch_frame, param_bytes) == 36 && SAVED_HEAD_SIZE == 44 &&
              offsetof(batch_frame, batch_path) == 50 && offsetof(batch_frame, param_text) == 312,
              "batch frame layout");
static_assert(sizeof(batch_frame) == 632, "batch frame size");

extern batch_frame live_frame;
extern uint16_t frame_save_pointer;   // the main stack's top
extern int16_t call_depth;            // frames saved by CALL, each in a DOS memory block
inline uint16_t& echo_flag = live_frame.echo_flag;
inline uint16_t& batch_handle = live_frame.batch_handle;
inline int16_t& param_count = live_frame.param_count;

// The batch files are the shell's: during a back-door call, which runs
// while the program that made it is the current process, their handles are
// used with the shell made the current process for the while.
class shell_process_current {
    uint16_t caller_ = 0;
public:
    shell_process_current();
    ~shell_process_current();
};

// The batch file lifecycle.
enum class batch_mode : uint8_t { replace, nest };
bool start_batch(const char* path, token_list tokens, batch_mode mode);
void start_autoexec();
void end_batch();        // closes the active batch file; a caller saved by CALL comes back
void end_all_batches();  // every level ends, back to the console with echo on
void call_command(token_list args, int16_t count, char* first);

// FOR loops under way, each in the frame of the FOR command that runs it:
// the innermost is active_for, and each leads to the one it runs in. The
// places are offsets in the shell's segment, as a token entry's text is:
// every level of FOR has a node, on stacks that are short.
struct for_loop {
    uint16_t outer;        // the node of the loop this one runs in, or 0
    uint16_t element;      // the token entry of the element now run
    uint16_t close;        // the entry of the ")" behind the last element
    uint16_t command;
    uint16_t search;       // the open search of a wildcard element, or NO_SEARCH
    char variable;
};
static_assert(sizeof(for_loop) == 12, "FOR loop node");
extern for_loop* active_for;
// Set when a CALL made from FOR loops has taken where they stand into the
// caller's saved frame: every loop under way then ends, and goes on from
// there when the called file has ended.
extern bool for_suspended;
// What a CALL saves of the loops under way and of the live frame's
// pending ones (which go with them): its size, and writing it to far
// memory, which suspends the loops and gives the pending block back.
uint16_t for_state_bytes();
void save_for_state(uint16_t segment, uint16_t offset);
void drop_pending_fors();     // the live frame's, with its level: their searches close
void resume_pending_fors();   // runs the live frame's, before its next line

// Command-line input.
uint8_t next_line(uint8_t* buffer, uint16_t handle, uint16_t echo);
void read_console_line(uint8_t* buffer);   // buffer[0] = maximum; count in buffer[1]
enum class batch_read : uint8_t { end_of_file, line, too_long };
batch_read read_batch_line(uint8_t* buffer, uint16_t handle, uint16_t echo);
int16_t read_file_line(uint16_t handle, char* text);   // the length, or -1 at the end
bool strip_at_sign(char* text);

// Expansion, in place, bounded by EXPANDED_LINE_LIMIT: the new length or TOO_LONG.
uint16_t expand_line(char* text);
uint16_t substitute_for_var(char* text, char variable, const char* replacement);
void delete_chars(char* place, uint16_t n);

// The stack room (stack_room()) a nested command (IF's) or command line
// (FOR's) needs. A command: the dispatcher and the deepest command below it
// (DIR, with its path texts and line buffer), some 3.5 KB as
// scripts/stack-depth reports what runs below IF, and a margin of 512 bytes
// for interrupts. A line: that and the line executor's copy and token list.
constexpr uint16_t NESTED_COMMAND_STACK = 4096, NESTED_LINE_STACK = NESTED_COMMAND_STACK + 768;

// The batch commands.
void goto_command(token_list args, int16_t count, char* first);
void shift_command(token_list args, int16_t count, char* first);
void if_command(token_list args, int16_t count, char* first);
void for_command(token_list args, int16_t count, char* first);
void echo_command(token_list args, int16_t count, char* first);
void pause_command(token_list args, int16_t count, char* first);
void rem_command(token_list args, int16_t count, char* first);
