// DOS drives and the walk of DOS paths.
#include "dos/drives.h"
#include <algorithm>
#include "dos/disk_drives.h"
#include "dos/dos.h"
#include "fs/dos_names.h"

namespace {

bool separator(char ch) { return ch == '\\' || ch == '/'; }

// Empty pieces are dropped, so the empty string that stands for the root gives no components, and
// a stray separator at either end does no harm.
std::vector<std::string> split_cwd(const std::string& cwd) {
    std::vector<std::string> out;
    std::string cur;
    for (char ch : cwd) {
        if (separator(ch)) {
            if (!cur.empty()) out.push_back(cur);
            cur.clear();
        } else {
            cur += ch;
        }
    }
    if (!cur.empty()) out.push_back(cur);
    return out;
}

// The key a component is looked up by: its 8.3 form for the old services,
// otherwise the name without trailing dots and blanks. Empty: no valid name.
std::string lookup_key(const std::string& component, bool short_form) {
    // An empty key is how a name that fits no valid form is reported: folder turns it into "path
    // not found", while locate leaves the entry as not found.
    std::string key;
    if (short_form) return dosname::to_short_form(component, false, key) ? key : "";
    return dosname::trim_long_name(component);
}

}  // namespace

// The host folder is opened before the slot is touched, so a failure leaves whatever the letter
// held before. A success resets the whole slot, the current directory and label included, so those
// have to be set afterwards. All folder drives share folders_.
bool Drives::add_folder(char letter, const std::string& dir, std::string& error) {
    // Setting bit 20h folds case: 'C' (43h) becomes 'c' (63h), drive 2.
    int d = (letter | 0x20) - 'a';
    if (d < 0 || d >= 26) {
        error = "bad drive letter";
        return false;
    }
    HostRoot host;
    if (!host.open(dir, error)) return false;
    drives_[d] = Drive{};
    drives_[d].mapped = true;
    drives_[d].fs = std::make_shared<FolderFs>(std::move(host), folders_, clock_);
    return true;
}

// d indexes the table directly, so it must be 0 to 25.
void Drives::add_disk(int d, std::shared_ptr<FileSystem> fs) {
    drives_[d] = Drive{};
    drives_[d].mapped = true;
    drives_[d].is_disk = true;
    drives_[d].fs = std::move(fs);
}

int Drives::logical_drive_count() const {
    int n = 5;
    // With C: as the last drive, 3 is below the floor and the answer is 5; with F: (index 5) it is
    // 6.
    for (int d = 0; d < 26; ++d)
        if (drives_[d].mapped) n = std::max(n, d + 1);
    return n;
}

