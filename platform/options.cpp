// keldo-pc's command line: reading it, and the drives it sets up.
#include "options.h"
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include "dos/dos.h"
#include "dos/drives.h"

const char* usage_text() {
    return "usage: keldo-pc [OPTIONS] [PROGRAM [TAIL...]]\n"
           "       keldo-pc [OPTIONS] --boot IMAGE\n"
           "Without PROGRAM: the installed shell, its folder as Z:, the current folder as C:\n"
           "  --drive L=DIR          drive L: is the host folder DIR (repeatable; default C: = .)\n"
           "  --disk L=IMAGE[,fixed][,remote][,faulty][,readonly]   drive L: is a raw disk image\n"
           "  --label L=TEXT         volume label of drive L:\n"
           "  --free L=BYTES         free space drive L: reports\n"
           "  --cwd PATH             current drive and directory at start (default C:\\)\n"
           "  --env NAME=VALUE       environment of the first program (repeatable)\n"
           "  --clock YYYY-MM-DDTHH:MM:SS   DOS clock at start; then advances by instructions\n"
           "  --country N            country code of the country information (default 1)\n"
           "  --rows N               text rows: 25, 43 or 50\n"
           "  --keys FILE|-          the keys typed (00h and a scan code: an extended key)\n"
           "  --no-history           no history of earlier lines (Up, Down) in DOS line input\n"
           "  --screen FILE          write the text screen to FILE at exit\n"
           "  --dump-memory FILE     write conventional memory (640 KB) to FILE at exit\n"
           "  --max-instructions N   stop with status 4 after N instructions\n"
           "  --count-instructions   print the number of instructions on stderr at exit\n"
           "  --boot IMAGE           boot the disk image instead of running DOS\n"
           "  --trace-jump SEG:OFF   print the registers when execution first reaches SEG:OFF\n"
           "At a terminal, the PC's screen is shown there, and Ctrl-] leaves keldo-pc.\n";
}

namespace {

bool letter_value(const std::string& arg, char& letter, std::string& value) {
    if (arg.size() < 3 || arg[1] != '=' || !std::isalpha(uint8_t(arg[0]))) return false;
    letter = char(std::toupper(uint8_t(arg[0])));
    value = arg.substr(2);
    return true;
}

// A decimal number: digits only (no sign, blank or prefix) and within 64 bits.
bool parse_u64(const std::string& s, uint64_t& v) {
    if (s.empty()) return false;
    v = 0;
    for (char ch : s) {
        if (ch < '0' || ch > '9') return false;
        unsigned digit = unsigned(ch - '0');
        if (v > (UINT64_MAX - digit) / 10) return false;
        v = v * 10 + digit;
    }
    return true;
}

// A hexadecimal number of at most 16 bits: hex digits only.
bool parse_hex16(const std::string& s, uint16_t& v) {
    if (s.empty()) return false;
    uint32_t n = 0;
    for (char ch : s) {
        if (!std::isxdigit(uint8_t(ch))) return false;
        n = n * 16 + uint32_t(std::isdigit(uint8_t(ch)) ? ch - '0' : (ch | 0x20) - 'a' + 10);
        if (n > 0xFFFF) return false;
    }
    v = uint16_t(n);
    return true;
}

// YYYY-MM-DDTHH:MM:SS, each field of digits only.
bool parse_clock(const std::string& s, DateTime& t) {
    const char separators[] = "--T::";
    int f[6];
    size_t start = 0;
    for (int i = 0; i < 6; ++i) {
        size_t end = i < 5 ? s.find(separators[i], start) : s.size();
        uint64_t v;
        if (end == std::string::npos || !parse_u64(s.substr(start, end - start), v) || v > 9999) return false;
        f[i] = int(v);
        start = end + 1;
    }
    if (!Clock::valid_date(f[0], f[1], f[2]) || f[3] > 23 || f[4] > 59 || f[5] > 59) return false;
    t = DateTime{f[0], f[1], f[2], f[3], f[4], f[5], 0, 0};
    return true;
}

// A drive letter given to --drive a second time.
bool given_before(const std::vector<std::pair<char, std::string>>& v, char letter) {
    for (const auto& e : v)
        if (e.first == letter) return true;
    return false;
}

bool letter_taken(const Options& o, char letter) {
    for (const auto& d : o.disks)
        if (d.letter == letter) return true;
    return given_before(o.folders, letter);
}

// Without any folder drive, C: is the current folder (unless an image is C:).
bool default_drive_c(Options& o, std::string& error) {
    if (!o.folders.empty() || letter_taken(o, 'C')) return true;
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd)) {
        error = "cannot read the current folder";
        return false;
    }
    o.folders.push_back({'C', cwd});
    return true;
}

}  // namespace

