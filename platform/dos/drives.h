// DOS drives: letters, current directories, and the walk of DOS paths to
// the entries of each drive's file system (a host folder or a FAT volume,
// fs/file_system.h).
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include "fs/file_system.h"
#include "fs/folder/folder_fs.h"

class Clock;

class Drives {
public:
    explicit Drives(const Clock& clock) : clock_(clock), folders_(std::make_shared<FolderFs::Shared>()) {}

    struct Drive {
        bool mapped = false;
        bool is_disk = false;    // a disk image drive (disk.h), not a host folder
        std::shared_ptr<FileSystem> fs;   // everything on the drive is reached through it
        std::string cwd;         // DOS current directory without drive, e.g. "WORK\Sub" ("" = root)
        std::string label;       // a folder drive's volume label (--label); empty: none
    };

    bool add_folder(char letter, const std::string& dir, std::string& error);
    // Drive d on a file system of a disk image.
    void add_disk(int d, std::shared_ptr<FileSystem> fs);
    bool mapped(int drive) const { return drive >= 0 && drive < 26 && drives_[drive].mapped; }
    bool is_folder(int drive) const { return mapped(drive) && !drives_[drive].is_disk; }
    FileSystem& fs(int drive) { return *drives_[drive].fs; }
    int current = 2;             // 0 = A:
    int logical_drive_count() const;   // the highest mapped letter, at least 5
    Drive& drive(int d) { return drives_[d]; }
    const Drive& drive(int d) const { return drives_[d]; }

    // A DOS path taken apart: the drive and the components from its root,
    // with ".", ".." (and "...": two levels up) resolved against the
    // drive's current directory. 0 or a DOS error: a drive that is not
    // mapped gives bad_drive; a path that climbs above the root, a network
    // name ("\\server"), an empty component or one longer than 255
    // characters gives 3 (path not found). A device name may end in a
    // colon ("CON:").
    struct Path {
        int drive = 0;
        std::vector<std::string> parts;
        size_t from_cwd = 0;               // leading parts that are the current directory's
        bool absolute = false;             // given from the root
        bool trailing_separator = false;   // "SUB\"
    };
    uint16_t parse(const std::string& dos_path, Path& out, uint16_t bad_drive) const;
    // The directory part and the last component of a path as typed
    // ("SUB\*.TXT" gives "SUB\" and "*.TXT"; "C:X" gives "C:" and "X").
    static void split_last(const std::string& dos_path, std::string& dir, std::string& name);

    // Where a DOS path leads on its drive. With short_form (the old,
    // non-long-name services) every component typed is taken in its 8.3
    // form and only short names match; the current directory's components
    // are looked up by the names it holds.
    struct Target {
        int drive = 0;
        FsEntry dir;                           // the folder holding the entry, as a place
        std::vector<std::string> dir_names;    // DOS names of that folder's path from the root
        std::string name;                      // the last component as given; empty for the root
        bool is_root = false;
        bool found = false;                    // entry is valid
        FsEntry entry;
        std::string device;                    // the device the last component names, if any
        bool trailing_separator = false;
    };
    // 0 or a DOS error: 3 when a folder on the way is missing, the bad_drive
    // error, or what the file system answers.
    uint16_t locate(const std::string& dos_path, Target& t, bool short_form, uint16_t bad_drive);
    // The folder given by its components; 0, 3 or the file system's error.
    // The components from short_from on are 8.3 names (ALL_LONG: none is).
    // With place_only, dir is for the file system's calls alone: the root's
    // attributes and stamps may be left out.
    static constexpr size_t ALL_LONG = size_t(-1);
    uint16_t folder(int drive, const std::vector<std::string>& parts, size_t short_from, FsEntry& dir,
                    std::vector<std::string>* dos_names, std::vector<std::string>* short_names,
                    bool place_only = false);
    // The folder of a drive's current directory, as a place.
    uint16_t current_folder(int drive, FsEntry& dir, std::vector<std::string>* short_names = nullptr);
    // "C:\WORK\SUB" from a drive and its components.
    static std::string full_path(int drive, const std::vector<std::string>& parts);

    bool set_current_directory(const std::string& dos_path);   // from --cwd
    // What a DOS call finds on folder drives is kept while a Walks::Call on
    // this lasts (fs/folder/walks.h).
    Walks& walks() { return *folders_->walks; }
    // Reads a whole file (a program to load); 0 or a DOS error.
    uint16_t load_file(const std::string& dos_path, std::vector<uint8_t>& data, std::string& full,
                       std::string& host);

private:
    const Clock& clock_;
    std::shared_ptr<FolderFs::Shared> folders_;
    std::array<Drive, 26> drives_;
};
