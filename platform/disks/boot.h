// Boot mode: the BIOS loads sector 0 of a disk image and jumps to it.
#pragma once
#include <string>

class Machine;

// Loads sector 0 of the image at path to 0000:7C00h, makes the image
// diskette drive A: and points the CPU at it. False with a message when
// the image cannot be read.
bool start_boot(Machine& m, const std::string& path, std::string& error);
