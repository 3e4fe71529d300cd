// Current directories and full names: 3Bh, 47h, 60h, 713Bh, 7147h, 7160h.
#include "fs/dos_names.h"
#include "dos/file_services.h"

namespace {

std::string joined(const std::vector<std::string>& parts) {
    std::string s;
    for (size_t i = 0; i < parts.size(); ++i) s += (i ? "\\" : "") + parts[i];
    return s;
}

int drive_of(FileServices& fs, uint8_t dl) { return dl == 0 ? fs.drives.current : dl - 1; }

// The full name of a path as DOS 7 makes it (60h, 7160h with CL 0): a
// relative path goes behind the current directory in its short names; in a
// path given from the root, the components that name existing entries are
// made short. The rest stays as typed; dots are resolved and the whole is
// upper case. Nothing needs to exist.
uint16_t canonical(FileServices& fs, RealAddr a, std::string& out) {
    std::string path;
    uint16_t e;
    if (!fs.path_at(a, path, e)) return e;
    if (path.empty()) return err::PATH_NOT_FOUND;
    Drives::Path p;
    if ((e = fs.drives.parse(path, p, err::PATH_NOT_FOUND))) return e;
    size_t known = p.absolute ? p.parts.size() : p.from_cwd;
    FileSystem& f = fs.drives.fs(p.drive);
    FsEntry dir;
    bool found = f.root(dir) == 0;
    for (size_t i = 0; found && i < known; ++i) {
        FsEntry h;
        if (f.lookup(dir, dosname::trim_long_name(p.parts[i]), false, h, found) || !found) break;
        p.parts[i] = h.short_name;
        if (!h.is_dir()) break;
        dir = std::move(h);
    }
    out = dosname::upper(Drives::full_path(p.drive, p.parts));
    return out.size() < MAX_PATH ? 0 : err::PATH_NOT_FOUND;
}

}  // namespace

void change_directory(FileServices& fs, Cpu& c, bool long_names) {
    std::string path;
    uint16_t e;
    if (!fs.path_at(RealAddr{c.ds, c.dx()}, path, e)) return c.fail(e);
    Drives::Target t;
    if ((e = fs.drives.locate(path, t, !long_names, err::INVALID_DRIVE))) return c.fail(e);
    if (!t.device.empty() || !t.found || !t.entry.is_dir()) return c.fail(err::PATH_NOT_FOUND);
    std::vector<std::string> parts = t.dir_names;
    if (!t.is_root) parts.push_back(t.entry.dos_name());
    std::string cwd = joined(parts);
    if (cwd.size() + 3 >= MAX_PATH) return c.fail(err::PATH_NOT_FOUND);
    fs.drives.drive(t.drive).cwd = cwd;
    c.ok();
}

// 47h: the current directory in short names, at most 63 characters, into DS:SI.
void current_directory_47(FileServices& fs, Cpu& c) {
    int d = drive_of(fs, c.dl());
    if (!fs.drives.mapped(d)) return c.fail(err::INVALID_DRIVE);
    std::vector<std::string> shorts;
    FsEntry dir;
    std::string text = fs.drives.current_folder(d, dir, &shorts) == 0 ? joined(shorts)
                                                                        : dosname::upper(fs.drives.drive(d).cwd);
    if (text.size() > 63) return c.fail(err::PATH_NOT_FOUND);   // the caller's buffer holds 64 bytes
    fs.dos.m.write_asciiz(RealAddr{c.ds, c.si()}, text);
    c.set_ax(0x0100);
    c.ok();
}

// 7147h: the current directory by its long names, into DS:SI.
void current_directory_7147(FileServices& fs, Cpu& c) {
    int d = drive_of(fs, c.dl());
    if (!fs.drives.mapped(d)) return c.fail(err::INVALID_DRIVE);
    fs.dos.m.write_asciiz(RealAddr{c.ds, c.si()}, fs.drives.drive(d).cwd);
    c.ok();
}

// 60h: DS:SI a name, ES:DI a 128-byte buffer.
void true_name_60(FileServices& fs, Cpu& c) {
    std::string out;
    if (uint16_t e = canonical(fs, RealAddr{c.ds, c.si()}, out)) return c.fail(e);
    if (out.size() > 127) return c.fail(err::PATH_NOT_FOUND);
    fs.dos.m.write_asciiz(RealAddr{c.es, c.di()}, out);
    c.ok();
}

// 7160h: DS:SI a name, ES:DI a 261-byte buffer. CL 0: the full name (see
// canonical); CL 1: in short names; CL 2: in long names (both of an
// existing entry).
void full_path_7160(FileServices& fs, Cpu& c) {
    std::string out;
    if (c.cl() == 0) {
        if (uint16_t e = canonical(fs, RealAddr{c.ds, c.si()}, out)) return c.fail(e);
    } else if (c.cl() == 1 || c.cl() == 2) {
        std::string path;
        uint16_t e;
        if (!fs.path_at(RealAddr{c.ds, c.si()}, path, e)) return c.fail(e);
        Drives::Target t;
        if ((e = fs.drives.locate(path, t, false, err::PATH_NOT_FOUND))) return c.fail(e);
        std::vector<std::string> parts;
        if (c.cl() == 1) {
            FsEntry dir;
            Drives::Path p;
            fs.drives.parse(path, p, err::PATH_NOT_FOUND);
            if (!t.is_root) p.parts.pop_back();
            if ((e = fs.drives.folder(t.drive, p.parts, Drives::ALL_LONG, dir, nullptr, &parts))) return c.fail(e);
        } else {
            parts = t.dir_names;
        }
        if (!t.device.empty()) parts.push_back(t.device);
        else if (!t.found) return c.fail(err::FILE_NOT_FOUND);
        else if (!t.is_root) parts.push_back(c.cl() == 1 ? t.entry.short_name : t.entry.dos_name());
        out = Drives::full_path(t.drive, parts);
        if (out.size() >= MAX_PATH) return c.fail(err::PATH_NOT_FOUND);
    } else {
        return c.fail(err::INVALID_FUNCTION);
    }
    fs.dos.m.write_asciiz(RealAddr{c.es, c.di()}, out);
    c.ok();
}
