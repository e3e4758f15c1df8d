// elfunhide: makes the hidden global symbols of ELF32 objects default-visible.
//
//   elfunhide OBJECT...
//
// The compiler's runtime archive is built with hidden symbols so that
// libraries do not pass it on; this library exports it on purpose, so that
// every program shares one copy.
#include <elf.h>
#include <cstdio>
#include <cstring>
#include <vector>

static bool unhide(const char *pszPath)
{
    std::FILE *pf = std::fopen(pszPath, "r+b");
    if (!pf)
        return false;
    std::vector<unsigned char> ab;
    unsigned char buf[65536];
    for (size_t cb; (cb = std::fread(buf, 1, sizeof(buf), pf)) > 0;)
        ab.insert(ab.end(), buf, buf + cb);
    if (ab.size() < sizeof(Elf32_Ehdr) || std::memcmp(ab.data(), ELFMAG, SELFMAG) != 0
        || ab[EI_CLASS] != ELFCLASS32) {
        std::fclose(pf);
        return false;
    }
    auto *eh = reinterpret_cast<Elf32_Ehdr *>(ab.data());
    for (unsigned i = 0; i < eh->e_shnum; i++) {
        auto *sh = reinterpret_cast<Elf32_Shdr *>(ab.data() + eh->e_shoff + i * eh->e_shentsize);
        if (sh->sh_type != SHT_SYMTAB)
            continue;
        for (size_t off = sh->sh_offset; off + sizeof(Elf32_Sym) <= sh->sh_offset + sh->sh_size; off += sizeof(Elf32_Sym)) {
            auto *sym = reinterpret_cast<Elf32_Sym *>(ab.data() + off);
            if (ELF32_ST_BIND(sym->st_info) == STB_GLOBAL && sym->st_shndx != SHN_UNDEF
                && ELF32_ST_VISIBILITY(sym->st_other) == STV_HIDDEN)
                sym->st_other = (sym->st_other & ~3) | STV_DEFAULT;
        }
    }
    std::rewind(pf);
    bool fOk = std::fwrite(ab.data(), 1, ab.size(), pf) == ab.size();
    return std::fclose(pf) == 0 && fOk;
}

int main(int argc, char **argv)
{
    for (int i = 1; i < argc; i++)
        if (!unhide(argv[i])) {
            std::fprintf(stderr, "elfunhide: %s: not a 32-bit ELF object\n", argv[i]);
            return 1;
        }
    return 0;
}
