// Modules: the system's module handles, finding, loading and freeing
// modules, and the results of their entry routines.
//
// Modules are ELF shared objects named NAME.dll, found along the module
// path and loaded with the host loader.  A module linked at a preferred
// base inside the modules' range is mapped there in every process: the
// range is reserved while unused and released just before the load.
#include "module.h"
#include "../common/launch.h"

#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace layer {

namespace {

pthread_mutex_t g_mtxMod = PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP;

char g_szExePath[512];                  // real host path of the executable

// The modules of the host loader's list, refreshed when it changes.
constexpr unsigned kMaxObjs = 128;
struct Obj {
    uintptr_t         uBias;
    const Elf32_Phdr *paPhdr;
    unsigned          cPhdr;
    const char       *pszDlName;
    bool              fExe;
    HMODULE           hmod;
    char              szPath[512];
};
Obj g_aObj[kMaxObjs];
unsigned g_cObj;
unsigned long long g_cAdds = ~0ull, g_cSubs = ~0ull;

struct Scan {
    Obj      aRaw[kMaxObjs];
    unsigned cRaw;
    unsigned iCall;
    unsigned long long cAdds, cSubs;
    bool     fSame;
};
Scan g_scan;

bool hasDllSuffix(const char *psz)
{
    size_t cch = strlen(psz);
    return cch > 4 && !strcasecmp(psz + cch - 4, ".dll");
}

int scanOne(struct dl_phdr_info *pInfo, size_t, void *)
{
    Scan &s = g_scan;
    if (s.iCall++ == 0) {
        s.cAdds = pInfo->dlpi_adds;
        s.cSubs = pInfo->dlpi_subs;
        if (s.cAdds == g_cAdds && s.cSubs == g_cSubs) {
            s.fSame = true;
            return 1;
        }
    }
    // The first entry is the executable; of the rest only modules of the
    // system count, not the host's own libraries.
    bool fExe = s.iCall == 1;
    if (!fExe && (!pInfo->dlpi_name || !hasDllSuffix(pInfo->dlpi_name)))
        return 0;
    if (s.cRaw == kMaxObjs)
        return 1;
    Obj &o = s.aRaw[s.cRaw++];
    o.uBias = pInfo->dlpi_addr;
    o.paPhdr = pInfo->dlpi_phdr;
    o.cPhdr = pInfo->dlpi_phnum;
    o.pszDlName = pInfo->dlpi_name;
    o.fExe = fExe;
    o.hmod = 0;
    return 0;
}

// Brings g_aObj up to date with the host loader's list (module lock held).
void refresh()
{
    Scan &s = g_scan;
    s.cRaw = 0;
    s.iCall = 0;
    s.fSame = false;
    dl_iterate_phdr(scanOne, nullptr);
    if (s.fSame)
        return;
    for (unsigned i = 0; i < s.cRaw; i++) {
        Obj &o = s.aRaw[i];
        for (unsigned j = 0; j < g_cObj; j++) {
            const Obj &old = g_aObj[j];
            if (old.uBias == o.uBias && old.paPhdr == o.paPhdr && old.pszDlName == o.pszDlName && old.hmod) {
                o.hmod = old.hmod;
                memcpy(o.szPath, old.szPath, sizeof(o.szPath));
                break;
            }
        }
        if (o.hmod)
            continue;
        if (o.fExe)
            snprintf(o.szPath, sizeof(o.szPath), "%s", g_szExePath);
        else if (!realpath(o.pszDlName, o.szPath))
            snprintf(o.szPath, sizeof(o.szPath), "%s", o.pszDlName);
        o.hmod = modHandleForPath(o.szPath);
    }
    memcpy(g_aObj, s.aRaw, sizeof(Obj) * s.cRaw);
    g_cObj = s.cRaw;
    g_cAdds = s.cAdds;
    g_cSubs = s.cSubs;
}

void fill(const Obj &o, mod::Loaded &mod)
{
    mod.hmod = o.hmod;
    mod.fExe = o.fExe;
    mod.uBias = o.uBias;
    mod.paPhdr = o.paPhdr;
    mod.cPhdr = o.cPhdr;
    memcpy(mod.szPath, o.szPath, sizeof(mod.szPath));
}

// The modules loaded with the program, and this process's references from
// DosLoadModule.
constexpr unsigned kMaxRefs = 256;
struct Ref {
    HMODULE hmod;
    void   *pvDl;
    unsigned cRefs;
};
Ref g_aRef[kMaxRefs];
HMODULE g_ahmodProgram[kMaxObjs];
unsigned g_chmodProgram;

Ref *refFind(HMODULE hmod)
{
    for (Ref &r : g_aRef)
        if (r.hmod == hmod && r.cRefs)
            return &r;
    return nullptr;
}

// Results of entry routines: each DosLoadModule in progress has a frame;
// a failure reported while none is open belongs to the program's load.
constexpr unsigned kMaxDepth = 16;
struct Frame {
    bool fFailed;
    char szFailed[64];
};
Frame g_aFrame[kMaxDepth];
unsigned g_cDepth;
bool g_fProgramFailed;
char g_szProgramFailed[64];

// The preferred range of a module file: [uLo, uHi) of its loadable
// segments.  Checks that the file is a module this system can load.
APIRET readImage(const char *pszPath, uintptr_t &uLo, uintptr_t &uHi)
{
    int fd = open(pszPath, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOTDIR)
            return ERROR_PATH_NOT_FOUND;
        if (errno != ENOENT)
            return ERROR_ACCESS_DENIED;
        // Missing file, or missing directory?
        char szDir[PATH_MAX];
        snprintf(szDir, sizeof(szDir), "%s", pszPath);
        char *pszSlash = strrchr(szDir, '/');
        struct stat st;
        if (pszSlash && pszSlash != szDir) {
            *pszSlash = '\0';
            if (stat(szDir, &st) != 0 || !S_ISDIR(st.st_mode))
                return ERROR_PATH_NOT_FOUND;
        }
        return ERROR_FILE_NOT_FOUND;
    }
    APIRET rc = ERROR_BAD_EXE_FORMAT;
    Elf32_Ehdr ehdr;
    Elf32_Phdr aPhdr[64];
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && pread(fd, &ehdr, sizeof(ehdr), 0) == ssize_t(sizeof(ehdr))
        && !memcmp(ehdr.e_ident, ELFMAG, SELFMAG) && ehdr.e_ident[EI_CLASS] == ELFCLASS32
        && ehdr.e_ident[EI_DATA] == ELFDATA2LSB && ehdr.e_type == ET_DYN && ehdr.e_machine == EM_386
        && ehdr.e_phentsize == sizeof(Elf32_Phdr) && ehdr.e_phnum > 0 && ehdr.e_phnum <= 64) {
        size_t cb = sizeof(Elf32_Phdr) * ehdr.e_phnum;
        if (pread(fd, aPhdr, cb, ehdr.e_phoff) == ssize_t(cb)) {
            uint64_t uMin = UINT64_MAX, uMax = 0;
            for (unsigned i = 0; i < ehdr.e_phnum; i++) {
                if (aPhdr[i].p_type != PT_LOAD)
                    continue;
                uMin = aPhdr[i].p_vaddr < uMin ? aPhdr[i].p_vaddr : uMin;
                uint64_t uEnd = uint64_t(aPhdr[i].p_vaddr) + aPhdr[i].p_memsz;
                uMax = uEnd > uMax ? uEnd : uMax;
            }
            if (uMin < uMax && uMax <= 0xffffffffull) {
                uLo = uintptr_t(uMin & ~uint64_t(kPage - 1));
                uHi = uintptr_t((uMax + kPage - 1) & ~uint64_t(kPage - 1));
                rc = NO_ERROR;
            }
        }
    }
    close(fd);
    return rc;
}

