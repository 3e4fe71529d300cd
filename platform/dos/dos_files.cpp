// File, directory and long-file-name services over the drives: the INT 21h
// dispatch of the file services, and what their handlers share.
#include <memory>
#include "dos/file_services.h"

bool FileServices::path_at(RealAddr a, std::string& path, uint16_t& error) const {
    path = dos.m.read_asciiz(a, MAX_PATH + 1);
    if (path.size() < MAX_PATH) return true;
    error = err::PATH_NOT_FOUND;
    return false;
}

OpenFile* FileServices::open_file(uint16_t handle) {
    int e = dos.handle_entry(handle);
    return e < 0 ? nullptr : dynamic_cast<OpenFile*>(dos.sft[e].file.get());
}

bool FileServices::is_current_directory(int drive, const FsEntry& e) {
    FsEntry cwd;
    return drives.current_folder(drive, cwd) == 0 && drives.fs(drive).same(e, cwd);
}

bool FileServices::holds_current_directory(int drive, const FsEntry& e) {
    FsEntry cwd;
    return drives.current_folder(drive, cwd) == 0 && drives.fs(drive).contains(e, cwd);
}

namespace {

// AH=71h: the long-file-name services, by AL.
void long_name_services(FileServices& fs, Cpu& c) {
    switch (c.al()) {
    case 0x39: return make_directory(fs, c, true);
    case 0x3A: return remove_directory(fs, c, true);
    case 0x3B: return change_directory(fs, c, true);
    case 0x41: return delete_7141(fs, c);
    case 0x43: return attributes_7143(fs, c);
    case 0x47: return current_directory_7147(fs, c);
    case 0x4B: return fs.dos.exec_service(c);
    case 0x4E: return find_first_714e(fs, c);
    case 0x4F: return find_next_714f(fs, c);
    case 0x56: return rename_file(fs, c, true);
    case 0x60: return full_path_7160(fs, c);
    case 0x6C: return open_create_716c(fs, c);
    case 0xA0: return volume_info_71a0(fs, c);
    case 0xA1: return find_close_71a1(fs, c);
    case 0xA6: return file_info_71a6(fs, c);
    case 0xA7: return time_convert_71a7(fs, c);
    default: c.fail(LFN_UNSUPPORTED);   // the caller falls back to the old services
    }
}

}  // namespace

void register_file_services(Dos& dos) {
    auto fs = std::make_shared<FileServices>(dos);
    auto on = [&dos, fs](uint8_t ah, void (*h)(FileServices&, Cpu&)) {
        dos.on(ah, [fs, h](Cpu& c) { h(*fs, c); });
    };
    on(0x36, free_space_36);
    on(0x39, [](FileServices& f, Cpu& c) { make_directory(f, c, false); });
    on(0x3A, [](FileServices& f, Cpu& c) { remove_directory(f, c, false); });
    on(0x3B, [](FileServices& f, Cpu& c) { change_directory(f, c, false); });
    on(0x3C, create_3c);
    on(0x3D, open_3d);
    on(0x41, delete_41);
    on(0x43, attributes_43);
    on(0x47, current_directory_47);
    on(0x4E, find_first_4e);
    on(0x4F, find_next_4f);
    on(0x56, [](FileServices& f, Cpu& c) { rename_file(f, c, false); });
    on(0x57, file_stamps_57);
    on(0x5A, create_temp_5a);
    on(0x5B, create_new_5b);
    on(0x60, true_name_60);
    on(0x71, long_name_services);
    on(0x73, [](FileServices& f, Cpu& c) {
        if (c.al() == 0x03) free_space_7303(f, c);
        else c.fail(err::INVALID_FUNCTION);
    });
    dos.ioctl_drive = [fs](Cpu& c) { ioctl_drive(*fs, c); };
    dos.lfn = [fs](Cpu& c) { long_name_services(*fs, c); };
}
