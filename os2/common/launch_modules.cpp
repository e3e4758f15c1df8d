// The modules a new process loads, named to the host's loader by full path.
//
// The loader finds a program's modules in the module folders, and at its
// first search of a folder it probes the folder's processor subfolders
// (tls, i686, sse2 and their pairs: an open and a stat each, through the
// loader's slow system-call gate).  Handing it the files it would find, in
// the order it would load them (breadth first), gives the same modules in
// the same order without those probes.  Whatever this does not model leaves
// the search to the loader.
#include "launch.h"

#include <elf.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <link.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/auxv.h>
#include <sys/stat.h>
#include <unistd.h>

namespace launch {

namespace {

constexpr unsigned kMaxDirs = 8;
constexpr unsigned kMaxObjects = 16;
constexpr size_t kCchDir = 512;

// What the loader reads of an object's dynamic section.
struct Dynamic {
    char     achNames[1024];            // the needed names, each ended by a zero
    unsigned cNames;
    char     szSoname[256];
    char     szRunPath[512];
    bool     fRPath;                    // the old-style path, searched before the module folders
};

// A file's dynamic section; false where it is no object of the 386 the
// loader would take, or where a name does not fit.  Few reads: the headers
// at once, the names at once where they lie close together.
bool readDynamic(int fd, Dynamic &dyn)
{
    memset(&dyn, 0, sizeof(dyn));
    alignas(Elf32_Ehdr) unsigned char abHead[2048];
    ssize_t cbHead = pread(fd, abHead, sizeof(abHead), 0);
    Elf32_Ehdr eh;
    if (cbHead < (ssize_t)sizeof(eh))
        return false;
    memcpy(&eh, abHead, sizeof(eh));
    if (memcmp(eh.e_ident, ELFMAG, SELFMAG) || eh.e_ident[EI_CLASS] != ELFCLASS32
        || eh.e_ident[EI_DATA] != ELFDATA2LSB || eh.e_machine != EM_386 || eh.e_phentsize != sizeof(Elf32_Phdr)
        || eh.e_phnum == 0 || eh.e_phnum > 32)
        return false;
    Elf32_Phdr aPh[32];
    size_t cbPh = size_t(eh.e_phnum) * sizeof(Elf32_Phdr);
    if (eh.e_phoff + cbPh <= size_t(cbHead))
        memcpy(aPh, abHead + eh.e_phoff, cbPh);
    else if (pread(fd, aPh, cbPh, eh.e_phoff) != (ssize_t)cbPh)
        return false;
    const Elf32_Phdr *pDyn = nullptr;
    for (unsigned i = 0; i < eh.e_phnum; i++)
        if (aPh[i].p_type == PT_DYNAMIC)
            pDyn = &aPh[i];
    if (!pDyn)
        return true;
    Elf32_Dyn aDyn[128];
    if (pDyn->p_filesz > sizeof(aDyn) || pread(fd, aDyn, pDyn->p_filesz, pDyn->p_offset) != (ssize_t)pDyn->p_filesz)
        return false;
    unsigned cDyn = unsigned(pDyn->p_filesz / sizeof(Elf32_Dyn));
    uint32_t uStrTab = 0, cbStrTab = 0, offLo = UINT32_MAX, offHi = 0;
    for (unsigned i = 0; i < cDyn && aDyn[i].d_tag != DT_NULL; i++) {
        switch (aDyn[i].d_tag) {
        case DT_STRTAB: uStrTab = aDyn[i].d_un.d_ptr; break;
        case DT_STRSZ: cbStrTab = aDyn[i].d_un.d_val; break;
        case DT_RPATH: dyn.fRPath = true; break;
        case DT_NEEDED: case DT_SONAME: case DT_RUNPATH:
            offLo = aDyn[i].d_un.d_val < offLo ? aDyn[i].d_un.d_val : offLo;
            offHi = aDyn[i].d_un.d_val > offHi ? aDyn[i].d_un.d_val : offHi;
            break;
        }
    }
    if (offLo == UINT32_MAX)
        return true;
    off_t offStrTab = -1;
    for (unsigned i = 0; i < eh.e_phnum; i++)
        if (aPh[i].p_type == PT_LOAD && uStrTab >= aPh[i].p_vaddr && uStrTab - aPh[i].p_vaddr < aPh[i].p_filesz)
            offStrTab = off_t(aPh[i].p_offset) + (uStrTab - aPh[i].p_vaddr);
    if (offStrTab < 0 || offHi >= cbStrTab)
        return false;
    char achStr[4096];
    ssize_t cbStr = 0;
    if (offHi - offLo < sizeof(achStr) / 2) {
        size_t cbWant = cbStrTab - offLo < sizeof(achStr) ? cbStrTab - offLo : sizeof(achStr);
        cbStr = pread(fd, achStr, cbWant, offStrTab + off_t(offLo));
        if (cbStr <= 0)
            return false;
    }
    size_t offNames = 0;
    for (unsigned i = 0; i < cDyn && aDyn[i].d_tag != DT_NULL; i++) {
        char *pszTo;
        size_t cbTo;
        switch (aDyn[i].d_tag) {
        case DT_NEEDED: pszTo = dyn.achNames + offNames; cbTo = sizeof(dyn.achNames) - offNames; break;
        case DT_SONAME: pszTo = dyn.szSoname; cbTo = sizeof(dyn.szSoname); break;
        case DT_RUNPATH: pszTo = dyn.szRunPath; cbTo = sizeof(dyn.szRunPath); break;
        default: continue;
        }
        if (cbTo < 2)
            return false;
        size_t offIn = aDyn[i].d_un.d_val - offLo;
        size_t cb;
        if (offIn < size_t(cbStr) && (cb = strnlen(achStr + offIn, size_t(cbStr) - offIn)) < size_t(cbStr) - offIn) {
            if (cb + 1 > cbTo)
                return false;
            memcpy(pszTo, achStr + offIn, cb + 1);
        } else {
            ssize_t cch = pread(fd, pszTo, cbTo - 1, offStrTab + off_t(aDyn[i].d_un.d_val));
            if (cch <= 0 || (cb = strnlen(pszTo, size_t(cch))) == size_t(cch))
                return false;
        }
        if (cb == 0)
            return false;
        if (aDyn[i].d_tag == DT_NEEDED) {
            offNames += cb + 1;
            dyn.cNames++;
        }
    }
    return true;
}

struct Dirs {
    char     asz[kMaxDirs][kCchDir];
    unsigned c;

