// keldo-pc's DOS kernel: state shared by the INT 21h services.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include "machine/clock.h"
#include "bios/console.h"
#include "dos/dos_console.h"
#include "fs/dos_errors.h"
#include "fs/file_object.h"
#include "machine/guest.h"
#include "machine/machine.h"

class Dos;
class Drives;

// One entry of the system file table: the host object and the guest mirror.
struct SftEntry {
    std::shared_ptr<FileObject> file;
    uint16_t refs = 0;
    uint16_t open_mode = 0;
    uint32_t pos = 0;
    uint16_t owner_psp = 0;
    bool raw = false;          // a device in raw (binary) mode: no editing, echo, tabs or Ctrl-C
};

// Program segment prefix offsets.
namespace psp {
constexpr uint16_t INT20 = 0x00, MEMORY_TOP = 0x02, TERMINATE = 0x0A, CTRL_C = 0x0E,
                   CRITICAL = 0x12, PARENT = 0x16, JFT = 0x18, ENVIRONMENT = 0x2C,
                   SAVED_STACK = 0x2E, JFT_SIZE = 0x32, JFT_POINTER = 0x34, PREVIOUS = 0x38,
                   DOS_CALL = 0x50, FCB1 = 0x5C, FCB2 = 0x6C, TAIL = 0x80;
constexpr uint16_t DEFAULT_JFT_SIZE = 20;
}

// Fixed places of DOS data in the DOS data segment.
namespace dosdata {
constexpr uint16_t LIST_OF_LISTS = 0x0040;   // ES:BX of 52h; the first MCB word sits at -2
constexpr uint16_t CON_HEADER = 0x0100;      // character device headers, 18 bytes each
constexpr uint16_t SFT_FIRST = 0x0200;       // first table block: 5 entries
constexpr uint16_t SFT_ENTRY_SIZE = 0x41;
constexpr uint16_t SFT_FIRST_COUNT = 5;
constexpr uint16_t SFT_SECOND = 0x0400;      // second block
constexpr uint16_t SFT_SECOND_COUNT = 95;
constexpr uint16_t DPB_AREA = 0x2000;        // drive parameter blocks, 0x40 each
constexpr uint16_t SWAP_AREA = 0x2800;       // scratch for services, up to the memory arena
constexpr uint16_t SWAP_AREA_SIZE = 0x1000;
static_assert(layout::DOS_SEG + (SWAP_AREA + SWAP_AREA_SIZE) / 16 <= layout::FIRST_MCB,
              "DOS data overlaps the memory arena");
}

class Dos {
public:
    Dos(Machine& m, Console& con, Screen& screen, Clock& clock);
    ~Dos();

    Machine& m;
    Console& con;
    Screen& screen;
    Clock& clock;
    std::unique_ptr<Drives> drives;

    // INT 21h dispatch by AH; handlers dispatch further on AL themselves.
    using Handler = std::function<void(Cpu&)>;
    std::array<Handler, 256> int21;
    void on(uint8_t ah, Handler h) { int21[ah] = std::move(h); }

    // Processes and memory.
    static constexpr uint16_t VERSION = 0x0A07;   // 7.10, as 30h gives it (AL major, AH minor)
    uint16_t current_psp = 0;
    uint16_t root_psp = 0;
    RealAddr dta{0, 0x80};
    uint16_t return_code = 0;          // type << 8 | code, as 4Dh answers it
    uint8_t switch_char = '/';
    bool verify = false, break_check = false;
    uint16_t country = 1;

    // Memory control blocks.
    uint8_t alloc_strategy = 0;        // 0 first fit, 1 best fit, 2 last fit
    uint16_t mcb_alloc(uint16_t paragraphs, uint16_t owner, uint16_t& largest);   // 0: none
    uint16_t mcb_largest();                                                      // largest free block
    uint16_t mcb_shortage();   // the error of a failed allocation: 7 for a broken chain, else 8
    uint16_t mcb_free(uint16_t segment);                                         // 0 or error
    uint16_t mcb_resize(uint16_t segment, uint16_t paragraphs, uint16_t& largest);
    void mcb_free_owned_by(uint16_t owner);
    void mcb_set_name(uint16_t segment, const std::string& name);

    // The system file table and the current process's job file table.
    std::vector<SftEntry> sft;
    RealAddr sft_address(uint16_t index) const;
    void sft_sync(uint16_t index);                 // refresh the guest mirror of an entry
    int sft_alloc(std::shared_ptr<FileObject> f, uint16_t open_mode);   // -1: table full
    // An open takes its entry and handle before it changes anything on a
    // disk, so that one that cannot have them fails with the disk as it was:
    // the entry is held empty until filled, or given back with sft_release.
    int sft_reserve();                             // -1: table full
    void sft_fill(uint16_t index, std::shared_ptr<FileObject> f, uint16_t open_mode);
    void sft_release(uint16_t index);              // drop one reference
    RealAddr jft_address(uint16_t psp_seg) const;
    uint16_t jft_size(uint16_t psp_seg) const;
    // The system file number of a handle of the current process, or -1.
    int handle_entry(uint16_t handle) const;
    // A new handle of the current process for an entry (takes a reference).
    int handle_alloc(uint16_t sft_index);          // -1: no free handle
    void handle_unset(uint16_t handle);            // frees a handle without touching its entry
    uint16_t handle_close(uint16_t handle);        // 0 or error
    std::shared_ptr<FileObject> console_device, nul_device;

