// Finds: the long-file-name find (714Eh, 714Fh, 71A1h) with its 318-byte
// record, and the old find through the disk transfer area (4Eh, 4Fh).
#include "fs/dos_names.h"
#include "dos/file_services.h"

uint16_t SearchTable::add(Search s) {
    while (searches_.size() >= cap_) {
        auto oldest = searches_.begin();
        for (auto it = searches_.begin(); it != searches_.end(); ++it)
            if (it->second.used < oldest->second.used) oldest = it;
        searches_.erase(oldest);
    }
    while (next_ == 0 || next_ == 0xFFFF || searches_.count(next_)) ++next_;
    s.used = ++clock_;
    uint16_t h = next_++;
    searches_[h] = std::move(s);
    return h;
}

Search* SearchTable::get(uint16_t handle) {
    auto it = searches_.find(handle);
    if (it == searches_.end()) return nullptr;
    it->second.used = ++clock_;
    return &it->second;
}

bool SearchTable::close(uint16_t handle) { return searches_.erase(handle) != 0; }

namespace {

bool mask_ok(uint8_t a, uint8_t allowed, uint8_t required) {
    return (a & attr::SPECIAL & ~allowed) == 0 && (a & required) == required;
}

// An entry that stays while the search lasts, with its own names.
FoundEntry fixed_entry(const std::string& long_name, const std::string& short_name, uint8_t attrs, time_t t) {
    FoundEntry f;
    f.entry.long_name = long_name;
    f.entry.short_name = short_name;
    f.entry.attrs = attrs;
    f.entry.created = f.entry.accessed = f.entry.written = t;
    f.always = true;
    return f;
}

// The volume label as the old find shows it: its 11 characters as the name
// and extension of a directory entry ("KELDO DISK" gives "KELDO DI.SK").
std::string label_in_short_form(const std::string& label) {
    std::string t = (label + "           ").substr(0, 11);
    auto trimmed = [](std::string f) {
        while (!f.empty() && f.back() == ' ') f.pop_back();
        return f;
    };
    std::string base = trimmed(t.substr(0, 8)), ext = trimmed(t.substr(8));
    return ext.empty() ? base : base + "." + ext;
}

// The matches of a find pattern in listing order: the volume label (root
// only), "." and ".." (other folders), then the folder's entries.
// old_style: the find of 4Eh (8.3 names, template matching, and an
// attribute with the label bit finds the label alone).
uint16_t collect(FileServices& fs, const std::string& search_path, uint8_t allowed, uint8_t required, bool old_style,
                 Search& s) {
    std::string dir_text, pattern;
    Drives::split_last(search_path, dir_text, pattern);
    Drives::Path p;
    if (uint16_t e = fs.drives.parse(dir_text, p, err::INVALID_DRIVE)) return e;
    s.drive = p.drive;
    FileSystem& f = fs.drives.fs(p.drive);
    FsEntry dir;   // the root's stamps only when the label shows them
    if (uint16_t e = fs.drives.folder(p.drive, p.parts, old_style ? p.from_cwd : Drives::ALL_LONG, dir, nullptr,
                                      nullptr, p.parts.empty()))
        return e;
    if (old_style && !dosname::to_short_form(pattern, true, pattern)) pattern.clear();
    if (pattern.empty()) return 0;
    auto matches = [&](const std::string& long_name, const std::string& short_name) {
        if (old_style) return dosname::match_template(pattern, short_name);
        return dosname::match_long(pattern, long_name) || dosname::match_short(pattern, short_name);
    };
    bool label_only = old_style && (allowed & attr::LABEL);
    auto keep = [&](FoundEntry e) {
        uint8_t a = e.entry.attrs;
        if (label_only ? a == attr::LABEL : mask_ok(a, allowed, required)) s.entries.push_back(std::move(e));
    };
    std::string device = dosname::has_wildcards(pattern) ? "" : dosname::device_of(pattern);
    if (!device.empty()) {
        // The old find marks a device so.
        keep(fixed_entry("", device, old_style ? 0x40 : 0, unix_time(dos_now(fs.dos.clock))));
        return 0;
    }
    if (p.parts.empty()) {
        std::string label = fs.drives.drive(p.drive).label;
        if (label.empty())
            if (uint16_t e = f.label(label)) return e;
        if (!label.empty()) {
            std::string name = old_style ? label_in_short_form(label) : label.substr(0, 11);
            FsEntry root;
            if (matches("", name)) {
                if (uint16_t e = f.root(root)) return e;
                keep(fixed_entry("", name, attr::LABEL, root.written));
            }
        }
    }
    if (label_only) return 0;
    if (!p.parts.empty()) {
        auto dots = [&](FsEntry e, const char* name) {
            FoundEntry f;
            f.entry = std::move(e);
            f.entry.long_name = f.entry.short_name = name;
            f.always = true;
            keep(std::move(f));
        };
        std::vector<std::string> up = p.parts;
        up.pop_back();
        FsEntry dot = dir, parent;
        bool has_parent = fs.drives.folder(p.drive, up, Drives::ALL_LONG, parent, nullptr, nullptr) == 0;
        if (uint16_t e = f.dot_entries(dir, dot, parent)) return e;
        if (matches(".", ".")) dots(dot, ".");
        if (matches("..", "..") && has_parent) dots(parent, "..");
    }
    std::vector<FsEntry> entries;
    if (uint16_t e = f.list(dir, entries, matches)) return e;
    for (FsEntry& h : entries) {
        FoundEntry e;
        e.entry = std::move(h);
        keep(std::move(e));
    }
    return 0;
}

// The next entry of a search that is still there.
const FoundEntry* take(FileServices& fs, Search& s) {
    while (s.next < s.entries.size()) {
        const FoundEntry& f = s.entries[s.next++];
        if (f.always || (fs.drives.mapped(s.drive) && fs.drives.fs(s.drive).still_there(f.entry))) return &f;
    }
    return nullptr;
}

void put_time(Machine& m, RealAddr at, time_t t, bool dos_format, bool date_only) {
    if (dos_format) {
        DosStamp s = dos_stamp(t);
        m.wr16(at, date_only ? 0 : s.time);
        m.wr16(at + 2, s.date);
        m.wr32(at + 4, 0);
    } else {
        m.wr64(at, file_time(t));
    }
}

// The 318-byte find record of the long-file-name find.
void put_record(Machine& m, RealAddr rec, const FsEntry& f, bool dos_format) {
    RealAddr a = rec;
    for (uint32_t i = 0; i < 0x13E; ++i) m.wr8(a + i, 0);
    m.wr32(a + 0x00, f.attrs);
    put_time(m, a + 0x04, f.created, dos_format, false);
    put_time(m, a + 0x0C, f.accessed, dos_format, true);
    put_time(m, a + 0x14, f.written, dos_format, false);
    m.wr32(a + 0x1C, uint32_t(f.size >> 32));
    m.wr32(a + 0x20, uint32_t(f.size));
    m.write_asciiz(RealAddr{rec.seg, uint16_t(rec.off + 0x2C)}, f.long_name.substr(0, 259));
    m.write_asciiz(RealAddr{rec.seg, uint16_t(rec.off + 0x130)}, f.short_name.substr(0, 13));
}

// The classic 43-byte find record in the disk transfer area. Bytes 0 to
// 14h keep the search: drive, template, attribute, the index of the next
// entry, the search handle and a mark.
constexpr uint8_t DTA_MARK[4] = {'K', 'L', 'D', 'F'};

// Bytes 15h on: the entry found, its short name NUL-terminated in 13.
void put_dta_entry(Machine& m, RealAddr dta, const FsEntry& f) {
    DosStamp s = dos_stamp(f.written);
    m.wr8(dta + 0x15, f.attrs);
    m.wr16(dta + 0x16, s.time);
    m.wr16(dta + 0x18, s.date);
    m.wr32(dta + 0x1A, f.size > 0xFFFFFFFF ? 0xFFFFFFFFu : uint32_t(f.size));
    for (int i = 0; i < 13; ++i) m.wr8(dta + 0x1E + i, 0);
    m.write_asciiz(dta + 0x1E, f.short_name.substr(0, 12));
}

void put_dta(Machine& m, RealAddr dta, int drive, const std::string& pattern, uint8_t attrs, size_t next,
             uint16_t handle, const FsEntry& f) {
    RealAddr a = dta;
    m.wr8(a + 0x00, uint8_t(0x80 | (drive + 1)));
    std::string t = dosname::pattern_template(pattern);
    for (int i = 0; i < 11; ++i) m.wr8(a + 1 + i, uint8_t(t[i]));
    m.wr8(a + 0x0C, attrs);
    m.wr16(a + 0x0D, uint16_t(next));
    m.wr16(a + 0x0F, handle);
    for (int i = 0; i < 4; ++i) m.wr8(a + 0x11 + i, DTA_MARK[i]);
    put_dta_entry(m, dta, f);
}

}  // namespace

