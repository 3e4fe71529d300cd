// keldo-pc's command line.
#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "machine/clock.h"
#include "dos/disk_drives.h"
#include "machine/guest.h"

class Dos;

struct Options {
    std::string program;                 // DOS path of the first program
    std::string tail;
    std::vector<std::pair<char, std::string>> folders;   // --drive L=DIR
    std::vector<DiskOption> disks;       // --disk L=IMAGE[,fixed][,remote][,faulty][,readonly]
    std::vector<std::pair<char, std::string>> labels;    // --label L=TEXT
    std::vector<std::pair<char, uint64_t>> free_space;   // --free L=BYTES
    std::string cwd = "C:\\";
    std::vector<std::string> env;
    bool clock_given = false;
    DateTime clock;
    uint16_t country = 1;
    int rows = 25;
    std::string keys;
    std::string screen_file;
    std::string memory_file;             // --dump-memory FILE
    uint64_t max_instructions = 0;
    bool count_instructions = false;
    bool no_history = false;             // --no-history
    std::string boot;                    // --boot IMAGE
    std::vector<RealAddr> trace_jumps;
    bool help = false;
};

// Reads the command line; without any folder drive (and no image as C:)
// C: is the current folder, except in boot mode.
bool parse_options(int argc, char** argv, Options& o, std::string& error);
const char* usage_text();
// Without a program: the shell beside keldo-pc (share/keldo/ of the build
// or of the installation) on the last free drive letter. False when there
// is none.
bool use_installed_shell(Options& o, std::string& error);
// Sets up the drives of the options (folders, disks, labels, free space, cwd).
bool configure_drives(Dos& dos, const Options& o, std::string& error);
