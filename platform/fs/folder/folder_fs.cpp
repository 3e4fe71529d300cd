// A folder drive's file system over its host folder.
#include "fs/folder/folder_fs.h"
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include "fs/dos_names.h"
#include "fs/sharing.h"

namespace {

// While DOS adds, removes or renames entries of a folder, the folder keeps
// its stamps, as on a FAT disk, where the folder's own entry in its parent
// is not rewritten when its contents change.
class KeepStamps {
public:
    explicit KeepStamps(const HostNode& dir) : fd_(dir.fd.get()), st_(dir.st) {}
    ~KeepStamps() { restore_modified_time(HostRef{fd_}, st_); }
    KeepStamps(const KeepStamps&) = delete;
    KeepStamps& operator=(const KeepStamps&) = delete;

private:
    int fd_;
    struct stat st_;
};

}  // namespace

FolderFs::Node FolderFs::walk(const std::string& path, bool follow_last) const {
    int error;
    return shared_->walks->find(root_, path, follow_last, error);
}

FolderFs::Node FolderFs::walk_in(const HostNode& dir, const std::string& name) const {
    return shared_->walks->find_in(root_, dir, name);
}

FolderFs::Node FolderFs::walk_folder(const std::string& path) const {
    Node n = walk(path);
    return n && n->is_dir() ? n : nullptr;
}

HostFolders::Walk FolderFs::walker() const {
    return [this](const std::string& path) -> std::shared_ptr<const HostNode> { return walk(path); };
}

uint8_t FolderFs::attributes_of(const WalkedNode& n) {
    if (!n.attrs) n.attrs = read_attributes(HostRef{n.fd.get()}, n.st);
    return *n.attrs;
}

time_t FolderFs::created_of(const WalkedNode& n) {
    if (!n.created) n.created = created_time(HostRef{n.fd.get()}, n.st, &n.created_stored);
    return *n.created;
}

FsEntry FolderFs::entry_of(const HostEntry& h, const std::string& dir, const WalkedNode& n) const {
    FsEntry f;
    f.long_name = h.long_name;
    f.short_name = h.short_name;
    f.attrs = attributes_of(n);
    f.size = n.is_dir() ? 0 : uint64_t(n.st.st_size);
    f.created = created_of(n);
    f.accessed = n.st.st_atime;
    f.written = n.st.st_mtime;
    auto p = std::make_shared<HostPlace>();
    p->dir = dir;
    p->host = h.host;
    p->is_link = h.is_link;
    f.place = std::move(p);
    return f;
}

uint16_t FolderFs::root(FsEntry& out) {
    Node n = walk("");
    if (!n) return err::PATH_NOT_FOUND;
    out = entry_of(HostEntry{}, "", *n);
    return 0;
}

// Nothing to read: the folder is found by its place at every use.
uint16_t FolderFs::root_place(FsEntry& out) {
    out = FsEntry{};
    out.attrs = attr::DIRECTORY;
    out.place = std::make_shared<HostPlace>();
    return 0;
}

uint16_t FolderFs::list(const FsEntry& dir, std::vector<FsEntry>& out, const Wanted& wanted) {
    out.clear();
    std::string path = place_of(dir).path();
    Node folder = walk_folder(path);
    if (!folder) return err::PATH_NOT_FOUND;
    for (const HostEntry& h : shared_->folders.list(*folder, walker())) {
        if (wanted && !wanted(h.long_name, h.short_name)) continue;
        if (Node n = walk_in(*folder, h.host)) out.push_back(entry_of(h, path, *n));
    }
    return 0;
}

uint16_t FolderFs::lookup(const FsEntry& dir, const std::string& name, bool short_only, FsEntry& out,
                          bool& found) {
    std::string path = place_of(dir).path();
    HostEntry h;
    Node folder = walk_folder(path), n;
    found = folder && shared_->folders.lookup(*folder, walker(), name, short_only, h) && (n = walk_in(*folder, h.host));
    if (found) out = entry_of(h, path, *n);
    return 0;
}

bool FolderFs::still_there(const FsEntry& e) { return walk(e, false) != nullptr; }

bool FolderFs::same(const FsEntry& a, const FsEntry& b) {
    Node x = walk(a), y = walk(b);
    return x && y && x->st.st_dev == y->st.st_dev && x->st.st_ino == y->st.st_ino;
}

bool FolderFs::contains(const FsEntry& dir, const FsEntry& e) {
    Node d = walk(dir), n = walk(e);
    return d && n && inside(n->path, d->path);
}

