// Boot mode: the BIOS loads sector 0 of a disk image and jumps to it.
#include "options.h"
#include "machine.h"

bool start_boot(Machine&, const Options&, std::string& error) {
    error = "boot mode is not available yet";
    return false;
}
