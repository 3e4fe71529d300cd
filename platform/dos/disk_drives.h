// Disk image drives for DOS: a block device driver over a raw image, its
// drive parameter block, the BIOS disk services, and IOCTL answers.
#pragma once
#include <string>
#include "dos/dos.h"

// A disk image drive as the command line gives it.
struct DiskOption {
    char letter = 0;
    std::string image;
    bool fixed = false, remote = false, faulty = false, readonly = false;
};

// Makes drive o.letter a disk image drive. False with a message on failure.
bool attach_disk(Dos& dos, const DiskOption& o, std::string& error);
bool is_disk_drive(const Dos& dos, int drive);
// IOCTL 4408h (removable?) and 4409h (remote?) for a disk image drive.
void disk_ioctl(Dos& dos, Cpu& c);
// AH=32h (drive parameter block) and the BIOS disk services INT 13h.
void register_disk_services(Dos& dos);