uint16_t Drives::parse(const std::string& p, Path& out, uint16_t bad_drive) const {
    out = Path{};
    out.drive = current;
    size_t i = 0;
    if (p.size() >= 2 && p[1] == ':') {
        char l = char(p[0] | 0x20);
        if (l < 'a' || l > 'z') return err::PATH_NOT_FOUND;
        out.drive = l - 'a';
        i = 2;
    }
    // Tested before the rest is looked at, so an unmapped drive gives bad_drive even when the text
    // behind it is malformed.
    if (!mapped(out.drive)) return bad_drive;
    std::string rest = p.substr(i);
    if (rest.size() > 1 && rest.back() == ':') {
        // "CON:": a device may be named with a colon behind it.
        size_t k = rest.find_last_of("\\/", rest.size() - 2);
        std::string last = rest.substr(k == std::string::npos ? 0 : k + 1);
        last.pop_back();
        if (!dosname::device_of(last).empty()) rest.pop_back();
    }
    // The drive's colon and a device's closing colon are gone by now, so one still here belongs to
    // neither.
    if (rest.find(':') != std::string::npos) return err::PATH_NOT_FOUND;
    if (rest.size() >= 2 && separator(rest[0]) && separator(rest[1])) return err::PATH_NOT_FOUND;
    bool absolute = !rest.empty() && separator(rest[0]);
    out.absolute = absolute;
    // A relative path starts from the named drive's own current directory: "D:X" uses that of D:,
    // whichever drive is current.
    if (!absolute) out.parts = split_cwd(drives_[out.drive].cwd);
    out.from_cwd = out.parts.size();
    std::vector<std::string> comps;
    std::string cur;
    // k runs one past the end so that the last component is pushed too; an absolute path starts
    // behind its root separator.
    for (size_t k = absolute ? 1 : 0; k <= rest.size(); ++k) {
        if (k < rest.size() && !separator(rest[k])) {
            cur += rest[k];
            continue;
        }
        // Nothing collected is fine only at the end, as for "", "\" or "SUB\".
        if (cur.empty()) {
            if (k == rest.size()) break;
            return err::PATH_NOT_FOUND;   // an empty component: "A\\B"
        }
        comps.push_back(cur);
        cur.clear();
        if (k + 1 == rest.size()) out.trailing_separator = true;
    }
    for (const std::string& c : comps) {
        if (c.find_first_not_of('.') == std::string::npos) {
            // One dot climbs no level, two climb one, three climb two. The test must come before
            // the resize, where the unsigned subtraction would wrap.
            size_t up = c.size() - 1;
            if (up > out.parts.size()) return err::PATH_NOT_FOUND;
            out.parts.resize(out.parts.size() - up);
            // Climbing into the current directory shrinks its share: in WORK\SUB, "..\NEW" gives
            // WORK, NEW with from_cwd 1, so NEW counts as typed.
            out.from_cwd = std::min(out.from_cwd, out.parts.size());
            continue;
        }
        if (c.size() > 255) return err::PATH_NOT_FOUND;
        out.parts.push_back(c);
    }
    return 0;
}

// The separator or colon stays with the directory part, which keeps "C:" (relative) distinct from
// "C:\" (the root).
void Drives::split_last(const std::string& p, std::string& dir, std::string& name) {
    size_t k = p.find_last_of("\\/:");
    if (k == std::string::npos) {
        dir.clear();
        name = p;
    } else {
        dir = p.substr(0, k + 1);
        name = p.substr(k + 1);
    }
}

// Walks down from the root with dir as the place reached so far, so after an error it may hold a
// folder on the way. The name lists are appended to, not cleared.
uint16_t Drives::folder(int drive, const std::vector<std::string>& parts, size_t short_from, FsEntry& dir,
                        std::vector<std::string>* dos_names, std::vector<std::string>* short_names,
                        bool place_only) {
    FileSystem& f = fs(drive);
    // Unless it is the folder asked for, the root is where the names are looked up.
    if (uint16_t e = place_only || !parts.empty() ? f.root_place(dir) : f.root(dir)) return e;
    for (size_t i = 0; i < parts.size(); ++i) {
        bool short_form = i >= short_from;
        std::string key = lookup_key(parts[i], short_form);
        // Kept apart from dir, which the lookup still needs as the place to search; it replaces
        // dir only once it proves to be a folder.
        FsEntry e;
        bool found = false;
        if (key.empty()) return err::PATH_NOT_FOUND;
        if (uint16_t r = f.lookup(dir, key, short_form, e, found)) return r;
        if (!found || !e.is_dir()) return err::PATH_NOT_FOUND;
        dir = std::move(e);
        if (dos_names) dos_names->push_back(dir.dos_name());
        if (short_names) short_names->push_back(dir.short_name);
    }
    return 0;
}

uint16_t Drives::current_folder(int drive, FsEntry& dir, std::vector<std::string>* short_names) {
    Path p;
    // A bare "C:" has no typed components, so parse yields just the current directory's.
    if (uint16_t e = parse(std::string(1, char('A' + drive)) + ":", p, err::INVALID_DRIVE)) return e;
    return folder(drive, p.parts, ALL_LONG, dir, nullptr, short_names, true);
}