uint16_t FolderFs::open(const FsEntry& file, const OpenRequest& rq, bool truncate, int drive,
                        std::shared_ptr<OpenFile>& out) {
    Node found = walk(file);
    if (!found) return err::FILE_NOT_FOUND;
    const WalkedNode& n = *found;
    if (!n.is_file()) return err::ACCESS_DENIED;
    uint8_t attrs = attributes_of(n);
    bool write = mode_writes(rq.mode) || truncate;
    if (write && (attrs & attr::READ_ONLY)) return err::ACCESS_DENIED;
    // By its name in the folder just found, never through a link; not
    // blocking, should something else have taken the name since.
    int fd = openat(n.parent.get(), n.name.c_str(),
                    (write ? O_RDWR : O_RDONLY) | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return err::ACCESS_DENIED;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_dev != n.st.st_dev || st.st_ino != n.st.st_ino) {
        close(fd);
        return err::ACCESS_DENIED;
    }
    std::shared_ptr<FileNode> node = shared_->files.node(st, attrs);
    if (!sharing_allows(*node, rq.mode)) {
        close(fd);
        return err::SHARING;
    }
    if (truncate) {
        changed();
        if (!n.created || !n.created_stored) keep_created_time(HostRef{fd});
        if (st.st_size != 0 && ftruncate(fd, 0) != 0) {   // an empty file stays as it is
            close(fd);
            return err::ACCESS_DENIED;
        }
        if (fixed_free_) fixed_free_->resize(uint64_t(st.st_size), 0);
        node->stamp = dos_now(clock_);
        node->dirty = node->stamp_fixed = false;
        set_modified_time(HostRef{fd}, unix_time(node->stamp));
    }
    out = std::make_shared<HostFile>(fd, node, drive, file.short_name, clock_, rq.mode, rq.commit_each_write,
                                   fixed_free_, shared_->walks);
    return 0;
}

uint16_t FolderFs::create(const FsEntry& dir, const std::string& name, const OpenRequest& rq, int drive,
                          FsEntry& made, std::shared_ptr<OpenFile>& out) {
    std::string path = place_of(dir).path();
    Node folder = walk_folder(path);
    if (!folder) return err::PATH_NOT_FOUND;
    int fd;
    {
        KeepStamps keep(*folder);
        // Never through an entry DOS cannot see (a link leading out, a pipe).
        fd = openat(folder->fd.get(), name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY,
                    0666);
    }
    if (fd < 0) return errno == ENOENT ? err::PATH_NOT_FOUND : err::ACCESS_DENIED;
    changed();
    shared_->folders.changed(*folder);
    HostRef ref{fd};
    DosStamp now = dos_now(clock_);
    set_modified_time(ref, unix_time(now));
    write_created_time(ref, unix_time(now));
    struct stat st;
    fstat(fd, &st);
    uint8_t attrs = uint8_t((rq.attrs & (attr::READ_ONLY | attr::HIDDEN | attr::SYSTEM)) | attr::ARCHIVE);
    write_attributes(ref, st, attrs);
    std::shared_ptr<FileNode> node = shared_->files.node(st, attrs);
    node->stamp = now;
    bool found = false;
    lookup(dir, name, false, made, found);
    if (!found) {
        HostEntry h;
        h.host = h.long_name = name;
        h.short_name = dosname::upper(name);
        Node n = walk_in(*folder, name);
        if (!n) n = std::make_shared<const WalkedNode>();
        made = entry_of(h, path, *n);
    }
    out = std::make_shared<HostFile>(fd, node, drive, made.short_name, clock_, rq.mode, rq.commit_each_write,
                                   fixed_free_, shared_->walks);
    return 0;
}

uint16_t FolderFs::make_directory(const FsEntry& dir, const std::string& name) {
    Node folder = walk_folder(place_of(dir).path());
    if (!folder) return err::PATH_NOT_FOUND;
    {
        KeepStamps keep(*folder);
        if (mkdirat(folder->fd.get(), name.c_str(), 0777) != 0)
            return errno == ENOENT ? err::PATH_NOT_FOUND : err::ACCESS_DENIED;
    }
    changed();
    shared_->folders.changed(*folder);
    // Made now by the DOS clock, like a file.
    Node made = walk_in(*folder, name);
    if (made && made->is_dir()) {
        time_t now = unix_time(dos_now(clock_));
        write_created_time(HostRef{made->fd.get()}, now);
        set_modified_time(HostRef{made->fd.get()}, now);
        changed();
    }
    return 0;
}

