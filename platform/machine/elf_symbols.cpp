// Reads the symbol table of an ELF32 file.
#include "machine/elf_symbols.h"
#include <elf.h>
#include <fstream>
#include <iterator>
#include <vector>

// Reads the whole file into memory, checks its ELF32 header and walks the symbol tables, keeping
// the best candidate across them. The nearest start at or below addr wins among named symbols in
// executable sections. An unreadable or unsuitable file gives the same empty string as no match.
std::string elf_function_at(const std::string& path, uint32_t addr) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return "";
    std::vector<char> d((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (d.size() < sizeof(Elf32_Ehdr)) return "";
    auto* eh = reinterpret_cast<const Elf32_Ehdr*>(d.data());
    if (std::string(reinterpret_cast<const char*>(eh->e_ident), 4) != "\177ELF" || eh->e_ident[EI_CLASS] != ELFCLASS32)
        return "";
    if (eh->e_shoff + size_t(eh->e_shnum) * sizeof(Elf32_Shdr) > d.size()) return "";
    auto* sh = reinterpret_cast<const Elf32_Shdr*>(d.data() + eh->e_shoff);
    std::string best;
    uint32_t best_start = 0;
    for (int i = 0; i < eh->e_shnum; ++i) {
        // A symbol table's sh_link is the index of the section holding its names.
        if (sh[i].sh_type != SHT_SYMTAB || sh[i].sh_link >= eh->e_shnum) continue;
        const Elf32_Shdr& strtab = sh[sh[i].sh_link];
        size_t n = sh[i].sh_size / sizeof(Elf32_Sym);
        if (sh[i].sh_offset + sh[i].sh_size > d.size()) continue;
        auto* syms = reinterpret_cast<const Elf32_Sym*>(d.data() + sh[i].sh_offset);
        for (size_t k = 0; k < n; ++k) {
            const Elf32_Sym& s = syms[k];
            // Labels in assembly code often carry no type.
            if (ELF32_ST_TYPE(s.st_info) != STT_FUNC && ELF32_ST_TYPE(s.st_info) != STT_NOTYPE) continue;
            // Only places in the code: an absolute symbol is a number (a size, a count).
            if (s.st_shndx == SHN_UNDEF || s.st_shndx >= eh->e_shnum || !(sh[s.st_shndx].sh_flags & SHF_EXECINSTR))
                continue;
            if (s.st_name >= strtab.sh_size) continue;
            uint32_t end = s.st_value + (s.st_size ? s.st_size : 1);
            // A symbol without a size reaches upward without limit: with one at 0x100 and a
            // 0x10-byte function at 0x200, addr 0x220 gives the first.
            bool inside = addr >= s.st_value && (s.st_size ? addr < end : true);
            // At equal starts a sized symbol replaces the earlier pick, an unsized one does not.
            if (inside && s.st_value >= best_start && (s.st_size || best.empty() || s.st_value > best_start)) {
                const char* name = d.data() + strtab.sh_offset + s.st_name;
                if (!*name) continue;
                best = name;
                best_start = s.st_value;
            }
        }
    }
    return best;
}