// A return of 0 does not mean the entry exists: callers must also test found and device. A missing
// last component is no error here, so that it can still be created.
uint16_t Drives::locate(const std::string& dos_path, Target& t, bool short_form, uint16_t bad_drive) {
    t = Target{};
    if (dos_path.empty()) return err::PATH_NOT_FOUND;
    Path path;
    if (uint16_t e = parse(dos_path, path, bad_drive)) return e;
    t.drive = path.drive;
    t.trailing_separator = path.trailing_separator;
    if (path.parts.empty()) {
        t.is_root = t.found = true;
        if (uint16_t e = fs(t.drive).root(t.entry)) return e;
        t.dir = t.entry;
        return 0;
    }
    size_t short_from = short_form ? path.from_cwd : ALL_LONG;
    // False when the last part comes from the current directory: in A\B, "." leaves two parts with
    // from_cwd 2, and index 1 lies below that.
    bool last_short = path.parts.size() - 1 >= short_from;
    t.name = path.parts.back();
    path.parts.pop_back();
    // The parent is walked before the device test, so a device name behind a missing folder still
    // fails.
    if (uint16_t e = folder(path.drive, path.parts, short_from, t.dir, &t.dir_names, nullptr, true)) return e;
    t.device = dosname::device_of(t.name);
    if (!t.device.empty()) return 0;
    std::string key = lookup_key(t.name, last_short);
    if (!key.empty())
        if (uint16_t e = fs(t.drive).lookup(t.dir, key, last_short, t.entry, t.found)) return e;
    if (t.found && t.trailing_separator && !t.entry.is_dir()) return err::PATH_NOT_FOUND;
    return 0;
}

std::string Drives::full_path(int drive, const std::vector<std::string>& parts) {
    std::string s(1, char('A' + drive));
    s += ":\\";
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i) s += '\\';
        s += parts[i];
    }
    return s;
}

bool Drives::set_current_directory(const std::string& dos_path) {
    Path p;
    if (parse(dos_path, p, err::INVALID_DRIVE)) return false;
    if (p.parts.empty()) {   // a root needs nothing read from the drive
        current = p.drive;
        drives_[p.drive].cwd.clear();
        return true;
    }
    Target t;
    if (locate(dos_path, t, false, err::INVALID_DRIVE) || !t.found || !t.entry.is_dir()) return false;
    current = t.drive;
    // locate keeps the last component out of dir_names, so it is added here. The names stored are
    // the entries' own rather than the text typed.
    std::vector<std::string> parts = t.dir_names;
    if (!t.is_root) parts.push_back(t.entry.dos_name());
    std::string cwd;
    for (size_t i = 0; i < parts.size(); ++i) cwd += (i ? "\\" : "") + parts[i];
    // The 3 is for "C:\": 256 characters make 259 and pass, 257 make 260 and are refused.
    if (cwd.size() + 3 >= 260) return false;   // 7147h's buffer holds a full path
    drives_[t.drive].cwd = cwd;
    return true;
}

uint16_t Drives::load_file(const std::string& dos_path, std::vector<uint8_t>& data, std::string& full,
                           std::string& host) {
    Target t;
    if (uint16_t e = locate(dos_path, t, false, err::INVALID_DRIVE)) return e;
    // The three cases a program cannot be loaded from, a missing entry, a folder and a device,
    // share one error.
    if (!t.found || t.entry.is_dir() || !t.device.empty()) return err::FILE_NOT_FOUND;
    std::shared_ptr<OpenFile> f;
    OpenRequest rq;
    rq.mode = 0;
    if (uint16_t e = fs(t.drive).open(t.entry, rq, false, t.drive, f)) return e == err::ACCESS_DENIED ? err::FILE_NOT_FOUND : e;
    data.clear();
    uint8_t buf[65536];
    for (;;) {
        // The offset is the amount already gathered, so a short read simply continues where it
        // stopped; only a count of 0 marks the end.
        IoResult r = f->read_at(uint32_t(data.size()), buf, sizeof buf);
        if (!r.ok) return r.error;
        if (r.count == 0) break;
        data.insert(data.end(), buf, buf + r.count);
        // Tested after the append: 32 full reads make exactly 200000h and go on, so data can pass
        // the limit by up to one buffer.
        if (data.size() > 0x200000) break;   // more than any program DOS could load
    }
    std::vector<std::string> parts = t.dir_names;
    parts.push_back(t.entry.dos_name());
    full = dosname::upper(full_path(t.drive, parts));
    host = fs(t.drive).host_path(t.entry);
    return 0;
}
