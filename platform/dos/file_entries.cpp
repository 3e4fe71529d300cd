// Folder entries by name: making and removing folders, deleting and
// renaming files, attributes and stamps (39h, 3Ah, 41h, 43h, 56h, 7139h,
// 713Ah, 7141h, 7143h, 7156h).
#include "fs/dos_names.h"
#include "dos/file_services.h"

// Carries out the DOS calls that change folder entries. A handler reads its path from guest
// memory, has the drives resolve it to a Target (drive, parent folder, last name and, if found,
// the entry), and tests that Target before the drive's file system changes anything. Errors go
// back through c.fail with a DOS code, success through c.ok, and the order of the tests decides
// which error a program sees. This helper measures a new name's full path for folder creation and
// renames; the strict comparison leaves room for the terminating NUL, so 259 characters pass and
// 260 do not.
bool fits_path(const Drives::Target& t, const std::string& name) {
    std::vector<std::string> parts = t.dir_names;
    parts.push_back(name);
    return Drives::full_path(t.drive, parts).size() < MAX_PATH;
}

namespace {

// Returns 0 with t filled in, or the DOS error from reading the path or from resolving it.
uint16_t locate_at(FileServices& fs, RealAddr a, Drives::Target& t, bool short_form) {
    std::string path;
    uint16_t e;
    if (!fs.path_at(a, path, e)) return e;
    return fs.drives.locate(path, t, short_form, err::INVALID_DRIVE);
}

// Both delete services end here. The entry is looked at only after found is known to be true, and
// folders are refused because they have their own remove call.
uint16_t delete_entry(FileServices& fs, const Drives::Target& t) {
    if (!t.device.empty() || t.is_root) return err::ACCESS_DENIED;
    if (!t.found) return err::FILE_NOT_FOUND;
    if (t.entry.is_dir() || (t.entry.attrs & attr::READ_ONLY)) return err::ACCESS_DENIED;
    return fs.drives.fs(t.drive).remove_file(t.entry);
}

// The allowed mask limits only the SPECIAL bits, so other attributes never exclude an entry
// through it. Every required bit must be present: required 03h rejects attributes 21h, since 21h &
// 03h is 01h.
bool mask_ok(uint8_t a, uint8_t allowed, uint8_t required) {
    return (a & attr::SPECIAL & ~allowed) == 0 && (a & required) == required;
}

}  // namespace

void make_directory(FileServices& fs, Cpu& c, bool long_names) {
    Drives::Target t;
    if (uint16_t e = locate_at(fs, RealAddr{c.ds, c.dx()}, t, !long_names)) return c.fail(e);
    // An existing entry of either kind, file or folder, blocks the new name.
    if (t.is_root || !t.device.empty() || t.found) return c.fail(err::ACCESS_DENIED);
    std::string name = dosname::new_entry_name(t.name, !long_names);
    if (name.empty() || !fits_path(t, name)) return c.fail(err::PATH_NOT_FOUND);
    if (uint16_t e = fs.drives.fs(t.drive).make_directory(t.dir, name)) return c.fail(e);
    c.ok();
}

