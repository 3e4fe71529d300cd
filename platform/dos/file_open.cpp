// Opening and creating files: 3Ch, 3Dh, 5Ah, 5Bh, 716Ch, and the stamps of
// an open file (57h).
#include <cstdio>
#include "fs/dos_names.h"
#include "dos/file_services.h"

namespace {

// What an open service asks for.
struct OpenCall : OpenRequest {
    bool open_existing = true;
    bool truncate_existing = false;
    bool create_missing = false;
    bool short_form = true;         // an old service: 8.3 names
};

constexpr uint16_t OPENED = 1, CREATED = 2, REPLACED = 3;

// The devices keldo-pc has no hardware for: they swallow output and read as
// end of file. Their device information is what their DOS drivers give:
// the high byte is the driver's attribute word's (output until busy for
// the printers), the low byte says device, not at end of file, and the
// clock bit for CLOCK$.
class NamedNulDevice : public FileObject {
public:
    explicit NamedNulDevice(const std::string& name) : fcb_((name + "           ").substr(0, 11)), info_(info_of(name)) {}
    uint16_t device_info() const override { return info_; }
    IoResult read(Dos&, Cpu&, uint32_t, uint8_t*, uint32_t) override { return {}; }
    IoResult write(Dos&, Cpu&, uint32_t, const uint8_t*, uint32_t n) override {
        IoResult r;
        r.count = n;
        return r;
    }
    std::string fcb_name() const override { return fcb_; }

private:
    static uint16_t info_of(const std::string& name) {
        uint16_t info = 0x8000 | devinfo::DEVICE | devinfo::NOT_EOF;
        if (name == "PRN" || name.compare(0, 3, "LPT") == 0) info |= 0x2000;
        if (name == "CLOCK$") info |= devinfo::CLOCK;
        return info;
    }
    std::string fcb_;
    uint16_t info_;
};

std::shared_ptr<FileObject> device_object(FileServices& fs, const std::string& device) {
    if (device == "CON") return fs.dos.console_device;
    if (device == "NUL") return fs.dos.nul_device;
    return std::make_shared<NamedNulDevice>(device);
}

// A system file table entry and a handle of the current process, taken
// before the open changes anything on the disk (a truncation, a new
// entry): an open that cannot have them fails with the disk as it was.
class NewHandle {
public:
    explicit NewHandle(Dos& dos) : dos_(dos), entry_(dos.sft_reserve()) {
        if (entry_ >= 0) handle_ = dos.handle_alloc(uint16_t(entry_));
    }
    ~NewHandle() {
        if (filled_) return;
        if (handle_ >= 0) dos_.handle_unset(uint16_t(handle_));
        if (entry_ >= 0) dos_.sft_release(uint16_t(entry_));
    }
    NewHandle(const NewHandle&) = delete;
    NewHandle& operator=(const NewHandle&) = delete;

    bool held() const { return handle_ >= 0; }
    uint16_t fill(std::shared_ptr<FileObject> f, uint8_t mode) {
        dos_.sft_fill(uint16_t(entry_), std::move(f), mode);
        filled_ = true;
        return uint16_t(handle_);
    }

private:
    Dos& dos_;
    int entry_, handle_ = -1;
    bool filled_ = false;
};

uint16_t create_missing(FileServices& fs, const Drives::Target& t, const OpenCall& rq, FsEntry& made,
                        std::shared_ptr<OpenFile>& f) {
    if (!rq.create_missing) return err::FILE_NOT_FOUND;
    std::string name = dosname::new_entry_name(t.name, rq.short_form);
    if (name.empty() || !fits_path(t, name)) return err::PATH_NOT_FOUND;
    return fs.drives.fs(t.drive).create(t.dir, name, rq, t.drive, made, f);
}

// Opens, truncates or creates the file of a path for the current process.
uint16_t open_file(FileServices& fs, const std::string& path, const OpenCall& rq, uint16_t& handle,
                   uint16_t& action) {
    // 716Ch knows access 4 too (read, leaving the access date); sharing goes to 4 (deny none).
    uint8_t access = rq.mode & 7, share = rq.mode >> 4 & 7;
    if ((access > 2 && (rq.short_form || access != 4)) || share > 4) return err::INVALID_ACCESS;
    NewHandle slot(fs.dos);
    if (!slot.held()) return err::TOO_MANY_OPEN;
    Drives::Target t;
    if (uint16_t e = fs.drives.locate(path, t, rq.short_form, err::INVALID_DRIVE)) return e;
    bool may_exist = rq.open_existing || rq.truncate_existing;
    if (!t.device.empty()) {
        if (!may_exist) return err::FILE_EXISTS;
        action = rq.truncate_existing ? REPLACED : OPENED;
        handle = slot.fill(device_object(fs, t.device), rq.mode);
        return 0;
    }
    if (t.is_root || (t.found && t.entry.is_dir())) return err::ACCESS_DENIED;
    if (t.trailing_separator) return err::PATH_NOT_FOUND;
    std::shared_ptr<OpenFile> f;
    if (t.found) {
        if (!may_exist) return err::FILE_EXISTS;
        action = rq.truncate_existing ? REPLACED : OPENED;
        if (uint16_t e = fs.drives.fs(t.drive).open(t.entry, rq, rq.truncate_existing, t.drive, f)) return e;
    } else {
        FsEntry made;
        action = CREATED;
        if (uint16_t e = create_missing(fs, t, rq, made, f)) return e;
    }
    handle = slot.fill(std::move(f), rq.mode);
    return 0;
}

void open_service(FileServices& fs, Cpu& c, RealAddr name, const OpenCall& rq) {
    std::string path;
    uint16_t e, handle = 0, action = 0;
    if (!fs.path_at(name, path, e)) return c.fail(e);
    if ((e = open_file(fs, path, rq, handle, action))) return c.fail(e);
    c.set_ax(handle);
    c.ok();
}

bool creatable(uint16_t attrs) { return !(attrs & (attr::LABEL | attr::DIRECTORY)); }

}  // namespace

