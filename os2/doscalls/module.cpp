// Modules: the system's module handles, finding, loading and freeing
// modules, and the results of their entry routines.
//
// Modules are ELF shared objects named NAME.dll, found along the module
// path and loaded with the host loader.  Every module is linked at its base
// inside the modules' range and is mapped there in every process or not at
// all: the range is reserved while unused and released just before the
// load.  The modules a module needs are loaded first the same way, so that
// the host loader finds them in place instead of mapping them elsewhere.
#include "module.h"
#include "proc.h"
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
    bool              fKnown;               // its memory objects and (but the executable's) path are made
    HMODULE           hmod;
    uintptr_t         uSpanLo, uSpanHi;     // its segments as memory objects (page range)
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
    o.fKnown = false;
    o.hmod = 0;
    return 0;
}

// The page range [uLo, uHi) of a loaded object's segments.
void objRange(const Obj &o, uintptr_t &uLo, uintptr_t &uHi);

// A new object's loadable segments become memory objects with the access
// of their program headers (modules are linked without read-only
// relocations, so that is what the host gives them).
void addSegments(Obj &o)
{
    objRange(o, o.uSpanLo, o.uSpanHi);
    for (unsigned i = 0; i < o.cPhdr; i++) {
        const Elf32_Phdr &ph = o.paPhdr[i];
        if (ph.p_type != PT_LOAD || !ph.p_memsz)
            continue;
        uintptr_t uLo = (o.uBias + ph.p_vaddr) & ~uintptr_t(kPage - 1);
        uintptr_t uHi = (o.uBias + ph.p_vaddr + ph.p_memsz + kPage - 1) & ~uintptr_t(kPage - 1);
        uint32_t fPage = ((ph.p_flags & PF_R) ? PAG_READ : 0) | ((ph.p_flags & PF_W) ? PAG_WRITE : 0)
                       | ((ph.p_flags & PF_X) ? PAG_EXECUTE : 0);
        memAddFixed(uLo, uHi, fPage);
    }
}

// Is the loader's entry o the object known as old?
bool sameObj(const Obj &old, const Obj &o)
{
    return old.uBias == o.uBias && old.paPhdr == o.paPhdr && old.pszDlName == o.pszDlName && old.fKnown;
}

// Handles are the system's: given once the process starts (modInit), not
// by a child made ahead while it waits.
bool g_fHandles;

