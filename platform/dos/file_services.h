// The file services of keldo-pc's DOS (INT 21h over the drives' file
// systems): their shared state, and the handlers of each group, one file
// per group.
#pragma once
#include <map>
#include <string>
#include <vector>
#include "dos/dos.h"
#include "dos/drives.h"
#include "fs/file_system.h"

// One entry a search found, with what the find records tell of it.
struct FoundEntry {
    FsEntry entry;         // its place, to pass over entries deleted since
    bool always = false;   // an entry that cannot go: ".", "..", the label, a device
};

struct Search {
    int drive = 0;
    std::vector<FoundEntry> entries;
    size_t next = 0;
    uint64_t used = 0;
};

// Open searches by handle. Searches are closable and finite: beyond the
// cap, the one used least recently is dropped.
class SearchTable {
public:
    explicit SearchTable(size_t cap) : cap_(cap) {}
    uint16_t add(Search s);
    Search* get(uint16_t handle);   // null: no such search
    bool close(uint16_t handle);
    size_t size() const { return searches_.size(); }

private:
    std::map<uint16_t, Search> searches_;
    uint16_t next_ = 1;
    uint64_t clock_ = 0;
    size_t cap_;
};

struct FileServices {
    explicit FileServices(Dos& d) : dos(d), drives(*d.drives) {}
    Dos& dos;
    Drives& drives;
    SearchTable finds{64};       // long-name finds (714Eh)
    SearchTable dta_finds{64};   // finds through the disk transfer area (4Eh)
    uint32_t temp_names = 0;     // names tried by 5Ah

    // A DOS path from guest memory; false (error 3) when it is longer than DOS allows.
    bool path_at(RealAddr a, std::string& path, uint16_t& error) const;
    // The open file behind a handle of the current process; null for a device or no file.
    OpenFile* open_file(uint16_t handle);
    // Whether a folder is the current directory of its drive, or (holds)
    // whether the current directory is it or lies in it.
    bool is_current_directory(int drive, const FsEntry& e);
    bool holds_current_directory(int drive, const FsEntry& e);
};

constexpr uint16_t MAX_PATH = 260;   // with the terminating NUL
// Whether a new entry name in the folder t names keeps its full path within MAX_PATH.
bool fits_path(const Drives::Target& t, const std::string& name);
constexpr uint16_t ERR_BAD_LENGTH = 0x18, LFN_UNSUPPORTED = 0x7100;

// Opening and creating (file_open.cpp).
void create_3c(FileServices& fs, Cpu& c);
void open_3d(FileServices& fs, Cpu& c);
void create_temp_5a(FileServices& fs, Cpu& c);
void create_new_5b(FileServices& fs, Cpu& c);
void file_stamps_57(FileServices& fs, Cpu& c);
void open_create_716c(FileServices& fs, Cpu& c);

// Deleting, renaming, attributes, folders (file_entries.cpp).
void make_directory(FileServices& fs, Cpu& c, bool long_names);     // 39h, 7139h
void remove_directory(FileServices& fs, Cpu& c, bool long_names);   // 3Ah, 713Ah
void delete_41(FileServices& fs, Cpu& c);
void delete_7141(FileServices& fs, Cpu& c);
void rename_file(FileServices& fs, Cpu& c, bool long_names);        // 56h, 7156h
void attributes_43(FileServices& fs, Cpu& c);
void attributes_7143(FileServices& fs, Cpu& c);

// Current directories and full names (file_dirs.cpp).
void change_directory(FileServices& fs, Cpu& c, bool long_names);   // 3Bh, 713Bh
void current_directory_47(FileServices& fs, Cpu& c);
void current_directory_7147(FileServices& fs, Cpu& c);
void true_name_60(FileServices& fs, Cpu& c);
void full_path_7160(FileServices& fs, Cpu& c);

// Finds (file_find.cpp).
void find_first_4e(FileServices& fs, Cpu& c);
void find_next_4f(FileServices& fs, Cpu& c);
void find_first_714e(FileServices& fs, Cpu& c);
void find_next_714f(FileServices& fs, Cpu& c);
void find_close_71a1(FileServices& fs, Cpu& c);

// Drives, IOCTL, and long-name odds and ends (drive_info.cpp).
void free_space_36(FileServices& fs, Cpu& c);
void free_space_7303(FileServices& fs, Cpu& c);
void volume_info_71a0(FileServices& fs, Cpu& c);
void file_info_71a6(FileServices& fs, Cpu& c);
void time_convert_71a7(FileServices& fs, Cpu& c);
void ioctl_drive(FileServices& fs, Cpu& c);