    // Console services shared with the CON device.
    // Reads a line with DOS's editing keys and echo into text (at most max-1
    // characters before the Enter). With echo_stdout (0Ah) the echo goes to
    // standard output and text holds the template on entry; otherwise (CON)
    // to the console, and the template is the line CON read last. False
    // when a Ctrl-C took over or the run ended.
    bool read_line(Cpu& c, std::string& text, unsigned max, bool echo_stdout = false);
    LineInput line_input;
    bool console_out(Cpu& c, uint8_t ch);      // Ctrl-C check, then console_put; false: Ctrl-C took over
    void console_put(uint8_t ch);              // to the console, tabs expanded
    bool check_ctrl_c(Cpu& c);                 // true when a Ctrl-C took over
    void ctrl_c(Cpu& c);                       // "^C", then INT 23h for the caller
    Cpu entry;                                 // registers at the INT 21h call being served
    CriticalError critical;                    // a disk error the call being served met
    unsigned column = 0;                       // console output column, for tabs and editing
    bool raw_io = false;                       // the handle read or write in progress is raw
    // Standard input and output as the character services use them (handles
    // 0 and 1 of the current process: the keyboard and the console, or
    // whatever they were redirected to).
    int stdin_char(Cpu& c, bool check);        // -1: Ctrl-C took over or the run ended
    bool stdout_char(Cpu& c, uint8_t ch, bool check, bool cooked = true);
    bool stdin_is_console() const;
    // The keyboard, an extended key as 00h and then (scan set) its scan code.
    uint8_t next_key(bool& scan);
    int extended_scan = -1;                    // second half of an extended key

    // Where a program's INT 23h handler returns: the stack position of the
    // interrupted INT 21h call, so that IRET and RETF can be told apart.
    struct CtrlCReturn {
        uint16_t ss, sp, psp;
    };
    std::vector<CtrlCReturn> ctrl_c_returns;
    // The critical-error path: a call that failed on a disk error enters
    // INT 24h instead of returning; these are the handlers entered so far.
    void critical_error(Cpu& c);
    struct CriticalReturn : CtrlCReturn {
        uint16_t failed_with;   // the call's error when the handler answers fail
    };
    std::vector<CriticalReturn> critical_returns;

    // Programs.
    struct ExecParams {
        std::string path;                  // as given by the caller
        uint16_t env_segment = 0;          // 0: a copy of the parent's
        std::vector<uint8_t> tail;         // count byte, text, CR
        std::array<uint8_t, 16> fcb1{}, fcb2{};
    };
    uint16_t exec(Cpu& c, const ExecParams& p);          // 0 or error; on success c runs the child
    // 4B00h and 714Bh: DS:DX path, ES:BX parameter block. A path of more
    // than MAX_EXEC_PATH characters fails with error 3.
    static constexpr size_t MAX_EXEC_PATH = 259;
    void exec_service(Cpu& c);
    // Ends the current program (type 0 normal, 1 Ctrl-C, 2 critical error,
    // 3 resident with keep_paragraphs kept); c continues in the parent.
    // The first program ends the run with its return code, or with
    // EXIT_CRITICAL_ABORT when a critical error's abort ended it.
    void terminate(Cpu& c, uint8_t code, uint8_t type, int keep_paragraphs = -1);
    static constexpr uint8_t TERMINATED_BY_CRITICAL_ERROR = 2;
    static constexpr int EXIT_CRITICAL_ABORT = 6;
    uint16_t make_environment(const std::vector<uint8_t>& vars, const std::string& program,
                              uint16_t owner);
    // Starts the first program (no parent) with the given environment entries.
    bool start_first_program(const std::string& dos_path, const std::string& tail,
                             const std::vector<std::string>& env, std::string& error);
    std::map<uint16_t, std::string> program_paths;   // host path by PSP, for fault reports

    // 29h: parses a file name at text into an unopened control block; text
    // moves past the name. AL's answer: 0, 1 (wildcards) or FFh (bad drive).
    uint8_t parse_fcb_name(RealAddr& text, RealAddr fcb, uint8_t options);

    // IOCTL subfunctions beyond the handle ones (4408h, 4409h...), by the drive services.
    Handler ioctl_drive;
    // The long-file-name services (AH=71h) other than 714Bh, by the file services.
    Handler lfn;

    void install();   // all services

private:
    struct Saved {
        Cpu regs;          // at the EXEC call
        RealAddr dta;
    };
    std::map<uint16_t, Saved> parents_;   // the parent's registers by child PSP
    void init_data();
};

// Service groups, one file each.
void register_console_services(Dos& dos);
void register_memory_services(Dos& dos);
void register_process_services(Dos& dos);
void register_handle_services(Dos& dos);
void register_system_services(Dos& dos);
void register_country_services(Dos& dos);
void register_file_services(Dos& dos);
void register_disk_services(Dos& dos);
void register_critical_services(Dos& dos);

// ---- Declarations added by the file and disk services go below. ----
