// kld_boot's command line: switches 1 and s, then the drive.
#pragma once
#include <stdint.h>

struct CommandLine {
    uint8_t drive;      // 0 = A:
    bool valid;         // false: the drive character is no drive
    bool one_shot;      // end after the first successful write
    bool silent;        // no first prompt
};

// Reads the command tail of the program segment prefix (our own segment).
CommandLine read_command_line();