bool overlapsLoaded(uintptr_t uLo, uintptr_t uHi)
{
    refresh();
    for (unsigned i = 0; i < g_cObj; i++)
        for (unsigned j = 0; j < g_aObj[i].cPhdr; j++) {
            const Elf32_Phdr &ph = g_aObj[i].paPhdr[j];
            if (ph.p_type != PT_LOAD)
                continue;
            uintptr_t uSegLo = g_aObj[i].uBias + ph.p_vaddr, uSegHi = uSegLo + ph.p_memsz;
            if (uSegLo < uHi && uLo < uSegHi)
                return true;
        }
    return false;
}

void reserve(uintptr_t uLo, uintptr_t uHi)
{
    // Fails harmlessly when the module is still mapped there.
    mmap(reinterpret_cast<void *>(uLo), uHi - uLo, PROT_NONE,
         MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED_NOREPLACE, -1, 0);
}

// A module that this load brought in and that the host loader could not
// map at its base (the path of the first one), or NULL.
const char *movedModule(const HMODULE *pahmodBefore, unsigned chmodBefore)
{
    refresh();
    for (unsigned i = 0; i < g_cObj; i++) {
        const Obj &o = g_aObj[i];
        bool fNew = true;
        for (unsigned j = 0; j < chmodBefore && fNew; j++)
            fNew = pahmodBefore[j] != o.hmod;
        if (!fNew || o.uBias == 0)
            continue;
        for (unsigned j = 0; j < o.cPhdr; j++)
            if (o.paPhdr[j].p_type == PT_LOAD) {
                if (o.paPhdr[j].p_vaddr != 0)
                    return o.szPath;
                break;
            }
    }
    return nullptr;
}