void giveHandles()
{
    for (unsigned i = 0; i < g_cObj; i++) {
        Obj &o = g_aObj[i];
        if (o.hmod)
            continue;
        if (o.fExe)
            snprintf(o.szPath, sizeof(o.szPath), "%s", g_szExePath);
        o.hmod = modHandleForPath(o.szPath);
    }
    if (ProcEntry *pSelf = procSelfEntry()) {
        SysLock lock;
        static_assert(kMaxProcMods >= kMaxObjs);
        pSelf->cMods = g_cObj;
        for (unsigned i = 0; i < g_cObj; i++)
            pSelf->ahmodLoaded[i] = uint16_t(g_aObj[i].hmod);
    }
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
    // The segments of objects the host loader let go are no memory objects
    // any more (their program headers went with them: the span was kept);
    // an object mapped in their place since gets its own below.
    for (unsigned j = 0; j < g_cObj; j++) {
        bool fGone = true;
        for (unsigned i = 0; i < s.cRaw && fGone; i++)
            fGone = !sameObj(g_aObj[j], s.aRaw[i]);
        if (fGone)
            memRemoveFixed(g_aObj[j].uSpanLo, g_aObj[j].uSpanHi);
    }
    for (unsigned i = 0; i < s.cRaw; i++) {
        Obj &o = s.aRaw[i];
        for (unsigned j = 0; j < g_cObj; j++) {
            const Obj &old = g_aObj[j];
            if (sameObj(old, o)) {
                o.fKnown = true;
                o.hmod = old.hmod;
                o.uSpanLo = old.uSpanLo;
                o.uSpanHi = old.uSpanHi;
                memcpy(o.szPath, old.szPath, sizeof(o.szPath));
                break;
            }
        }
        if (o.fKnown)
            continue;
        addSegments(o);
        if (!o.fExe && !launch::fullPath(o.pszDlName, o.szPath, sizeof(o.szPath)))
            snprintf(o.szPath, sizeof(o.szPath), "%s", o.pszDlName);
        o.fKnown = true;
    }
    memcpy(g_aObj, s.aRaw, sizeof(Obj) * s.cRaw);
    g_cObj = s.cRaw;
    g_cAdds = s.cAdds;
    g_cSubs = s.cSubs;
    if (g_fHandles)
        giveHandles();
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
// A module of the program's load that the host loader did not map at its
// base (or that has none).
char g_szProgramMisplaced[64];

// What a module file says before it is loaded: the range of its loadable
// segments as linked, and the modules it needs.
struct Image {
    uintptr_t uLo, uHi;
    char      achNeeded[1024];      // NAME.dll of each, NUL-terminated, then ""
};

// Adds the needed entries naming modules (NAME.dll) to img.achNeeded; the
// host libraries that the layer's own modules need are the host loader's.
void readNeeded(int fd, const Elf32_Phdr *paPhdr, unsigned cPhdr, Image &img)
{
    const Elf32_Phdr *pDyn = nullptr;
    for (unsigned i = 0; i < cPhdr; i++)
        if (paPhdr[i].p_type == PT_DYNAMIC)
            pDyn = &paPhdr[i];
    if (!pDyn)
        return;
    Elf32_Dyn aDyn[256];
    size_t cbDyn = pDyn->p_filesz < sizeof(aDyn) ? pDyn->p_filesz : sizeof(aDyn);
    ssize_t cbRead = pread(fd, aDyn, cbDyn, pDyn->p_offset);
    unsigned cDyn = cbRead > 0 ? unsigned(size_t(cbRead) / sizeof(Elf32_Dyn)) : 0;
    uint32_t uStrTab = 0;
    for (unsigned i = 0; i < cDyn && aDyn[i].d_tag != DT_NULL; i++)
        if (aDyn[i].d_tag == DT_STRTAB)
            uStrTab = aDyn[i].d_un.d_ptr;
    off_t offStrTab = -1;
    for (unsigned i = 0; i < cPhdr; i++)
        if (paPhdr[i].p_type == PT_LOAD && uStrTab >= paPhdr[i].p_vaddr
            && uStrTab - paPhdr[i].p_vaddr < paPhdr[i].p_filesz)
            offStrTab = off_t(paPhdr[i].p_offset) + (uStrTab - paPhdr[i].p_vaddr);
    if (offStrTab < 0)
        return;
    size_t off = 0;
    for (unsigned i = 0; i < cDyn && aDyn[i].d_tag != DT_NULL; i++) {
        if (aDyn[i].d_tag != DT_NEEDED)
            continue;
        char szNeeded[260];
        ssize_t cch = pread(fd, szNeeded, sizeof(szNeeded) - 1, offStrTab + off_t(aDyn[i].d_un.d_val));
        if (cch <= 0)
            continue;
        szNeeded[cch] = '\0';
        size_t cb = strlen(szNeeded) + 1;
        if (!hasDllSuffix(szNeeded) || off + cb >= sizeof(img.achNeeded))
            continue;
        memcpy(img.achNeeded + off, szNeeded, cb);
        off += cb;
    }
    img.achNeeded[off] = '\0';
}

// Reads what the layer needs of a module file, checking that it is a
// module this system can load.
APIRET readImage(const char *pszPath, Image &img)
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
    img.achNeeded[0] = '\0';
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
                img.uLo = uintptr_t(uMin & ~uint64_t(kPage - 1));
                img.uHi = uintptr_t((uMax + kPage - 1) & ~uint64_t(kPage - 1));
                readNeeded(fd, aPhdr, ehdr.e_phnum, img);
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

// The page range [uLo, uHi) of a loaded object's segments.
void objRange(const Obj &o, uintptr_t &uLo, uintptr_t &uHi)
{
    uLo = UINTPTR_MAX;
    uHi = 0;
    for (unsigned i = 0; i < o.cPhdr; i++)
        if (o.paPhdr[i].p_type == PT_LOAD) {
            uintptr_t uSeg = o.uBias + o.paPhdr[i].p_vaddr;
            uLo = uSeg < uLo ? uSeg : uLo;
            uHi = uSeg + o.paPhdr[i].p_memsz > uHi ? uSeg + o.paPhdr[i].p_memsz : uHi;
        }
    uLo &= ~uintptr_t(kPage - 1);
    uHi = (uHi + kPage - 1) & ~uintptr_t(kPage - 1);
}

// Was the module linked inside the modules' range?
bool linkedInRange(const Obj &o)
{
    uintptr_t uLo, uHi;
    objRange(o, uLo, uHi);
    return uLo - o.uBias >= kModulesBase && uHi - o.uBias <= kModulesEnd && uLo < uHi;
}

// Is the module where it was linked, inside the modules' range?
bool atBase(const Obj &o)
{
    return o.uBias == 0 && linkedInRange(o);
}

// A module that this load brought in and that is not at its base (the
// first one), or NULL.
const Obj *misplacedModule(const HMODULE *pahmodBefore, unsigned chmodBefore)
{
    refresh();
    for (unsigned i = 0; i < g_cObj; i++) {
        const Obj &o = g_aObj[i];
        bool fNew = !o.fExe;
        for (unsigned j = 0; j < chmodBefore && fNew; j++)
            fNew = pahmodBefore[j] != o.hmod;
        if (fNew && !atBase(o))
            return &o;
    }
    return nullptr;
}

// The modules' ranges in use now, so that those the host loader lets go
// can be kept free for their modules again.
struct Span {
    HMODULE   hmod;
    uintptr_t uLo, uHi;
};
struct Spans {
    Span     a[kMaxObjs];
    unsigned c;
};

void takeSpans(Spans &spans)
{
    refresh();
    spans.c = 0;
    for (unsigned i = 0; i < g_cObj; i++)
        if (!g_aObj[i].fExe && atBase(g_aObj[i])) {
            Span &span = spans.a[spans.c++];
            span.hmod = g_aObj[i].hmod;
            objRange(g_aObj[i], span.uLo, span.uHi);
        }
}

void reserveVanished(const Spans &spans)
{
    refresh();
    for (unsigned i = 0; i < spans.c; i++) {
        bool fGone = true;
        for (unsigned j = 0; j < g_cObj && fGone; j++)
            fGone = g_aObj[j].hmod != spans.a[i].hmod;
        if (fGone)
            reserve(spans.a[i].uLo, spans.a[i].uHi);
    }
}

// Drops one of this process's references to a module; what the host loader
// unloads with it gets its range reserved again.
void unref(Ref &r)
{
    Spans spans;
    takeSpans(spans);
    dlclose(r.pvDl);
    if (--r.cRefs == 0)
        r.hmod = 0;
    reserveVanished(spans);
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

APIRET loadModule(PSZ pszFail, ULONG cbFail, PCSZ pszModName, PHMODULE phmod);

// The modules whose load is in progress, outermost first: a module that
// needs one of them (a cycle) leaves it to the host loader, which has it.
constexpr unsigned kMaxLoading = 8;
char g_aszLoading[kMaxLoading][260];
unsigned g_cLoading;

class Loading {
public:
    explicit Loading(const char *pszName) : m_fIn(g_cLoading < kMaxLoading)
    {
        if (m_fIn)
            snprintf(g_aszLoading[g_cLoading++], sizeof(g_aszLoading[0]), "%s", pszName);
    }
    ~Loading()
    {
        if (m_fIn)
            g_cLoading--;
    }
    bool ok() const { return m_fIn; }
    Loading(const Loading &) = delete;
    Loading &operator=(const Loading &) = delete;

private:
    bool m_fIn;
};

bool isLoading(const char *pszName)
{
    for (unsigned i = 0; i < g_cLoading; i++)
        if (!nameCmp(g_aszLoading[i], pszName))
            return true;
    return false;
}

// This process's references to the modules that a load brought in as
// needed modules; dropped when the load is done, so that they stay only as
// long as the modules that need them.
class NeededRefs {
public:
    NeededRefs() = default;
    ~NeededRefs()
    {
        while (m_c)
            if (Ref *pRef = refFind(m_ahmod[--m_c]))
                unref(*pRef);
    }
    void add(HMODULE hmod) { m_ahmod[m_c++] = hmod; }
    bool full() const { return m_c == kMaxNeeded; }
    NeededRefs(const NeededRefs &) = delete;
    NeededRefs &operator=(const NeededRefs &) = delete;

private:
    static constexpr unsigned kMaxNeeded = 64;
    HMODULE  m_ahmod[kMaxNeeded];
    unsigned m_c = 0;
};

// Loads the modules that the image needs and that are not loaded yet, each
// at its base.  One the layer cannot find is left to the host loader.
APIRET loadNeeded(const Image &img, NeededRefs &refs, PSZ pszFail, ULONG cbFail)
{
    for (const char *psz = img.achNeeded; *psz && !refs.full(); psz += strlen(psz) + 1) {
        char szNeeded[260], szPath[PATH_MAX];
        mod::baseName(psz, szNeeded, sizeof(szNeeded));
        mod::Loaded loaded;
        if (isLoading(szNeeded) || mod::findByName(szNeeded, loaded) || !searchPath(szNeeded, szPath, sizeof(szPath)))
            continue;
        HMODULE hmod = 0;
        if (APIRET rc = loadModule(pszFail, cbFail, szNeeded, &hmod))
            return rc;
        refs.add(hmod);
    }
    return NO_ERROR;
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
    Image img;
    if (APIRET rc = readImage(szFound, img))
        return rc;
    if (!launch::fullPath(szFound, szReal, sizeof(szReal)))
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

    // A module is mapped at its base or not at all, so every module has
    // its base in the modules' range; one linked at 0 or elsewhere would go
    // where the host loader puts it, at another address in each process.
    NeededRefs needed;
    bool fReleased = false;
    if (!fWasLoaded) {
        if (img.uLo < kModulesBase || img.uHi > kModulesEnd) {
            trace("DosLoadModule %s: linked at %#lx-%#lx, outside the modules' range", szReal,
                  (unsigned long)img.uLo, (unsigned long)img.uHi);
            return ERROR_BAD_EXE_FORMAT;
        }
        Loading loading(szName);
        if (!loading.ok())
            return ERROR_NOT_ENOUGH_MEMORY;
        if (APIRET rc = loadNeeded(img, needed, pszFail, cbFail))
            return rc;
        setFailName(pszFail, cbFail, szName);
        if (overlapsLoaded(img.uLo, img.uHi)) {
            trace("DosLoadModule %s: its range %#lx-%#lx is in use", szReal, (unsigned long)img.uLo,
                  (unsigned long)img.uHi);
            return ERROR_NOT_ENOUGH_MEMORY;
        }
        munmap(reinterpret_cast<void *>(img.uLo), img.uHi - img.uLo);
        fReleased = true;
    }

    Ref *pRef = refFind(hmod);
    for (unsigned i = 0; !pRef && i < kMaxRefs; i++)
        if (!g_aRef[i].cRefs)
            pRef = &g_aRef[i];
    if (!pRef || g_cDepth == kMaxDepth) {
        if (fReleased)
            reserve(img.uLo, img.uHi);
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    HMODULE ahmodBefore[kMaxObjs];
    unsigned chmodBefore = 0;
    refresh();
    for (unsigned i = 0; i < g_cObj; i++)
        ahmodBefore[chmodBefore++] = g_aObj[i].hmod;
    Spans spans;
    takeSpans(spans);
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
    } else if (const Obj *pMoved = misplacedModule(ahmodBefore, chmodBefore)) {
        // One the host loader found by itself: without a base of its own,
        // or with its range taken.
        fprintf(stderr, "DosLoadModule: %s was not mapped at its base\n", pMoved->szPath);
        char szMoved[260];
        mod::baseName(pMoved->szPath, szMoved, sizeof(szMoved));
        setFailName(pszFail, cbFail, szMoved);
        rc = linkedInRange(*pMoved) ? ERROR_NOT_ENOUGH_MEMORY : ERROR_BAD_EXE_FORMAT;
    }
    if (rc) {
        if (pvDl)
            dlclose(pvDl);
        reserveVanished(spans);
        if (fReleased && !mod::findByHandle(hmod, loaded))
            reserve(img.uLo, img.uHi);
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
    for (ModEntry &e : t.a)
        if (e.hmod && !strcmp(e.szPath, pszRealPath))
            return e.hmod;
    ModEntry *pFree = t.a.firstFree([](const ModEntry &e) { return !e.hmod; });
    if (!t.hmodNext)
        t.hmodNext = kFirstHmod;
    if (!pFree || t.hmodNext > kLastHmod)
        return 0;
    t.a.note(pFree);
    strcpy(pFree->szPath, pszRealPath);
    pFree->hmod = t.hmodNext++;
    return pFree->hmod;
}

bool modProgramLoadFailed(const char **ppszName)
{
    *ppszName = g_szProgramFailed;
    return g_fProgramFailed;
}

bool modProgramMisplaced(const char **ppszName)
{
    *ppszName = g_szProgramMisplaced;
    return g_szProgramMisplaced[0] != '\0';
}

void modPrepare()
{
    mod::Guard guard;
    refresh();
}

void modInit()
{
    if (!launch::fullPath(g_proc.szExePath, g_szExePath, sizeof(g_szExePath)))
        snprintf(g_szExePath, sizeof(g_szExePath), "%s", g_proc.szExePath);
    mod::Guard guard;
    refresh();
    g_fHandles = true;
    giveHandles();
    for (unsigned i = 0; i < g_cObj; i++) {
        if (g_aObj[i].fExe)
            g_proc.hmodExe = g_aObj[i].hmod;
        else if (!atBase(g_aObj[i]) && !g_szProgramMisplaced[0])
            mod::baseName(g_aObj[i].szPath, g_szProgramMisplaced, sizeof(g_szProgramMisplaced));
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

bool pathLoadedElsewhere(HMODULE hmod, char *pszPath, size_t cbPath)
{
    if (!hmod || hmod > kLastHmod)
        return false;
    SysLock lock;
    const ModEntry *pMod = nullptr;
    for (const ModEntry &e : sys()->mods.a)
        if (e.hmod == hmod)
            pMod = &e;
    if (!pMod || strlen(pMod->szPath) >= cbPath)
        return false;
    for (const ProcEntry &e : sys()->procs.a) {
        if (e.pid == g_proc.pid || (e.enmState != kProcAlive && e.enmState != kProcStarting))
            continue;
        for (unsigned i = 0; i < e.cMods && i < kMaxProcMods; i++)
            if (e.ahmodLoaded[i] == hmod && hostAlive(e)) {
                strcpy(pszPath, pMod->szPath);
                return true;
            }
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
    unref(*pRef);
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
