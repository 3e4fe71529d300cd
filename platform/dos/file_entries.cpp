// Folder entries by name: making and removing folders, deleting and
// renaming files, attributes and stamps (39h, 3Ah, 41h, 43h, 56h, 7139h,
// 713Ah, 7141h, 7143h, 7156h).
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include "dos/dos_names.h"
#include "dos/file_services.h"

namespace {

bool fits_path(const Drives::Target& t, const std::string& name) {
    std::vector<std::string> parts = t.dir_names;
    parts.push_back(name);
    return Drives::full_path(t.drive, parts).size() < MAX_PATH;
}

uint16_t locate_at(FileServices& fs, RealAddr a, Drives::Target& t, bool short_form) {
    std::string path;
    uint16_t e;
    if (!fs.path_at(a, path, e)) return e;
    return fs.drives.locate(path, t, short_form, err::INVALID_DRIVE);
}

// The folder holding a located entry.
bool folder_of(FileServices& fs, const Drives::Target& t, HostNode& dir) {
    return fs.drives.root(t.drive).resolve(t.dir, dir) == 0 && dir.is_dir();
}

uint16_t delete_entry(FileServices& fs, const Drives::Target& t) {
    if (!t.device.empty() || t.is_root) return err::ACCESS_DENIED;
    if (!t.found) return err::FILE_NOT_FOUND;
    if (t.entry.is_dir) return err::ACCESS_DENIED;
    HostNode dir, file;
    if (!folder_of(fs, t, dir) || fs.drives.root(t.drive).resolve_in(dir, t.entry.host, file) != 0)
        return err::FILE_NOT_FOUND;
    if (read_attributes(HostRef{file.fd.get()}, file.st) & attr::READ_ONLY) return err::ACCESS_DENIED;
    struct stat own;
    if (fstatat(dir.fd.get(), t.entry.host.c_str(), &own, AT_SYMLINK_NOFOLLOW) != 0) return err::FILE_NOT_FOUND;
    {
        KeepStamps keep(dir);
        // An open file goes from the folder; its handles go on reading it.
        // A link goes, not what it leads to.
        if (unlinkat(dir.fd.get(), t.entry.host.c_str(), 0) != 0) return err::ACCESS_DENIED;
    }
    fs.drives.folders.changed(dir);
    if (!S_ISLNK(own.st_mode) && own.st_nlink <= 1) {
        fs.files.forget(own.st_dev, own.st_ino);
        fs.drives.drive(t.drive).resize(uint64_t(own.st_size), 0);
    }
    return 0;
}

bool mask_ok(uint8_t a, uint8_t allowed, uint8_t required) {
    const uint8_t special = attr::HIDDEN | attr::SYSTEM | attr::LABEL | attr::DIRECTORY;
    return (a & special & ~allowed) == 0 && (a & required) == required;
}

}  // namespace

void make_directory(FileServices& fs, Cpu& c, bool long_names) {
    Drives::Target t;
    if (uint16_t e = locate_at(fs, RealAddr{c.ds, c.dx()}, t, !long_names)) return c.fail(e);
    if (t.is_root || !t.device.empty() || t.found) return c.fail(err::ACCESS_DENIED);
    std::string name = dosname::new_entry_name(t.name, !long_names);
    if (name.empty() || !fits_path(t, name)) return c.fail(err::PATH_NOT_FOUND);
    HostNode dir, made;
    if (!folder_of(fs, t, dir)) return c.fail(err::PATH_NOT_FOUND);
    {
        KeepStamps keep(dir);
        if (mkdirat(dir.fd.get(), name.c_str(), 0777) != 0)
            return c.fail(errno == ENOENT ? err::PATH_NOT_FOUND : err::ACCESS_DENIED);
    }
    fs.drives.folders.changed(dir);
    // Made now by the DOS clock, like a file.
    if (fs.drives.root(t.drive).resolve_in(dir, name, made) == 0 && made.is_dir()) {
        time_t now = unix_time(dos_now(fs.dos.clock));
        write_created_time(HostRef{made.fd.get()}, now);
        set_modified_time(HostRef{made.fd.get()}, now);
    }
    c.ok();
}

void remove_directory(FileServices& fs, Cpu& c, bool long_names) {
    Drives::Target t;
    if (uint16_t e = locate_at(fs, RealAddr{c.ds, c.dx()}, t, !long_names)) return c.fail(e);
    if (t.is_root) return c.fail(err::ACCESS_DENIED);
    if (!t.found || !t.entry.is_dir) return c.fail(err::PATH_NOT_FOUND);
    HostNode dir, target;
    if (!folder_of(fs, t, dir) || fs.drives.root(t.drive).resolve_in(dir, t.entry.host, target) != 0)
        return c.fail(err::PATH_NOT_FOUND);
    for (const auto& cwd : fs.current_directories())
        if (cwd.dev == target.st.st_dev && cwd.ino == target.st.st_ino) return c.fail(err::CURRENT_DIRECTORY);
    if (read_attributes(HostRef{target.fd.get()}, target.st) & attr::READ_ONLY) return c.fail(err::ACCESS_DENIED);
    {
        KeepStamps keep(dir);
        // Not empty (even of entries DOS cannot see), or a link: refused.
        if (unlinkat(dir.fd.get(), t.entry.host.c_str(), AT_REMOVEDIR) != 0) return c.fail(err::ACCESS_DENIED);
    }
    fs.drives.folders.changed(dir);
    fs.drives.folders.changed(target);
    c.ok();
}