void setFailName(PSZ pszFail, ULONG cbFail, const char *pszName)
{
    if (!pszFail || !cbFail)
        return;
    size_t cch = strlen(pszName);
    if (cch >= cbFail)
        cch = cbFail - 1;
    memcpy(pszFail, pszName, cch);
    pszFail[cch] = '\0';
}

// NAME.dll in the directory, found without regard to case.
bool findInDir(const char *pszDir, size_t cchDir, const char *pszFile, char *pszOut, size_t cbOut)
{
    char szDir[PATH_MAX];
    if (!cchDir || cchDir >= sizeof(szDir))
        return false;
    memcpy(szDir, pszDir, cchDir);
    szDir[cchDir] = '\0';
    DIR *pDir = opendir(szDir);
    if (!pDir)
        return false;
    bool fFound = false;
    while (struct dirent *pEnt = readdir(pDir))
        if (!nameCmp(pEnt->d_name, pszFile)) {
            fFound = size_t(snprintf(pszOut, cbOut, "%s/%s", szDir, pEnt->d_name)) < cbOut;
            break;
        }
    closedir(pDir);
    return fFound;
}

// A module name without path or extension, along the module path and then
// in the executable's directory.
bool searchPath(const char *pszName, char *pszOut, size_t cbOut)
{
    char szFile[300];
    if (size_t(snprintf(szFile, sizeof(szFile), "%s.dll", pszName)) >= sizeof(szFile))
        return false;
    if (const char *psz = getenv(launch::kEnvModPath))
        while (*psz) {
            size_t cch = strcspn(psz, ":");
            if (findInDir(psz, cch, szFile, pszOut, cbOut))
                return true;
            psz += cch + (psz[cch] == ':');
        }
    const char *pszSlash = strrchr(g_szExePath, '/');
    return pszSlash && findInDir(g_szExePath, size_t(pszSlash - g_szExePath), szFile, pszOut, cbOut);
}

// The OS/2 code for a load the host loader refused; the fail name is the
// module that could not be found, when that was the cause.
APIRET loaderError(const char *pszModule, PSZ pszFail, ULONG cbFail)
{
    const char *pszErr = dlerror();
    trace("DosLoadModule %s: %s", pszModule, pszErr ? pszErr : "?");
    if (pszErr && strstr(pszErr, "cannot open shared object file")) {
        const char *pszColon = strchr(pszErr, ':');
        char szMissing[260];
        size_t cch = pszColon ? size_t(pszColon - pszErr) : 0;
        if (cch && cch < sizeof(szMissing)) {
            memcpy(szMissing, pszErr, cch);
            szMissing[cch] = '\0';
            char szName[260];
            mod::baseName(szMissing, szName, sizeof(szName));
            setFailName(pszFail, cbFail, szName);
        }
        return ERROR_FILE_NOT_FOUND;
    }
    if (pszErr && strstr(pszErr, "undefined symbol"))
        return ERROR_PROC_NOT_FOUND;
    return ERROR_BAD_EXE_FORMAT;
}