// 714Eh: DS:DX pattern, CL allowed and CH required attributes, SI the
// date and time format (0: 64-bit file times, 1: DOS), ES:DI the record.
void find_first_714e(FileServices& fs, Cpu& c) {
    std::string search_path;
    uint16_t e;
    if (!fs.path_at(RealAddr{c.ds, c.dx()}, search_path, e)) return c.fail(e);
    Search s;
    if ((e = collect(fs, search_path, c.cl(), c.ch(), false, s))) return c.fail(e);
    const FoundEntry* f = take(fs, s);
    if (!f) return c.fail(err::FILE_NOT_FOUND);
    put_record(fs.dos.m, RealAddr{c.es, c.di()}, f->entry, c.si() != 0);
    c.set_ax(fs.finds.add(std::move(s)));
    c.set_cx(0);
    c.ok();
}

void find_next_714f(FileServices& fs, Cpu& c) {
    Search* s = fs.finds.get(c.bx());
    if (!s) return c.fail(err::INVALID_HANDLE);
    const FoundEntry* f = take(fs, *s);
    if (!f) return c.fail(err::NO_MORE_FILES);
    put_record(fs.dos.m, RealAddr{c.es, c.di()}, f->entry, c.si() != 0);
    c.set_cx(0);
    c.ok();
}