    bool has(const char *psz, size_t cch) const
    {
        for (unsigned i = 0; i < c; i++)
            if (strlen(asz[i]) == cch && !strncmp(asz[i], psz, cch))
                return true;
        return false;
    }
};

// A list of folders as the loader splits it (colons and semicolons, ending
// slashes dropped); false for what this does not model: empty or relative
// entries (the working directory) and substitutions.
bool splitDirs(const char *pszList, Dirs &dirs)
{
    dirs.c = 0;
    for (const char *psz = pszList; *psz;) {
        size_t cch = strcspn(psz, ":;");
        size_t cchNext = cch + (psz[cch] ? 1 : 0);
        if (cch == 0 || *psz != '/' || memchr(psz, '$', cch) || cch >= kCchDir || dirs.c == kMaxDirs)
            return false;
        while (cch > 1 && psz[cch - 1] == '/')
            cch--;
        memcpy(dirs.asz[dirs.c], psz, cch);
        dirs.asz[dirs.c++][cch] = '\0';
        psz += cchNext;
    }
    return true;
}

bool joinPath(char *pszPath, const char *pszDir, const char *pszName)
{
    return snprintf(pszPath, PATH_MAX, "%s/%s", strcmp(pszDir, "/") ? pszDir : "", pszName) < PATH_MAX;
}

bool exists(const char *pszDir, const char *pszName)
{
    char szPath[PATH_MAX];
    struct stat st;
    return !joinPath(szPath, pszDir, pszName) || lstat(szPath, &st) == 0 || errno != ENOENT;
}

// The loader looks in a folder's processor subfolders first; where there is
// any, the search is left to it.
bool plainDir(const char *pszDir)
{
    static const char *const s_apszSub[] = {"tls", "glibc-hwcaps", "sse2", "x86_64", "avx512_1",
                                            "i386", "i486", "i586", "i686"};
    const char *pszPlatform = reinterpret_cast<const char *>(getauxval(AT_PLATFORM));
    bool fPlatformSeen = !pszPlatform || !*pszPlatform;
    for (const char *pszSub : s_apszSub) {
        if (exists(pszDir, pszSub))
            return false;
        fPlatformSeen = fPlatformSeen || !strcmp(pszSub, pszPlatform);
    }
    return fPlatformSeen || (!strchr(pszPlatform, '/') && !exists(pszDir, pszPlatform));
}

const char *baseName(const char *pszPath)
{
    const char *pszSlash = strrchr(pszPath, '/');
    return pszSlash ? pszSlash + 1 : pszPath;
}

// A host library this process has: where this process found it through the
// loader's cache or standard folders, the child, which has the same and
// does not find it in the module folders, finds the same file.  Not where
// this process has search folders of its own (its LD_LIBRARY_PATH and its
// program's paths, or those of any object loaded before it, which may have
// led the loader there), which the child does not share.
struct HostLib {
    const char *pszName;
    const Dirs *pOwn;
    const char *pszPath;
};

bool hasPaths(const struct dl_phdr_info *pInfo)
{
    for (unsigned i = 0; i < pInfo->dlpi_phnum; i++) {
        if (pInfo->dlpi_phdr[i].p_type != PT_DYNAMIC)
            continue;
        for (const ElfW(Dyn) *pDyn = reinterpret_cast<const ElfW(Dyn) *>(pInfo->dlpi_addr + pInfo->dlpi_phdr[i].p_vaddr);
             pDyn->d_tag != DT_NULL; pDyn++)
            if (pDyn->d_tag == DT_RPATH || pDyn->d_tag == DT_RUNPATH)
                return true;
    }
    return false;
}

int findHostLib(struct dl_phdr_info *pInfo, size_t, void *pv)
{
    HostLib &lib = *static_cast<HostLib *>(pv);
    // Objects come in the order they were loaded, this process's program
    // (with no name) first.
    const char *pszPath = pInfo->dlpi_name;
    if (!pszPath || *pszPath != '/' || strcmp(baseName(pszPath), lib.pszName))
        return hasPaths(pInfo) ? 1 : 0;
    if (!lib.pOwn->has(pszPath, size_t(baseName(pszPath) - pszPath) - 1))
        lib.pszPath = pszPath;
    return 1;
}

struct Work {
    Dirs        mod;                    // the child's module folders
    Dirs        scratch;
    Dynamic     aDyn[kMaxObjects];      // [0] the image, then the modules in the loader's order
    const char *apszName[kMaxObjects + 1];
    unsigned    cObjects;
    char        szPath[PATH_MAX];
};

bool isLoaded(const Work &w, const char *pszName)
{
    for (unsigned i = 0; i <= w.cObjects; i++)
        if (!strcmp(w.apszName[i], pszName) || (i && !strcmp(w.aDyn[i].szSoname, pszName)))
            return true;
    return false;
}

bool readFile(const char *pszPath, Dynamic &dyn)
{
    int fd = open(pszPath, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool fOk = readDynamic(fd, dyn);
    close(fd);
    return fOk;
}

// The file of pszName in the module folders into w.szPath; 1 found, 0 in
// none of them, -1 found where the loader would pass over it (or cannot tell).
int findModule(Work &w, const char *pszName, Dynamic &dyn)
{
    for (unsigned i = 0; i < w.mod.c; i++) {
        if (!joinPath(w.szPath, w.mod.asz[i], pszName))
            return -1;
        int fd = open(w.szPath, O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            if (errno != ENOENT)
                return -1;
            continue;
        }
        bool fOk = readDynamic(fd, dyn);
        close(fd);
        return fOk ? 1 : -1;
    }
    return 0;
}

// A host library beyond the module folders: the requester's own folders
// come next (left to the loader unless they are module folders, searched
// already), then the loader's cache.
bool findHost(Work &w, const Dynamic &by, const char *pszName, Dynamic &dyn)
{
    if (!splitDirs(by.szRunPath, w.scratch))
        return false;
    for (unsigned i = 0; i < w.scratch.c; i++)
        if (!w.mod.has(w.scratch.asz[i], strlen(w.scratch.asz[i])))
            return false;
    const char *pszEnv = getenv("LD_LIBRARY_PATH");
    if (!splitDirs(pszEnv ? pszEnv : "", w.scratch))
        return false;
    HostLib lib = {pszName, &w.scratch, nullptr};
    dl_iterate_phdr(findHostLib, &lib);
    if (!lib.pszPath || strlen(lib.pszPath) >= PATH_MAX)
        return false;
    strcpy(w.szPath, lib.pszPath);
    return readFile(w.szPath, dyn);
}

bool append(char *pszOut, size_t cbOut, size_t &off, const char *pszPath)
{
    if (strpbrk(pszPath, ": \t\n"))
        return false;                   // the loader's list separators
    size_t cch = strlen(pszPath);
    if (off + cch + 2 > cbOut)
        return false;
    if (off)
        pszOut[off++] = ':';
    memcpy(pszOut + off, pszPath, cch + 1);
    off += cch;
    return true;
}

bool listModules(Work &w, int fdImage, const char *pszModPath, const char *pszInterp, char *pszOut, size_t cbOut)
{
    // Preloads named elsewhere come first in the loader's order.
    if (getenv("LD_PRELOAD") || access("/etc/ld.so.preload", F_OK) == 0 || errno != ENOENT)
        return false;
    if (!splitDirs(pszModPath, w.mod))
        return false;
    for (unsigned i = 0; i < w.mod.c; i++)
        if (!plainDir(w.mod.asz[i]))
            return false;
    if (!readDynamic(fdImage, w.aDyn[0]) || w.aDyn[0].fRPath || w.aDyn[0].szRunPath[0])
        return false;
    w.apszName[0] = baseName(pszInterp);    // the loader itself, loaded already
    w.cObjects = 0;

    // The loader takes the needed names of each object in turn, new objects
    // joining the end of the list.
    size_t off = 0;
    for (unsigned iObj = 0; iObj <= w.cObjects; iObj++) {
        const char *pszName = w.aDyn[iObj].achNames;
        for (unsigned iName = 0; iName < w.aDyn[iObj].cNames; iName++, pszName += strlen(pszName) + 1) {
            if (isLoaded(w, pszName))
                continue;
            if (strchr(pszName, '/') || w.cObjects + 1 == kMaxObjects)
                return false;
            Dynamic &dyn = w.aDyn[w.cObjects + 1];
            int iFound = findModule(w, pszName, dyn);
            if (iFound < 0 || (iFound == 0 && !findHost(w, w.aDyn[iObj], pszName, dyn)))
                return false;
            if (dyn.fRPath || !append(pszOut, cbOut, off, w.szPath))
                return false;
            w.apszName[++w.cObjects] = pszName;
        }
    }
    return off != 0;
}

}  // namespace

bool moduleFiles(int fdImage, const char *pszModPath, const char *pszInterp, char *pszOut, size_t cbOut)
{
    Work *pWork = static_cast<Work *>(malloc(sizeof(Work)));
    if (!pWork)
        return false;
    bool fOk = listModules(*pWork, fdImage, pszModPath, pszInterp, pszOut, cbOut);
    free(pWork);
    return fOk;
}

}  // namespace launch