APIRET loadModule(PSZ pszFail, ULONG cbFail, PCSZ pszModName, PHMODULE phmod)
{
    size_t cchName = strlen(pszModName);
    if (!cchName)
        return ERROR_INVALID_NAME;
    if (cchName >= 260)
        return ERROR_FILENAME_EXCED_RANGE;
    char szName[260];
    mod::baseName(pszModName, szName, sizeof(szName));
    setFailName(pszFail, cbFail, szName);

    bool fPath = strpbrk(pszModName, "/\\:.") != nullptr;
    char szFound[PATH_MAX], szReal[PATH_MAX];
    if (fPath) {
        if (!hostPath(pszModName, szFound, sizeof(szFound)))
            return ERROR_PATH_NOT_FOUND;
    } else if (!searchPath(pszModName, szFound, sizeof(szFound))) {
        return ERROR_FILE_NOT_FOUND;
    }
    uintptr_t uLo = 0, uHi = 0;
    if (APIRET rc = readImage(szFound, uLo, uHi))
        return rc;
    if (!realpath(szFound, szReal))
        return ERROR_FILE_NOT_FOUND;
    HMODULE hmod = modHandleForPath(szReal);
    if (!hmod)
        return ERROR_NOT_ENOUGH_MEMORY;
    mod::Loaded loaded;
    bool fWasLoaded = mod::findByHandle(hmod, loaded);
    // An absent module is not there, unless the program was linked with it:
    // then only its run-time entries are missing (DosQueryProcAddr).
    if (mod::isAbsent(szName) && !(fWasLoaded && mod::loadedWithProgram(hmod)))
        return ERROR_FILE_NOT_FOUND;

    Ref *pRef = refFind(hmod);
    for (unsigned i = 0; !pRef && i < kMaxRefs; i++)
        if (!g_aRef[i].cRefs)
            pRef = &g_aRef[i];
    if (!pRef)
        return ERROR_NOT_ENOUGH_MEMORY;

    // A module linked at its own base is mapped there or not at all; one
    // linked at 0 goes where the host loader puts it.
    bool fFixed = uLo != 0;
    bool fReleased = false;
    if (fFixed && !fWasLoaded) {
        if (uLo < kModulesBase || uHi > kModulesEnd)
            return ERROR_BAD_EXE_FORMAT;
        if (overlapsLoaded(uLo, uHi)) {
            trace("DosLoadModule %s: its range %#lx-%#lx is in use", szReal, (unsigned long)uLo, (unsigned long)uHi);
            return ERROR_NOT_ENOUGH_MEMORY;
        }
        munmap(reinterpret_cast<void *>(uLo), uHi - uLo);
        fReleased = true;
    }

    if (g_cDepth == kMaxDepth)
        return ERROR_NOT_ENOUGH_MEMORY;
    HMODULE ahmodBefore[kMaxObjs];
    unsigned chmodBefore = 0;
    refresh();
    for (unsigned i = 0; i < g_cObj; i++)
        ahmodBefore[chmodBefore++] = g_aObj[i].hmod;
    Frame &frame = g_aFrame[g_cDepth++];
    frame.fFailed = false;
    frame.szFailed[0] = '\0';
    void *pvDl = dlopen(szReal, RTLD_NOW | RTLD_LOCAL);
    g_cDepth--;

    APIRET rc = NO_ERROR;
    if (!pvDl)
        rc = loaderError(szReal, pszFail, cbFail);
    else if (frame.fFailed) {
        setFailName(pszFail, cbFail, frame.szFailed[0] ? frame.szFailed : szName);
        rc = ERROR_INIT_ROUTINE_FAILED;
    } else if (const char *pszMoved = movedModule(ahmodBefore, chmodBefore)) {
        fprintf(stderr, "DosLoadModule: %s was not mapped at its base\n", pszMoved);
        char szMoved[260];
        mod::baseName(pszMoved, szMoved, sizeof(szMoved));
        setFailName(pszFail, cbFail, szMoved);
        rc = ERROR_NOT_ENOUGH_MEMORY;
    }
    if (rc) {
        if (pvDl)
            dlclose(pvDl);
        if (fReleased && !mod::findByHandle(hmod, loaded))
            reserve(uLo, uHi);
        return rc;
    }
    if (!pRef->cRefs) {
        pRef->hmod = hmod;
        pRef->pvDl = pvDl;
    }
    pRef->cRefs++;
    *phmod = hmod;
    setFailName(pszFail, cbFail, "");
    return NO_ERROR;
}

}  // namespace