void remove_directory(FileServices& fs, Cpu& c, bool long_names) {
    Drives::Target t;
    if (uint16_t e = locate_at(fs, RealAddr{c.ds, c.dx()}, t, !long_names)) return c.fail(e);
    if (t.is_root) return c.fail(err::ACCESS_DENIED);
    if (!t.found || !t.entry.is_dir()) return c.fail(err::PATH_NOT_FOUND);
    // Tested before the read-only bit, so a read-only current directory reports CURRENT_DIRECTORY.
    if (fs.is_current_directory(t.drive, t.entry)) return c.fail(err::CURRENT_DIRECTORY);
    if (t.entry.attrs & attr::READ_ONLY) return c.fail(err::ACCESS_DENIED);
    if (uint16_t e = fs.drives.fs(t.drive).remove_directory(t.entry)) return c.fail(e);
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
    // The pattern is split off first, so that only the folder part is parsed and resolved as a
    // path.
    Drives::split_last(path, dir_text, pattern);
    Drives::Path p;
    if ((e = fs.drives.parse(dir_text, p, err::INVALID_DRIVE))) return c.fail(e);
    Drives::Target t;
    t.drive = p.drive;
    if ((e = fs.drives.folder(p.drive, p.parts, Drives::ALL_LONG, t.dir, &t.dir_names, nullptr, true)))
        return c.fail(e);
    auto named = [&](const std::string& long_name, const std::string& short_name) {
        return dosname::match_long(pattern, long_name) || dosname::match_short(pattern, short_name);
    };
    std::vector<FsEntry> entries;
    if ((e = fs.drives.fs(p.drive).list(t.dir, entries, named))) return c.fail(e);
    // Matches are gathered in full before the first deletion, so an empty result can be reported
    // with the disk unchanged.
    std::vector<FsEntry> matches;
    for (const FsEntry& f : entries)
        if (mask_ok(f.attrs, c.cl(), c.ch())) matches.push_back(f);
    if (matches.empty()) return c.fail(err::FILE_NOT_FOUND);
    uint16_t last = 0;
    for (const FsEntry& f : matches) {
        t.name = f.dos_name();
        t.found = true;
        t.entry = f;
        // A refusal does not stop the loop. If the second of three matches is read-only, the other
        // two are still tried and the call then fails with ACCESS_DENIED; a later error replaces
        // an earlier one.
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
    // The new name is resolved only once the old one has passed, so errors in the old name are
    // reported first.
    if (uint16_t e = locate_at(fs, RealAddr{c.es, c.di()}, b, short_form)) return c.fail(e);
    if (a.drive != b.drive) return c.fail(err::NOT_SAME_DEVICE);
    if (!b.device.empty() || b.is_root) return c.fail(err::ACCESS_DENIED);
    std::string name = dosname::new_entry_name(b.name, short_form);
    if (name.empty() || !fits_path(b, name)) return c.fail(err::PATH_NOT_FOUND);
    FileSystem& f = fs.drives.fs(a.drive);
    // Another entry has the name, or the file has it already (DOS refuses
    // both); a change of letter case alone is a rename.
    if (b.found && (!f.same(a.entry, b.entry) || name == a.entry.dos_name())) return c.fail(err::ACCESS_DENIED);
    // The test also covers a current directory deeper inside the folder, whose path would change
    // with the rename.
    if (a.entry.is_dir() && fs.holds_current_directory(a.drive, a.entry)) return c.fail(err::ACCESS_DENIED);
    if (uint16_t e = f.rename(a.entry, b.dir, name)) return c.fail(e);
    c.ok();
}

namespace {

// Get (AL 0) or set (AL 1, CX) the attributes of the entry t names.
void attributes_of(FileServices& fs, Cpu& c, const Drives::Target& t, bool set, uint16_t bits) {
    if (!t.device.empty() || t.is_root) return c.fail(err::FILE_NOT_FOUND);
    if (!t.found) return c.fail(err::FILE_NOT_FOUND);
    if (!set) {
        c.set_cx(t.entry.attrs);
        c.set_ax(c.cx());
        return c.ok();
    }
    // The directory bit is accepted for a folder, so attributes read from one can be written back;
    // it cannot turn a file into a folder.
    if ((bits & attr::LABEL) || ((bits & attr::DIRECTORY) && !t.entry.is_dir()) || (bits & 0xFF00))
        return c.fail(err::ACCESS_DENIED);
    if (uint16_t e = fs.drives.fs(t.drive).set_attributes(t.entry, uint8_t(bits & attr::STORED))) return c.fail(e);
    c.ok();
}

}  // namespace

void attributes_43(FileServices& fs, Cpu& c) {
    // Checked before the path is read, so a bad AL gives INVALID_FUNCTION whatever the name.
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
    // Leaves before the test below because attributes_of makes its own checks on the target.
    if (c.bl() <= 1) return attributes_of(fs, c, t, c.bl() == 1, c.cx());
    if (!t.device.empty() || !t.found) return c.fail(err::FILE_NOT_FOUND);
    const FsEntry& f = t.entry;
    DosStamp given{c.cx(), c.di()};
    auto put = [&](DosStamp s) {
        c.set_cx(s.time);
        c.set_di(s.date);
        c.ok();
    };
    // Captures given by reference, so a case can adjust it before the validity check and the
    // write.
    auto set = [&](Stamp which) {
        if (!valid_stamp(given)) return c.fail(err::INVALID_DATA);
        if (uint16_t e = fs.drives.fs(t.drive).set_stamp(f, which, given)) return c.fail(e);
        c.ok();
    };
    switch (c.bl()) {
    case 0x02: {
        // Sizes beyond 32 bits are capped, not wrapped: 140000000h gives FFFFh in both DX and AX,
        // where a bare cast would give 40000000h. A size of 12345h gives DX 1 and AX 2345h.
        uint32_t size = f.is_dir() ? 0 : uint32_t(std::min<uint64_t>(f.size, 0xFFFFFFFF));
        c.set_ax(uint16_t(size));
        c.set_dx(uint16_t(size >> 16));
        return c.ok();
    }
    case 0x03: return set(Stamp::written);
    case 0x04: return put(dos_stamp(f.written));
    case 0x05:
        // Last access takes only a date, so whatever the caller left in CX is dropped before
        // validation.
        given.time = 0;
        return set(Stamp::accessed);
    case 0x06: return put(DosStamp{0, dos_stamp(f.accessed).date});
    case 0x07: return set(Stamp::created);
    case 0x08:
        // Hundredths are always reported as zero.
        c.set_si(0);
        return put(dos_stamp(f.created));
    default: c.fail(err::INVALID_FUNCTION);
    }
}