void find_close_71a1(FileServices& fs, Cpu& c) {
    if (!fs.finds.close(c.bx())) return c.fail(err::INVALID_HANDLE);
    c.ok();
}

// 4Eh: DS:DX pattern, CX attributes; the match goes to the disk transfer area.
void find_first_4e(FileServices& fs, Cpu& c) {
    std::string search_path;
    uint16_t e;
    if (!fs.path_at(RealAddr{c.ds, c.dx()}, search_path, e)) return c.fail(e);
    Search s;
    uint8_t attrs = uint8_t(c.cx());
    if ((e = collect(fs, search_path, attrs, 0, true, s))) return c.fail(e);
    std::string dir, pattern;
    Drives::split_last(search_path, dir, pattern);
    const FoundEntry* f = take(fs, s);
    if (!f) return c.fail(dosname::has_wildcards(pattern) ? err::NO_MORE_FILES : err::FILE_NOT_FOUND);
    FsEntry found = f->entry;
    size_t next = s.next;
    Drives::Path p;
    fs.drives.parse(dir, p, err::INVALID_DRIVE);
    std::string short_pattern;
    if (!dosname::to_short_form(pattern, true, short_pattern)) short_pattern = pattern;
    uint16_t handle = fs.dta_finds.add(std::move(s));
    put_dta(fs.dos.m, fs.dos.dta, p.drive, short_pattern, attrs, next, handle, found);
    c.set_ax(0);
    c.ok();
}

void find_next_4f(FileServices& fs, Cpu& c) {
    Machine& m = fs.dos.m;
    RealAddr a = fs.dos.dta;
    for (int i = 0; i < 4; ++i)
        if (m.rd8(a + 0x11 + i) != DTA_MARK[i]) return c.fail(err::NO_MORE_FILES);
    uint16_t handle = m.rd16(a + 0x0F);
    Search* s = fs.dta_finds.get(handle);
    if (!s) return c.fail(err::NO_MORE_FILES);
    s->next = m.rd16(a + 0x0D);   // the position the record holds, so that copies of it work
    const FoundEntry* f = take(fs, *s);
    if (!f) return c.fail(err::NO_MORE_FILES);
    m.wr16(a + 0x0D, uint16_t(s->next));
    put_dta_entry(m, a, f->entry);
    c.set_ax(0);
    c.ok();
}