HMODULE modHandleForPath(const char *pszRealPath)
{
    if (strlen(pszRealPath) >= sizeof(ModEntry::szPath))
        return 0;
    SysLock lock;
    ModTable &t = sys()->mods;
    ModEntry *pFree = nullptr;
    for (ModEntry &e : t.a) {
        if (e.hmod && !strcmp(e.szPath, pszRealPath))
            return e.hmod;
        if (!e.hmod && !pFree)
            pFree = &e;
    }
    if (!t.hmodNext)
        t.hmodNext = kFirstHmod;
    if (!pFree || t.hmodNext > kLastHmod)
        return 0;
    strcpy(pFree->szPath, pszRealPath);
    pFree->hmod = t.hmodNext++;
    return pFree->hmod;
}

bool modProgramLoadFailed(const char **ppszName)
{
    *ppszName = g_szProgramFailed;
    return g_fProgramFailed;
}

void modInit()
{
    if (!realpath(g_proc.szExePath, g_szExePath))
        snprintf(g_szExePath, sizeof(g_szExePath), "%s", g_proc.szExePath);
    mod::Guard guard;
    refresh();
    for (unsigned i = 0; i < g_cObj; i++) {
        if (g_aObj[i].fExe)
            g_proc.hmodExe = g_aObj[i].hmod;
        g_ahmodProgram[g_chmodProgram++] = g_aObj[i].hmod;
    }
}

namespace mod {

Guard::Guard()
{
    pthread_mutex_lock(&g_mtxMod);
}

Guard::~Guard()
{
    pthread_mutex_unlock(&g_mtxMod);
}

bool findByAddress(uintptr_t uAddr, Loaded &mod)
{
    Guard guard;
    refresh();
    for (unsigned i = 0; i < g_cObj; i++)
        for (unsigned j = 0; j < g_aObj[i].cPhdr; j++) {
            const Elf32_Phdr &ph = g_aObj[i].paPhdr[j];
            uintptr_t uSeg = g_aObj[i].uBias + ph.p_vaddr;
            if (ph.p_type == PT_LOAD && uAddr >= uSeg && uAddr - uSeg < ph.p_memsz) {
                fill(g_aObj[i], mod);
                return true;
            }
        }
    return false;
}

bool findByHandle(HMODULE hmod, Loaded &mod)
{
    if (!hmod)
        return false;
    Guard guard;
    refresh();
    for (unsigned i = 0; i < g_cObj; i++)
        if (g_aObj[i].hmod == hmod) {
            fill(g_aObj[i], mod);
            return true;
        }
    return false;
}

bool findByName(const char *pszName, Loaded &mod)
{
    Guard guard;
    refresh();
    for (unsigned i = 0; i < g_cObj; i++) {
        char szBase[260];
        baseName(g_aObj[i].szPath, szBase, sizeof(szBase));
        if (!nameCmp(szBase, pszName)) {
            fill(g_aObj[i], mod);
            return true;
        }
    }
    return false;
}

size_t baseName(const char *pszPath, char *pszOut, size_t cbOut)
{
    const char *pszBase = pszPath;
    for (const char *psz = pszPath; *psz; psz++)
        if (*psz == '/' || *psz == '\\' || *psz == ':')
            pszBase = psz + 1;
    const char *pszDot = strrchr(pszBase, '.');
    size_t cch = pszDot ? size_t(pszDot - pszBase) : strlen(pszBase);
    if (cbOut) {
        size_t cchCopy = cch < cbOut - 1 ? cch : cbOut - 1;
        memcpy(pszOut, pszBase, cchCopy);
        pszOut[cchCopy] = '\0';
    }
    return cch;
}

bool isAbsent(const char *pszName)
{
    const char *psz = knobs().szAbsentModules;
    while (*psz) {
        psz += strspn(psz, " \t,");
        size_t cch = strcspn(psz, " \t,");
        if (cch && strlen(pszName) == cch && !strncasecmp(psz, pszName, cch))
            return true;
        psz += cch;
    }
    return false;
}

bool loadedWithProgram(HMODULE hmod)
{
    for (unsigned i = 0; i < g_chmodProgram; i++)
        if (g_ahmodProgram[i] == hmod)
            return true;
    return false;
}

}  // namespace mod

}  // namespace layer

