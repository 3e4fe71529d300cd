// DOS attributes and time stamps of host files. The attribute bits live in
// the extended attribute "user.keldo.attributes" (letters R, H, S, A; a
// file without it is an archive file, a folder without it has none); a
// host file its owner may not write counts as read-only too. The creation
// stamp is the extended attribute "user.keldo.created"
// ("YYYY-MM-DDTHH:MM:SS", DOS local time), or else, for a file, the host's
// modification time, and for a folder its modification time when keldo-pc
// first saw it (so that it stays while the folder's contents change).
// Host times are read and written as local time.
#pragma once
#include <cstdint>
#include <ctime>
#include <string>
#include <sys/stat.h>
#include "fs/file_system.h"

// A host file or folder by an open descriptor (a path descriptor will do).
struct HostRef {
    int fd = -1;
};

uint8_t read_attributes(const HostRef& f, const struct stat& st);
// Stores the R, H, S and A bits; false when the host refuses.
bool write_attributes(const HostRef& f, const struct stat& st, uint8_t bits);

// The three stamps DOS knows of a host file. stored: whether the creation
// stamp's attribute is there (whatever it holds).
time_t created_time(const HostRef& f, const struct stat& st, bool* stored = nullptr);
bool write_created_time(const HostRef& f, time_t t);
// Before DOS changes a file's modification time: a file whose creation stamp
// comes from it gets that stamp for good, so that writing leaves it.
void keep_created_time(const HostRef& f);
bool set_modified_time(const HostRef& f, time_t t);
bool set_access_time(const HostRef& f, time_t t);
// Sets one of the three stamps DOS knows (last access: its date only).
bool write_stamp(const HostRef& f, Stamp which, DosStamp s);
// Puts back a folder's modification time as it was (st from before a change).
bool restore_modified_time(const HostRef& f, const struct stat& st);