uint16_t FolderFs::remove_directory(const FsEntry& e) {
    const HostPlace& p = place_of(e);
    Node folder = walk_folder(p.dir), target = folder ? walk_in(*folder, p.host) : nullptr;
    if (!target) return err::PATH_NOT_FOUND;
    if (attributes_of(*target) & attr::READ_ONLY) return err::ACCESS_DENIED;
    {
        KeepStamps keep(*folder);
        // Not empty (even of entries DOS cannot see), or a link: refused.
        if (unlinkat(folder->fd.get(), p.host.c_str(), AT_REMOVEDIR) != 0) return err::ACCESS_DENIED;
    }
    changed();
    shared_->folders.changed(*folder);
    shared_->folders.changed(*target);
    return 0;
}

uint16_t FolderFs::remove_file(const FsEntry& e) {
    const HostPlace& p = place_of(e);
    Node folder = walk_folder(p.dir), file = folder ? walk_in(*folder, p.host) : nullptr;
    if (!file) return err::FILE_NOT_FOUND;
    if (attributes_of(*file) & attr::READ_ONLY) return err::ACCESS_DENIED;
    struct stat own;
    if (fstatat(folder->fd.get(), p.host.c_str(), &own, AT_SYMLINK_NOFOLLOW) != 0) return err::FILE_NOT_FOUND;
    {
        KeepStamps keep(*folder);
        // An open file goes from the folder; its handles go on reading it.
        // A link goes, not what it leads to.
        if (unlinkat(folder->fd.get(), p.host.c_str(), 0) != 0) return err::ACCESS_DENIED;
    }
    changed();
    shared_->folders.changed(*folder);
    if (!S_ISLNK(own.st_mode) && own.st_nlink <= 1) {
        shared_->files.forget(own.st_dev, own.st_ino);
        if (fixed_free_) fixed_free_->resize(uint64_t(own.st_size), 0);
    }
    return 0;
}

uint16_t FolderFs::rename(const FsEntry& e, const FsEntry& to_dir, const std::string& name) {
    const HostPlace& p = place_of(e);
    Node da = walk_folder(p.dir);
    if (!da) return err::FILE_NOT_FOUND;
    Node db = walk_folder(place_of(to_dir).path());
    if (!db) return err::PATH_NOT_FOUND;
    Node moved = walk_in(*da, p.host);
    if (!moved) return err::FILE_NOT_FOUND;
    if (e.is_dir() && inside(db->path, moved->path)) return err::ACCESS_DENIED;
    changed();   // from here on the folders may have changed
    {
        KeepStamps keep_from(*da), keep_to(*db);
        const char* from = p.host.c_str();
        if (renameat2(da->fd.get(), from, db->fd.get(), name.c_str(), RENAME_NOREPLACE) != 0) {
            struct stat st;
            if (errno != EINVAL || fstatat(db->fd.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 ||
                renameat(da->fd.get(), from, db->fd.get(), name.c_str()) != 0)
                return err::ACCESS_DENIED;
        }
    }
    // A folder that moves keeps its stamps too (its ".." entry changed).
    if (S_ISDIR(moved->st.st_mode) && !p.is_link) restore_modified_time(HostRef{moved->fd.get()}, moved->st);
    shared_->folders.changed(*da);
    shared_->folders.changed(*db);
    return 0;
}

uint16_t FolderFs::set_attributes(const FsEntry& e, uint8_t bits) {
    Node n = walk(e);
    if (!n) return err::FILE_NOT_FOUND;
    changed();
    return write_attributes(HostRef{n->fd.get()}, n->st, bits) ? 0 : err::ACCESS_DENIED;
}

uint16_t FolderFs::set_stamp(const FsEntry& e, Stamp which, DosStamp s) {
    Node n = walk(e);
    if (!n) return err::FILE_NOT_FOUND;
    changed();
    return write_stamp(HostRef{n->fd.get()}, which, s) ? 0 : err::ACCESS_DENIED;
}

uint16_t FolderFs::space(Space& out) {
    out = Space{};
    struct statvfs v;
    if (fstatvfs(root_.fd(), &v) == 0) {
        out.free_bytes = uint64_t(v.f_bavail) * v.f_frsize;
        out.total_bytes = uint64_t(v.f_blocks) * v.f_frsize;
    }
    if (fixed_free_) {
        out.free_bytes = fixed_free_->left();
        if (out.total_bytes < out.free_bytes) out.total_bytes = out.free_bytes;
    }
    return 0;
}

std::string FolderFs::host_path(const FsEntry& e) {
    Node n = walk(e);
    return n ? join(root_.real(), n->path) : "";
}