bool parse_options(int argc, char** argv, Options& o, std::string& error) {
    int i = 1;
    auto value = [&](const char* name, std::string& out) {
        if (i + 1 >= argc) {
            error = std::string("missing value for ") + name;
            return false;
        }
        out = argv[++i];
        return true;
    };
    for (; i < argc; ++i) {
        std::string a = argv[i], v;
        if (a.size() < 2 || a[0] != '-' || a == "-") break;
        char letter;
        std::string rest;
        if (a == "--help" || a == "-h") {
            o.help = true;
            return true;
        } else if (a == "--drive") {
            if (!value("--drive", v)) return false;
            if (!letter_value(v, letter, rest)) return error = "bad --drive " + v, false;
            // Which of two folders was meant is unknown (--disk refuses a folder's letter too).
            if (given_before(o.folders, letter)) return error = std::string("--drive given twice for ") + letter + ":", false;
            o.folders.push_back({letter, rest});
        } else if (a == "--disk") {
            if (!value("--disk", v)) return false;
            if (!letter_value(v, letter, rest)) return error = "bad --disk " + v, false;
            DiskOption d;
            d.letter = letter;
            size_t comma = rest.find(',');
            d.image = rest.substr(0, comma);
            while (comma != std::string::npos) {
                size_t next = rest.find(',', comma + 1);
                std::string flag = rest.substr(comma + 1, next == std::string::npos ? next : next - comma - 1);
                if (flag == "fixed") d.fixed = true;
                else if (flag == "remote") d.remote = true;
                else if (flag == "faulty") d.faulty = true;
                else if (flag == "readonly") d.readonly = true;
                else return error = "bad --disk flag " + flag, false;
                comma = next;
            }
            o.disks.push_back(d);
        } else if (a == "--label") {
            if (!value("--label", v)) return false;
            if (!letter_value(v, letter, rest)) return error = "bad --label " + v, false;
            o.labels.push_back({letter, rest});
        } else if (a == "--free") {
            if (!value("--free", v)) return false;
            uint64_t n;
            if (!letter_value(v, letter, rest) || !parse_u64(rest, n)) return error = "bad --free " + v, false;
            o.free_space.push_back({letter, n});
        } else if (a == "--cwd") {
            if (!value("--cwd", o.cwd)) return false;
        } else if (a == "--env") {
            if (!value("--env", v)) return false;
            if (v.find('=') == std::string::npos || v[0] == '=') return error = "bad --env " + v, false;
            o.env.push_back(v);
        } else if (a == "--clock") {
            if (!value("--clock", v)) return false;
            if (!parse_clock(v, o.clock)) return error = "bad --clock " + v, false;
            o.clock_given = true;
        } else if (a == "--country") {
            uint64_t n;
            if (!value("--country", v)) return false;
            if (!parse_u64(v, n) || n > 0xFFFE) return error = "bad --country " + v, false;
            o.country = uint16_t(n);
        } else if (a == "--rows") {
            uint64_t n;
            if (!value("--rows", v)) return false;
            if (!parse_u64(v, n) || (n != 25 && n != 43 && n != 50)) return error = "bad --rows " + v, false;
            o.rows = int(n);
        } else if (a == "--keys") {
            if (!value("--keys", o.keys)) return false;
        } else if (a == "--no-history") {
            o.no_history = true;
        } else if (a == "--screen") {
            if (!value("--screen", o.screen_file)) return false;
        } else if (a == "--dump-memory") {
            if (!value("--dump-memory", o.memory_file)) return false;
        } else if (a == "--max-instructions") {
            if (!value("--max-instructions", v)) return false;
            if (!parse_u64(v, o.max_instructions) || o.max_instructions == 0)
                return error = "bad --max-instructions " + v, false;
        } else if (a == "--count-instructions") {
            o.count_instructions = true;
        } else if (a == "--boot") {
            if (!value("--boot", o.boot)) return false;
        } else if (a == "--trace-jump") {
            if (!value("--trace-jump", v)) return false;
            size_t colon = v.find(':');
            RealAddr at;
            if (colon == std::string::npos || !parse_hex16(v.substr(0, colon), at.seg) ||
                !parse_hex16(v.substr(colon + 1), at.off))
                return error = "bad --trace-jump " + v, false;
            o.trace_jumps.push_back(at);
        } else {
            error = "unknown option " + a;
            return false;
        }
    }
    if (o.boot.empty()) {
        if (i < argc) o.program = argv[i++];   // none: the installed shell
        for (; i < argc; ++i) o.tail += (o.tail.empty() ? "" : " ") + std::string(argv[i]);
        if (o.tail.size() > 126) {
            error = "command tail longer than 126 characters";
            return false;
        }
        return default_drive_c(o, error);
    } else if (i < argc) {
        error = "no program may be given with --boot";
        return false;
    }
    return true;
}