using namespace layer;

extern "C" {

APIRET APIENTRY DosLoadModule(PSZ pszFailName, ULONG cbFailName, PCSZ pszModName, PHMODULE phmod)
{
    if (!phmod || !pszModName)
        return ERROR_INVALID_PARAMETER;
    *phmod = 0;
    setFailName(pszFailName, cbFailName, "");
    mod::Guard guard;
    return loadModule(pszFailName, cbFailName, pszModName, phmod);
}

APIRET APIENTRY DosFreeModule(HMODULE hmod)
{
    mod::Guard guard;
    Ref *pRef = hmod ? refFind(hmod) : nullptr;
    if (!pRef) {
        mod::Loaded loaded;
        return mod::findByHandle(hmod, loaded) && (loaded.fExe || mod::loadedWithProgram(hmod))
                   ? ERROR_INVALID_ACCESS
                   : ERROR_INVALID_HANDLE;
    }
    mod::Loaded loaded;
    bool fFound = mod::findByHandle(hmod, loaded);
    uintptr_t uLo = UINTPTR_MAX, uHi = 0;
    for (unsigned i = 0; fFound && i < loaded.cPhdr; i++)
        if (loaded.paPhdr[i].p_type == PT_LOAD) {
            uintptr_t uSeg = loaded.uBias + loaded.paPhdr[i].p_vaddr;
            uLo = uSeg < uLo ? uSeg : uLo;
            uHi = uSeg + loaded.paPhdr[i].p_memsz > uHi ? uSeg + loaded.paPhdr[i].p_memsz : uHi;
        }
    dlclose(pRef->pvDl);
    if (--pRef->cRefs == 0)
        pRef->hmod = 0;
    // Once the host loader has really let it go, its range is kept free
    // for it again.
    if (fFound && loaded.uBias == 0 && uLo >= kModulesBase && !mod::findByHandle(hmod, loaded))
        reserve(uLo & ~uintptr_t(kPage - 1), (uHi + kPage - 1) & ~uintptr_t(kPage - 1));
    return NO_ERROR;
}

VOID APIENTRY __os2_module_result(PVOID pvAddressInModule, ULONG fOk)
{
    if (fOk)
        return;
    mod::Guard guard;
    char szName[64] = "";
    mod::Loaded loaded;
    if (mod::findByAddress(uintptr_t(pvAddressInModule), loaded))
        mod::baseName(loaded.szPath, szName, sizeof(szName));
    if (g_cDepth) {
        Frame &frame = g_aFrame[g_cDepth - 1];
        if (!frame.fFailed)
            memcpy(frame.szFailed, szName, sizeof(szName));
        frame.fFailed = true;
    } else if (!g_fProgramFailed) {
        memcpy(g_szProgramFailed, szName, sizeof(szName));
        g_fProgramFailed = true;
    }
}

}  // extern "C"