void create_3c(FileServices& fs, Cpu& c) {
    if (!creatable(c.cx())) return c.fail(err::ACCESS_DENIED);
    OpenCall rq;
    rq.attrs = uint8_t(c.cx());
    rq.truncate_existing = rq.create_missing = true;
    rq.open_existing = false;
    open_service(fs, c, RealAddr{c.ds, c.dx()}, rq);
}

void open_3d(FileServices& fs, Cpu& c) {
    OpenCall rq;
    rq.mode = c.al();
    open_service(fs, c, RealAddr{c.ds, c.dx()}, rq);
}

void create_new_5b(FileServices& fs, Cpu& c) {
    if (!creatable(c.cx())) return c.fail(err::ACCESS_DENIED);
    OpenCall rq;
    rq.attrs = uint8_t(c.cx());
    rq.open_existing = false;
    rq.create_missing = true;
    open_service(fs, c, RealAddr{c.ds, c.dx()}, rq);
}

// 5Ah: DS:DX is a folder path (empty: the current directory) with room
// for 13 more bytes; the new name is appended to it.
void create_temp_5a(FileServices& fs, Cpu& c) {
    if (!creatable(c.cx())) return c.fail(err::ACCESS_DENIED);
    RealAddr buf{c.ds, c.dx()};
    std::string dir;
    uint16_t e;
    if (!fs.path_at(buf, dir, e)) return c.fail(e);
    if (!dir.empty() && dir.back() != '\\' && dir.back() != '/' && dir.back() != ':') dir += '\\';
    OpenCall rq;
    rq.attrs = uint8_t(c.cx());
    rq.open_existing = false;
    rq.create_missing = true;
    uint32_t seed = fs.dos.clock.ticks_since_midnight();
    for (int tries = 0; tries < 1000; ++tries) {
        uint32_t v = (seed + fs.temp_names++) * 2654435761u;
        char name[9];
        std::snprintf(name, sizeof name, "%08X", v);
        uint16_t handle = 0, action = 0;
        e = open_file(fs, dir + name, rq, handle, action);
        if (e == err::FILE_EXISTS || (e == err::ACCESS_DENIED && tries < 999)) continue;
        if (e) return c.fail(e);
        fs.dos.m.write_asciiz(buf, dir + name);
        c.set_ax(handle);
        return c.ok();
    }
    c.fail(err::ACCESS_DENIED);
}

// 716Ch: BX access, sharing and flags; CX attributes; DX action; DS:SI name.
void open_create_716c(FileServices& fs, Cpu& c) {
    uint16_t action_bits = c.dx();
    if ((action_bits & ~0x13) || (action_bits & 3) == 3 || action_bits == 0) return c.fail(err::INVALID_FUNCTION);
    // The attributes are those of a file to create: an open ignores them.
    if ((action_bits & 0x10) && !creatable(c.cx())) return c.fail(err::ACCESS_DENIED);
    OpenCall rq;
    rq.mode = uint8_t(c.bx());
    rq.attrs = uint8_t(c.cx());
    rq.open_existing = action_bits & 1;
    rq.truncate_existing = action_bits & 2;
    rq.create_missing = action_bits & 0x10;
    rq.short_form = false;
    rq.commit_each_write = c.bx() & 0x4000;
    std::string path;
    uint16_t e, handle = 0, action = 0;
    if (!fs.path_at(RealAddr{c.ds, c.si()}, path, e)) return c.fail(e);
    if ((e = open_file(fs, path, rq, handle, action))) return c.fail(e);
    c.set_ax(handle);
    c.set_cx(action);
    c.ok();
}

// 57h: the stamps of an open file. AL 0/1 last write (CX time, DX date),
// 4/5 last access (DX date), 6/7 creation (CX time, DX date, SI hundredths).
void file_stamps_57(FileServices& fs, Cpu& c) {
    if (fs.dos.handle_entry(c.bx()) < 0) return c.fail(err::INVALID_HANDLE);
    OpenFile* f = fs.open_file(c.bx());
    if (!f) return c.fail(err::INVALID_FUNCTION);   // a device has no stamps
    DosStamp given{c.cx(), c.dx()};
    auto set = [&](Stamp which) {
        if (!valid_stamp(given)) return c.fail(err::INVALID_DATA);
        if (uint16_t e = f->set_stamp(which, given)) return c.fail(e);
        c.ok();
    };
    switch (c.al()) {
    case 0x00:
        c.set_cx(f->time_word());
        c.set_dx(f->date_word());
        return c.ok();
    case 0x01: return set(Stamp::written);
    case 0x04:
        c.set_cx(0);
        c.set_dx(dos_stamp(f->stamp(Stamp::accessed)).date);
        return c.ok();
    case 0x05:
        given.time = 0;
        return set(Stamp::accessed);
    case 0x06: {
        DosStamp s = dos_stamp(f->stamp(Stamp::created));
        c.set_cx(s.time);
        c.set_dx(s.date);
        c.set_si(0);
        return c.ok();
    }
    case 0x07: return set(Stamp::created);
    default: c.fail(err::INVALID_FUNCTION);
    }
}
