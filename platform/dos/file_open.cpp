// Opening and creating files: 3Ch, 3Dh, 5Ah, 5Bh, 716Ch, and the stamps of
// an open file (57h).
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include "dos/dos_names.h"
#include "dos/file_services.h"

namespace {

// What an open asks for.
struct OpenRequest {
    uint8_t mode = 2;               // access (bits 0-2), sharing (4-6), no inherit (7)
    uint8_t attrs = 0;              // of a new file
    bool open_existing = true;
    bool truncate_existing = false;
    bool create_missing = false;
    bool short_form = true;         // an old service: 8.3 names
    bool commit_each_write = false;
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

bool writes(uint8_t access) { return access == 1 || access == 2; }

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

uint16_t open_existing(FileServices& fs, const Drives::Target& t, const OpenRequest& rq, int& fd,
                       std::shared_ptr<FileNode>& node, uint16_t& action) {
    if (!rq.open_existing && !rq.truncate_existing) return err::FILE_EXISTS;
    HostNode n;
    if (fs.drives.resolve(t, n) != 0) return err::FILE_NOT_FOUND;
    if (!n.is_file()) return err::ACCESS_DENIED;
    uint8_t attrs = read_attributes(HostRef{n.fd.get()}, n.st);
    bool write = writes(rq.mode & 7) || rq.truncate_existing;
    if (write && (attrs & attr::READ_ONLY)) return err::ACCESS_DENIED;
    // By its name in the folder just found, never through a link; not
    // blocking, should something else have taken the name since.
    fd = openat(n.parent.get(), n.name.c_str(),
                (write ? O_RDWR : O_RDONLY) | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return err::ACCESS_DENIED;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_dev != n.st.st_dev || st.st_ino != n.st.st_ino) {
        close(fd);
        return err::ACCESS_DENIED;
    }
    node = fs.files.node(st, attrs);
    if (!sharing_allows(*node, rq.mode)) {
        close(fd);
        return ERR_SHARING;
    }
    action = OPENED;
    if (rq.truncate_existing) {
        keep_created_time(HostRef{fd});
        if (ftruncate(fd, 0) != 0) {
            close(fd);
            return err::ACCESS_DENIED;
        }
        fs.drives.drive(t.drive).resize(uint64_t(st.st_size), 0);
        node->stamp = dos_now(fs.dos.clock);
        node->dirty = node->stamp_fixed = false;
        set_modified_time(HostRef{fd}, unix_time(node->stamp));
        action = REPLACED;
    }
    return 0;
}

uint16_t create_missing(FileServices& fs, Drives::Target& t, const OpenRequest& rq, int& fd,
                        std::shared_ptr<FileNode>& node) {
    if (!rq.create_missing) return err::FILE_NOT_FOUND;
    std::string name = dosname::new_entry_name(t.name, rq.short_form);
    if (name.empty()) return err::PATH_NOT_FOUND;
    std::vector<std::string> parts = t.dir_names;
    parts.push_back(name);
    if (Drives::full_path(t.drive, parts).size() >= MAX_PATH) return err::PATH_NOT_FOUND;
    const HostRoot& root = fs.drives.root(t.drive);
    HostNode dir;
    if (root.resolve(t.dir, dir) != 0 || !dir.is_dir()) return err::PATH_NOT_FOUND;
    {
        KeepStamps keep(dir);
        // Never through an entry DOS cannot see (a link leading out, a pipe).
        fd = openat(dir.fd.get(), name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
    }
    if (fd < 0) return errno == ENOENT ? err::PATH_NOT_FOUND : err::ACCESS_DENIED;
    fs.drives.folders.changed(dir);
    HostRef ref{fd};
    DosStamp now = dos_now(fs.dos.clock);
    set_modified_time(ref, unix_time(now));
    write_created_time(ref, unix_time(now));
    struct stat st;
    fstat(fd, &st);
    uint8_t attrs = uint8_t((rq.attrs & (attr::READ_ONLY | attr::HIDDEN | attr::SYSTEM)) | attr::ARCHIVE);
    write_attributes(ref, st, attrs);
    node = fs.files.node(st, attrs);
    node->stamp = now;
    if (!fs.drives.folders.lookup(root, t.dir, name, false, t.entry)) {
        t.entry.host = name;
        t.entry.short_name = dosname::upper(name);
    }
    return 0;
}

// Opens, truncates or creates the file of a path for the current process.
uint16_t open_file(FileServices& fs, const std::string& path, const OpenRequest& rq, uint16_t& handle,
                   uint16_t& action) {
    // 716Ch knows access 4 too (read, leaving the access date); sharing goes to 4 (deny none).
    uint8_t access = rq.mode & 7, share = rq.mode >> 4 & 7;
    if ((access > 2 && (rq.short_form || access != 4)) || share > 4) return err::INVALID_ACCESS;
    NewHandle slot(fs.dos);
    if (!slot.held()) return err::TOO_MANY_OPEN;
    Drives::Target t;
    if (uint16_t e = fs.drives.locate(path, t, rq.short_form, err::INVALID_DRIVE)) return e;
    if (!t.device.empty()) {
        if (!rq.open_existing && !rq.truncate_existing) return err::FILE_EXISTS;
        action = rq.truncate_existing ? REPLACED : OPENED;
        handle = slot.fill(device_object(fs, t.device), rq.mode);
        return 0;
    }
    if (t.is_root || (t.found && t.entry.is_dir)) return err::ACCESS_DENIED;
    if (t.trailing_separator) return err::PATH_NOT_FOUND;
    int fd = -1;
    std::shared_ptr<FileNode> node;
    uint16_t e;
    if (t.found) {
        e = open_existing(fs, t, rq, fd, node, action);
    } else {
        e = create_missing(fs, t, rq, fd, node);
        action = CREATED;
    }
    if (e) return e;
    auto f = std::make_shared<HostFile>(fd, node, t.drive, t.entry.short_name, fs.dos.clock, rq.mode,
                                        rq.commit_each_write);
    handle = slot.fill(std::move(f), rq.mode);
    return 0;
}

void open_service(FileServices& fs, Cpu& c, RealAddr name, const OpenRequest& rq) {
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
    OpenRequest rq;
    rq.attrs = uint8_t(c.cx());
    rq.truncate_existing = rq.create_missing = true;
    rq.open_existing = false;
    open_service(fs, c, RealAddr{c.ds, c.dx()}, rq);
}

void open_3d(FileServices& fs, Cpu& c) {
    OpenRequest rq;
    rq.mode = c.al();
    open_service(fs, c, RealAddr{c.ds, c.dx()}, rq);
}

void create_new_5b(FileServices& fs, Cpu& c) {
    if (!creatable(c.cx())) return c.fail(err::ACCESS_DENIED);
    OpenRequest rq;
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
    OpenRequest rq;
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
    OpenRequest rq;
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
    HostFile* f = fs.host_file(c.bx());
    if (!f) return c.fail(err::INVALID_FUNCTION);   // a device has no stamps
    HostRef ref{f->fd()};
    struct stat st;
    if (fstat(f->fd(), &st) != 0) return c.fail(err::ACCESS_DENIED);
    DosStamp given{c.cx(), c.dx()};
    switch (c.al()) {
    case 0x00:
        c.set_cx(f->node().stamp.time);
        c.set_dx(f->node().stamp.date);
        return c.ok();
    case 0x01:
        if (!valid_stamp(given)) return c.fail(err::INVALID_DATA);
        return f->set_stamp(given) ? c.ok() : c.fail(err::ACCESS_DENIED);
    case 0x04:
        c.set_cx(0);
        c.set_dx(dos_stamp(st.st_atime).date);
        return c.ok();
    case 0x05:
        given.time = 0;
        if (!valid_stamp(given)) return c.fail(err::INVALID_DATA);
        return set_access_time(ref, unix_time(given)) ? c.ok() : c.fail(err::ACCESS_DENIED);
    case 0x06: {
        DosStamp s = dos_stamp(created_time(ref, st));
        c.set_cx(s.time);
        c.set_dx(s.date);
        c.set_si(0);
        return c.ok();
    }
    case 0x07:
        if (!valid_stamp(given)) return c.fail(err::INVALID_DATA);
        return write_created_time(ref, unix_time(given)) ? c.ok() : c.fail(err::ACCESS_DENIED);
    default: c.fail(err::INVALID_FUNCTION);
    }
}