void delete_41(FileServices& fs, Cpu& c) {
    Drives::Target t;
    if (uint16_t e = locate_at(fs, RealAddr{c.ds, c.dx()}, t, true)) return c.fail(e);
    if (uint16_t e = delete_entry(fs, t)) return c.fail(e);
    c.ok();
}

// 7141h: SI 0 deletes the one file named (no wildcards); SI 1 every match
// of a pattern whose attributes pass CL (allowed) and CH (required).
void delete_7141(FileServices& fs, Cpu& c) {
    std::string path;
    uint16_t e;
    if (!fs.path_at(RealAddr{c.ds, c.dx()}, path, e)) return c.fail(e);
    if (c.si() == 0) {
        Drives::Target t;
        if ((e = fs.drives.locate(path, t, false, err::INVALID_DRIVE))) return c.fail(e);
        if ((e = delete_entry(fs, t))) return c.fail(e);
        return c.ok();
    }
    if (c.si() != 1) return c.fail(err::INVALID_FUNCTION);
    std::string dir_text, pattern;
    Drives::split_last(path, dir_text, pattern);
    Drives::Path p;
    std::string dir;
    if ((e = fs.drives.parse(dir_text, p, err::INVALID_DRIVE))) return c.fail(e);
    if (fs.drives.drive(p.drive).is_disk) return c.fail(err::INVALID_DRIVE);
    std::vector<std::string> names;
    if ((e = fs.drives.folder(p.drive, p.parts, Drives::ALL_LONG, dir, &names, nullptr))) return c.fail(e);
    const HostRoot& root = fs.drives.root(p.drive);
    HostNode folder;
    if (root.resolve(dir, folder) != 0) return c.fail(err::PATH_NOT_FOUND);
    std::vector<HostEntry> matches;
    for (const HostEntry& h : fs.drives.folders.list(root, dir)) {
        if (!dosname::match_long(pattern, h.long_name) && !dosname::match_short(pattern, h.short_name)) continue;
        HostNode n;
        if (root.resolve_in(folder, h.host, n) != 0) continue;
        if (mask_ok(read_attributes(HostRef{n.fd.get()}, n.st), c.cl(), c.ch())) matches.push_back(h);
    }
    if (matches.empty()) return c.fail(err::FILE_NOT_FOUND);
    uint16_t last = 0;
    for (const HostEntry& h : matches) {
        Drives::Target t;
        t.drive = p.drive;
        t.dir = dir;
        t.dir_names = names;
        t.name = h.dos_name();
        t.found = true;
        t.entry = h;
        t.entry.path = join(dir, h.host);
        if (uint16_t r = delete_entry(fs, t)) last = r;
    }
    if (last) return c.fail(last);
    c.ok();
}

