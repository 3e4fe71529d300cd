// DOS drives over host folders: letters, current directories, and the
// mapping of DOS paths to host files inside each drive's folder.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

class Drives {
public:
    struct Drive {
        bool mapped = false;
        bool is_disk = false;    // a disk image drive (disk.h), not a host folder
        std::string root;        // host folder (absolute, no trailing slash)
        std::string cwd;         // DOS current directory without drive, e.g. "WORK\SUB" ("" = root)
    };

    bool add_folder(char letter, const std::string& dir, std::string& error);
    bool mapped(int drive) const { return drive >= 0 && drive < 26 && drives_[drive].mapped; }
    int current = 2;             // 0 = A:
    int logical_drive_count() const;   // the highest mapped letter, at least 5
    Drive& drive(int d) { return drives_[d]; }

    // Splits a DOS path into drive and components, relative to the drive's
    // current directory; 0 or a DOS error (invalid drive, path not found).
    uint16_t canonical(const std::string& dos_path, int& drive, std::vector<std::string>& parts) const;
    // The full DOS path of a canonical path ("C:\DIR\FILE").
    static std::string full_path(int drive, const std::vector<std::string>& parts);
    // The host file of an existing DOS path; 0 or a DOS error.
    uint16_t host_path(const std::string& dos_path, std::string& host, std::string& full) const;
    bool set_current_directory(const std::string& dos_path);   // from --cwd
    // Reads a whole file (a program to load); 0 or a DOS error.
    uint16_t load_file(const std::string& dos_path, std::vector<uint8_t>& data, std::string& full,
                       std::string& host) const;

private:
    std::array<Drive, 26> drives_;
};
