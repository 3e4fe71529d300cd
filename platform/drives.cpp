// DOS drives over host folders.
#include "drives.h"
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <strings.h>
#include <sys/stat.h>
#include "dos.h"
#include "options.h"
#include "disk.h"
#include <unistd.h>

bool Drives::add_folder(char letter, const std::string& dir, std::string& error) {
    int d = (letter | 0x20) - 'a';
    if (d < 0 || d >= 26) {
        error = "bad drive letter";
        return false;
    }
    char real[PATH_MAX];
    struct stat st;
    if (!realpath(dir.c_str(), real) || stat(real, &st) != 0 || !S_ISDIR(st.st_mode)) {
        error = "no such folder: " + dir;
        return false;
    }
    drives_[d].mapped = true;
    drives_[d].root = real;
    if (drives_[d].root.size() > 1 && drives_[d].root.back() == '/') drives_[d].root.pop_back();
    drives_[d].cwd.clear();
    return true;
}

int Drives::logical_drive_count() const {
    int n = 5;
    for (int d = 0; d < 26; ++d)
        if (drives_[d].mapped) n = std::max(n, d + 1);
    return n;
}

static std::vector<std::string> split(const std::string& s) {
    std::vector<std::string> out;
    std::string cur;
    for (char ch : s) {
        if (ch == '\\' || ch == '/') {
            if (!cur.empty()) out.push_back(cur);
            cur.clear();
        } else {
            cur += ch;
        }
    }
    if (!cur.empty()) out.push_back(cur);
    return out;
}

uint16_t Drives::canonical(const std::string& dos_path, int& drive, std::vector<std::string>& parts) const {
    std::string p = dos_path;
    drive = current;
    if (p.size() >= 2 && p[1] == ':') {
        drive = (p[0] | 0x20) - 'a';
        p = p.substr(2);
    }
    if (!mapped(drive)) return err::INVALID_DRIVE;
    parts.clear();
    if (p.empty() || (p[0] != '\\' && p[0] != '/')) parts = split(drives_[drive].cwd);
    for (const std::string& c : split(p)) {
        if (c == ".") continue;
        if (c == "..") {
            if (parts.empty()) return err::PATH_NOT_FOUND;
            parts.pop_back();
            continue;
        }
        parts.push_back(c);
    }
    return 0;
}

std::string Drives::full_path(int drive, const std::vector<std::string>& parts) {
    std::string s(1, char('A' + drive));
    s += ":\\";
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i) s += '\\';
        for (char ch : parts[i]) s += char(ch >= 'a' && ch <= 'z' ? ch - 32 : ch);
    }
    return s;
}

// Finds the host entry of one component in a host folder, ignoring case.
static bool find_entry(const std::string& dir, const std::string& name, std::string& found) {
    DIR* d = opendir(dir.c_str());
    if (!d) return false;
    bool ok = false;
    while (dirent* e = readdir(d)) {
        if (strcasecmp(e->d_name, name.c_str()) == 0 && std::string(e->d_name) != "." &&
            std::string(e->d_name) != "..") {
            found = e->d_name;
            ok = true;
            break;
        }
    }
    closedir(d);
    return ok;
}

uint16_t Drives::host_path(const std::string& dos_path, std::string& host, std::string& full) const {
    int drive;
    std::vector<std::string> parts;
    if (uint16_t e = canonical(dos_path, drive, parts)) return e;
    std::string path = drives_[drive].root;
    for (size_t i = 0; i < parts.size(); ++i) {
        std::string found;
        if (!find_entry(path, parts[i], found))
            return i + 1 == parts.size() ? err::FILE_NOT_FOUND : err::PATH_NOT_FOUND;
        path += "/" + found;
        // A symbolic link may not lead out of the drive's folder.
        char real[PATH_MAX];
        if (!realpath(path.c_str(), real)) return err::FILE_NOT_FOUND;
        std::string r = real;
        if (r != drives_[drive].root && r.compare(0, drives_[drive].root.size() + 1, drives_[drive].root + "/") != 0)
            return err::ACCESS_DENIED;
    }
    host = path;
    full = full_path(drive, parts);
    return 0;
}

bool Drives::set_current_directory(const std::string& dos_path) {
    std::string host, full;
    int drive;
    std::vector<std::string> parts;
    if (canonical(dos_path, drive, parts)) return false;
    if (!parts.empty()) {
        if (host_path(dos_path, host, full)) return false;
        struct stat st;
        if (stat(host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    }
    current = drive;
    std::string cwd;
    for (size_t i = 0; i < parts.size(); ++i) cwd += (i ? "\\" : "") + parts[i];
    drives_[drive].cwd = cwd;
    return true;
}

uint16_t Drives::load_file(const std::string& dos_path, std::vector<uint8_t>& data, std::string& full,
                           std::string& host) const {
    if (uint16_t e = host_path(dos_path, host, full)) return e;
    struct stat st;
    if (stat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return err::FILE_NOT_FOUND;
    std::ifstream f(host, std::ios::binary);
    if (!f) return err::ACCESS_DENIED;
    data.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    return 0;
}

bool configure_drives(Dos& dos, const Options& o, std::string& error) {
    Drives& d = *dos.drives;
    if (o.folders.empty() && o.disks.empty()) {
        char cwd[4096];
        if (!getcwd(cwd, sizeof cwd) || !d.add_folder('C', cwd, error)) return false;
    }
    for (const auto& f : o.folders)
        if (!d.add_folder(f.first, f.second, error)) return false;
    for (const auto& disk : o.disks)
        if (!attach_disk(dos, disk, error)) return false;
    if (!d.set_current_directory(o.cwd)) {
        error = "bad --cwd " + o.cwd;
        return false;
    }
    return true;
}