namespace {

// share/keldo/ of the build (beside keldo-pc) or of the installation
// (beside bin/), where shell.com is; empty if neither has it.
std::string shell_folder() {
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return "";
    std::string dir(self, size_t(n));
    dir.erase(dir.find_last_of('/'));
    for (const char* share : {"/share/keldo", "/../share/keldo"}) {
        std::string d = dir + share;
        if (access((d + "/shell.com").c_str(), R_OK) == 0) return d;
    }
    return "";
}

}  // namespace

bool use_installed_shell(Options& o, std::string& error) {
    std::string dir = shell_folder();
    if (dir.empty()) {
        error = "no program given, and no shell.com in share/keldo beside keldo-pc";
        return false;
    }
    char letter = 'Z';
    while (letter > 'C' && letter_taken(o, letter)) --letter;
    if (letter_taken(o, letter)) {
        error = "no program given, and no drive letter left for the shell";
        return false;
    }
    o.folders.push_back({letter, dir});
    o.program = std::string(1, letter) + ":\\SHELL.COM";
    // Its programs (kld_boot) are found from every drive, and the shell
    // itself as the command interpreter.
    auto given = [&](const char* name) {
        for (const std::string& e : o.env)
            if (e.compare(0, std::strlen(name), name) == 0) return true;
        return false;
    };
    if (!given("PATH=")) o.env.push_back(std::string("PATH=") + letter + ":\\");
    if (!given("COMSPEC=")) o.env.push_back("COMSPEC=" + o.program);
    return true;
}

bool configure_drives(Dos& dos, const Options& o, std::string& error) {
    Drives& d = *dos.drives;
    for (const auto& f : o.folders)
        if (!d.add_folder(f.first, f.second, error)) return false;
    for (const auto& disk : o.disks)
        if (!attach_disk(dos, disk, error)) return false;
    for (const auto& l : o.labels) {
        int n = l.first - 'A';
        if (!d.mapped(n)) return error = std::string("--label for a drive that is not mapped: ") + l.first, false;
        if (!d.is_folder(n)) return error = std::string("--label for a disk image drive (its label is on the disk): ") + l.first, false;
        d.drive(n).label = l.second;
    }
    for (const auto& f : o.free_space) {
        int n = f.first - 'A';
        if (!d.mapped(n)) return error = std::string("--free for a drive that is not mapped: ") + f.first, false;
        if (!d.is_folder(n)) return error = std::string("--free for a disk image drive (its FAT tells): ") + f.first, false;
        static_cast<FolderFs&>(d.fs(n)).fix_free(f.second);   // a folder drive's is a FolderFs
    }
    if (!d.set_current_directory(o.cwd)) {
        error = "bad --cwd " + o.cwd;
        return false;
    }
    return true;
}
