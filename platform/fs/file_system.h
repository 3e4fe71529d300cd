// One drive's file system as the DOS file services see it, in DOS terms:
// entries with their long and short names, attributes and stamps, folders
// to list, files to open, make, rename and remove, clusters as identities.
// Two file systems implement it: the host folders of a folder drive
// (fs/folder/) and the FAT volume of a disk image (fs/fat/). The services
// above (dos/) see neither; each file system sees nothing of the services.
#pragma once
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "fs/dos_errors.h"
#include "fs/file_object.h"
#include "fs/stamps.h"

namespace attr {
constexpr uint8_t READ_ONLY = 0x01, HIDDEN = 0x02, SYSTEM = 0x04, LABEL = 0x08, DIRECTORY = 0x10,
                  ARCHIVE = 0x20;
constexpr uint8_t STORED = READ_ONLY | HIDDEN | SYSTEM | ARCHIVE;   // kept per file
constexpr uint8_t SPECIAL = HIDDEN | SYSTEM | LABEL | DIRECTORY;  // a search must allow these
}

// Where an entry lies, as the file system that found it knows it; the
// services only hand it back to that file system.
struct Place {
    virtual ~Place() = default;
};

// A file or folder as a directory listing tells of it.
struct FsEntry {
    std::string long_name;    // empty: it has none
    std::string short_name;   // its 8.3 name, "README.TXT"
    uint8_t attrs = 0;        // attr:: bits; DIRECTORY for a folder
    uint64_t size = 0;
    time_t created = 0, accessed = 0, written = 0;
    std::shared_ptr<const Place> place;

    bool is_dir() const { return attrs & attr::DIRECTORY; }
    const std::string& dos_name() const { return long_name.empty() ? short_name : long_name; }
};

// The three stamps of a file.
enum class Stamp { written, accessed, created };

// Free and total space. A file system without clusters of its own (a
// folder) gives sectors_per_cluster 0, and each service picks its own.
struct Space {
    uint64_t free_bytes = 0, total_bytes = 0;
    uint32_t bytes_per_sector = 512;
    uint32_t sectors_per_cluster = 0;
};

// What an open or a create asks for.
struct OpenRequest {
    uint8_t mode = 2;                // access (bits 0-2), sharing (4-6), no inherit (7)
    uint8_t attrs = 0;               // of a new file
    bool commit_each_write = false;
};

// An open file of a drive: the object of a system file table entry, with
// what the services by handle need besides reading and writing.
class OpenFile : public FileObject {
public:
    IoResult read(Dos&, Cpu&, uint32_t pos, uint8_t* buf, uint32_t n) override { return read_at(pos, buf, n); }
    virtual IoResult read_at(uint32_t pos, uint8_t* buf, uint32_t n) = 0;
    // A stamp as the file has it now (for the last write: as DOS keeps it
    // for the open file, which closing writes).
    virtual time_t stamp(Stamp which) const = 0;
    // A program sets a stamp; a last-write stamp set so stays at close.
    virtual uint16_t set_stamp(Stamp which, DosStamp s) = 0;
    // 71A6h's identity of the file: the volume and a number unique on it.
    struct Identity {
        uint32_t volume = 0;
        uint64_t index = 0;
        uint32_t links = 1;
    };
    virtual Identity identity() const = 0;
    // The attributes as they are on the disk now.
    virtual uint8_t current_attributes() const { return attributes(); }
};

// Every call answers 0 or a DOS error. A medium that cannot be reached also
// leaves its critical error in the Dos (see Dos::critical) for the services
// to take the critical-error path with.
class FileSystem {
public:
    virtual ~FileSystem() = default;

    // The root folder.
    virtual uint16_t root(FsEntry& out) = 0;
    // The root folder as a place only, to look names up in or hand back to
    // the file system: its attributes and stamps may be left out.
    virtual uint16_t root_place(FsEntry& out) { return root(out); }
    // The entries of a folder in listing order, without "." and "..", that
    // wanted takes by their long and short names (none: all); a file system
    // need not read more of the others.
    using Wanted = std::function<bool(const std::string& long_name, const std::string& short_name)>;
    virtual uint16_t list(const FsEntry& dir, std::vector<FsEntry>& out, const Wanted& wanted) = 0;
    // The entry of a folder a name denotes, letter case ignored. With
    // short_only the name is an 8.3 name and only short names count.
    virtual uint16_t lookup(const FsEntry& dir, const std::string& name, bool short_only, FsEntry& out,
                            bool& found) = 0;
    // The "." and ".." entries a search shows in a folder other than the
    // root: they come in as the folder's own entry and its parent's, and a
    // file system whose folders hold entries of those names gives them
    // their stamps.
    virtual uint16_t dot_entries(const FsEntry& dir, FsEntry& dot, FsEntry& dotdot) { return 0; }
    // Whether an entry found before is still there under its name.
    virtual bool still_there(const FsEntry& e) = 0;
    // Whether two entries are the same file or folder.
    virtual bool same(const FsEntry& a, const FsEntry& b) = 0;
    // Whether e is the folder dir or lies in it, at any depth.
    virtual bool contains(const FsEntry& dir, const FsEntry& e) = 0;

    // Opens a file found before; truncate empties it. The sharing modes of
    // the other opens of the file are checked here (error 20h).
    virtual uint16_t open(const FsEntry& file, const OpenRequest& rq, bool truncate, int drive,
                          std::shared_ptr<OpenFile>& out) = 0;
    // Makes a file named name (a long name, or an 8.3 name in upper case)
    // in a folder where no entry has it, and opens it.
    virtual uint16_t create(const FsEntry& dir, const std::string& name, const OpenRequest& rq, int drive,
                            FsEntry& made, std::shared_ptr<OpenFile>& out) = 0;
    virtual uint16_t make_directory(const FsEntry& dir, const std::string& name) = 0;
    // Removes an empty folder, or a file (whose open handles go on reading it).
    virtual uint16_t remove_directory(const FsEntry& e) = 0;
    virtual uint16_t remove_file(const FsEntry& e) = 0;
    // Gives an entry a new name, in its folder or in another one of the
    // file system; a folder never into itself.
    virtual uint16_t rename(const FsEntry& e, const FsEntry& to_dir, const std::string& name) = 0;
    virtual uint16_t set_attributes(const FsEntry& e, uint8_t bits) = 0;
    virtual uint16_t set_stamp(const FsEntry& e, Stamp which, DosStamp s) = 0;

    virtual uint16_t space(Space& out) = 0;
    // The volume label (11 characters at most); empty: none.
    virtual uint16_t label(std::string& out) = 0;
    // The name 71A0h gives ("FAT", "FAT32").
    virtual std::string type_name() = 0;
    // The host file behind an entry, for fault reports; empty when none.
    virtual std::string host_path(const FsEntry&) { return ""; }
};