// 56h and 7156h: DS:DX the old name, ES:DI the new one. A file may move to
// another folder of its drive; a folder may not move into itself.
void rename_file(FileServices& fs, Cpu& c, bool long_names) {
    bool short_form = !long_names;
    Drives::Target a, b;
    if (uint16_t e = locate_at(fs, RealAddr{c.ds, c.dx()}, a, short_form)) return c.fail(e);
    if (!a.device.empty() || a.is_root) return c.fail(err::ACCESS_DENIED);
    if (!a.found) return c.fail(err::FILE_NOT_FOUND);
    if (uint16_t e = locate_at(fs, RealAddr{c.es, c.di()}, b, short_form)) return c.fail(e);
    if (a.drive != b.drive) return c.fail(err::NOT_SAME_DEVICE);
    if (!b.device.empty() || b.is_root) return c.fail(err::ACCESS_DENIED);
    std::string name = dosname::new_entry_name(b.name, short_form);
    if (name.empty() || !fits_path(b, name)) return c.fail(err::PATH_NOT_FOUND);
    if (b.found) {
        bool same = b.dir == a.dir && b.entry.host == a.entry.host;
        // Another entry has the name, or the file has it already (DOS refuses
        // both); a change of letter case alone is a rename.
        if (!same || name == a.entry.host) return c.fail(err::ACCESS_DENIED);
    }
    HostNode da, db, moved;
    if (!folder_of(fs, a, da)) return c.fail(err::FILE_NOT_FOUND);
    if (!folder_of(fs, b, db)) return c.fail(err::PATH_NOT_FOUND);
    if (fs.drives.root(a.drive).resolve_in(da, a.entry.host, moved) != 0) return c.fail(err::FILE_NOT_FOUND);
    if (a.entry.is_dir) {
        if (inside(db.path, moved.path)) return c.fail(err::ACCESS_DENIED);
        for (const auto& cwd : fs.current_directories())
            if (cwd.drive == a.drive && inside(cwd.path, moved.path)) return c.fail(err::ACCESS_DENIED);
    }
    {
        KeepStamps keep_from(da), keep_to(db);
        const char* from = a.entry.host.c_str();
        if (renameat2(da.fd.get(), from, db.fd.get(), name.c_str(), RENAME_NOREPLACE) != 0) {
            struct stat st;
            if (errno != EINVAL || fstatat(db.fd.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 ||
                renameat(da.fd.get(), from, db.fd.get(), name.c_str()) != 0)
                return c.fail(err::ACCESS_DENIED);
        }
    }
    // A folder that moves keeps its stamps too (its ".." entry changed).
    if (S_ISDIR(moved.st.st_mode) && !a.entry.is_link) restore_modified_time(HostRef{moved.fd.get()}, moved.st);
    fs.drives.folders.changed(da);
    fs.drives.folders.changed(db);
    c.ok();
}

namespace {

// Get (AL 0) or set (AL 1, CX) the attributes of the entry t names.
void attributes_of(FileServices& fs, Cpu& c, const Drives::Target& t, bool set, uint16_t bits) {
    if (!t.device.empty() || t.is_root) return c.fail(err::FILE_NOT_FOUND);
    if (!t.found) return c.fail(err::FILE_NOT_FOUND);
    HostNode n;
    if (fs.drives.resolve(t, n) != 0) return c.fail(err::FILE_NOT_FOUND);
    const struct stat& st = n.st;
    HostRef ref{n.fd.get()};
    if (!set) {
        c.set_cx(read_attributes(ref, st));
        c.set_ax(c.cx());
        return c.ok();
    }
    if ((bits & attr::LABEL) || ((bits & attr::DIRECTORY) && !t.entry.is_dir) || (bits & 0xFF00))
        return c.fail(err::ACCESS_DENIED);
    if (!write_attributes(ref, st, uint8_t(bits & attr::STORED))) return c.fail(err::ACCESS_DENIED);
    c.ok();
}

}  // namespace

void attributes_43(FileServices& fs, Cpu& c) {
    if (c.al() > 1) return c.fail(err::INVALID_FUNCTION);
    Drives::Target t;
    if (uint16_t e = locate_at(fs, RealAddr{c.ds, c.dx()}, t, true)) return c.fail(e);
    attributes_of(fs, c, t, c.al() == 1, c.cx());
}

// 7143h: BL 0/1 attributes (CX), 2 physical size (DX:AX), 3/4 last write
// (DI date, CX time), 5/6 last access (DI date), 7/8 creation (DI date,
// CX time, SI hundredths).
void attributes_7143(FileServices& fs, Cpu& c) {
    Drives::Target t;
    if (uint16_t e = locate_at(fs, RealAddr{c.ds, c.dx()}, t, false)) return c.fail(e);
    if (c.bl() <= 1) return attributes_of(fs, c, t, c.bl() == 1, c.cx());
    if (!t.device.empty() || !t.found) return c.fail(err::FILE_NOT_FOUND);
    HostNode n;
    if (fs.drives.resolve(t, n) != 0) return c.fail(err::FILE_NOT_FOUND);
    const struct stat& st = n.st;
    HostRef ref{n.fd.get()};
    DosStamp given{c.cx(), c.di()};
    auto put = [&](DosStamp s) {
        c.set_cx(s.time);
        c.set_di(s.date);
        c.ok();
    };
    switch (c.bl()) {
    case 0x02: {
        uint32_t size = t.entry.is_dir ? 0 : uint32_t(std::min<off_t>(st.st_size, 0xFFFFFFFF));
        c.set_ax(uint16_t(size));
        c.set_dx(uint16_t(size >> 16));
        return c.ok();
    }
    case 0x03:
        if (!valid_stamp(given)) return c.fail(err::INVALID_DATA);
        keep_created_time(ref);
        return set_modified_time(ref, unix_time(given)) ? c.ok() : c.fail(err::ACCESS_DENIED);
    case 0x04: return put(dos_stamp(st.st_mtime));
    case 0x05:
        given.time = 0;
        if (!valid_stamp(given)) return c.fail(err::INVALID_DATA);
        return set_access_time(ref, unix_time(given)) ? c.ok() : c.fail(err::ACCESS_DENIED);
    case 0x06: return put(DosStamp{0, dos_stamp(st.st_atime).date});
    case 0x07:
        if (!valid_stamp(given)) return c.fail(err::INVALID_DATA);
        return write_created_time(ref, unix_time(given)) ? c.ok() : c.fail(err::ACCESS_DENIED);
    case 0x08:
        c.set_si(0);
        return put(dos_stamp(created_time(ref, st)));
    default: c.fail(err::INVALID_FUNCTION);
    }
}
