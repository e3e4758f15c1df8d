// Modules: entry points by ordinal and by name, module names and handles,
// the module that holds an address, and its frame tables.
#include "module.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

namespace layer {

namespace {

// The ordinal table each module of the toolchain carries (see exportgen).
struct Os2Export {
    unsigned short usOrdinal;
    unsigned char  fData;
    const char    *pszExport;
    const char    *pszSymbol;
};

bool inModule(const mod::Loaded &mod, uintptr_t uAddr)
{
    for (unsigned i = 0; i < mod.cPhdr; i++) {
        const Elf32_Phdr &ph = mod.paPhdr[i];
        uintptr_t uSeg = mod.uBias + ph.p_vaddr;
        if (ph.p_type == PT_LOAD && uAddr >= uSeg && uAddr - uSeg < ph.p_memsz)
            return true;
    }
    return false;
}

// A host loader handle of a loaded module, for symbol look-ups.
class DlRef {
public:
    explicit DlRef(const mod::Loaded &mod)
        : m_pv(mod.fExe ? dlopen(nullptr, RTLD_LAZY) : dlopen(mod.szPath, RTLD_LAZY | RTLD_NOLOAD))
    {
    }
    ~DlRef()
    {
        if (m_pv)
            dlclose(m_pv);
    }
    DlRef(const DlRef &) = delete;
    DlRef &operator=(const DlRef &) = delete;
    void *get() const { return m_pv; }

private:
    void *m_pv;
};

// The kernel's 64-bit file calls, which knob absent.lfs hides from lookups
// so that programs take their 32-bit ways.
bool isLargeFileCall(const char *pszModule, ULONG ordinal, PCSZ pszName)
{
    static const struct { USHORT usOrdinal; const char *pszName; } s_aCalls[] = {
        {981, "DosOpenL"}, {986, "DosSetFileLocksL"}, {988, "DosSetFilePtrL"}, {989, "DosSetFileSizeL"},
    };
    if (strcasecmp(pszModule, "DOSCALLS") != 0)
        return false;
    for (const auto &c : s_aCalls)
        if (ordinal ? ordinal == c.usOrdinal : !strcmp(pszName, c.pszName))
            return true;
    return false;
}

APIRET queryProcAddr(const mod::Loaded &mod, ULONG ordinal, PCSZ pszName, PFN *ppfn)
{
    if (ordinal > 0xffff)
        return ERROR_INVALID_ORDINAL;
    if (!ordinal && !pszName)
        return ERROR_INVALID_PARAMETER;
    char szBase[260];
    mod::baseName(mod.szPath, szBase, sizeof(szBase));
    if (mod::isAbsent(szBase) || (knobs().fHideLargeFiles && isLargeFileCall(szBase, ordinal, pszName)))
        return ordinal ? ERROR_INVALID_ORDINAL : ERROR_PROC_NOT_FOUND;
    DlRef dl(mod);
    if (!dl.get())
        return ERROR_INVALID_HANDLE;
    // dlsym also searches the module's dependencies: only what lies in the
    // module itself is its own.
    auto *paTable = static_cast<const Os2Export *>(dlsym(dl.get(), "__os2_exports"));
    if (paTable && !inModule(mod, uintptr_t(paTable)))
        paTable = nullptr;
    if (!paTable) {
        if (ordinal)
            return ERROR_INVALID_ORDINAL;
        void *pv = dlsym(dl.get(), pszName);
        if (!pv || !inModule(mod, uintptr_t(pv)))
            return ERROR_PROC_NOT_FOUND;
        *ppfn = reinterpret_cast<PFN>(pv);
        return NO_ERROR;
    }
    for (const Os2Export *p = paTable; p->pszExport; p++) {
        if (ordinal ? p->usOrdinal != ordinal : strcmp(p->pszExport, pszName) != 0)
            continue;
        // Absolute symbols (the information segments' selectors) are their
        // own value, so the table's rows are not checked for ownership.
        void *pv = dlsym(dl.get(), p->pszSymbol);
        if (!pv)
            return ordinal ? ERROR_INVALID_ORDINAL : ERROR_PROC_NOT_FOUND;
        *ppfn = reinterpret_cast<PFN>(pv);
        return NO_ERROR;
    }
    return ordinal ? ERROR_INVALID_ORDINAL : ERROR_PROC_NOT_FOUND;
}

}  // namespace

}  // namespace layer

using namespace layer;

extern "C" {

APIRET APIENTRY DosQueryProcAddr(HMODULE hmod, ULONG ordinal, PCSZ pszName, PFN *ppfn)
{
    if (!ppfn)
        return ERROR_INVALID_PARAMETER;
    mod::Loaded loaded;
    if (!mod::findByHandle(hmod, loaded))
        return ERROR_INVALID_HANDLE;
    return queryProcAddr(loaded, ordinal, pszName, ppfn);
}

APIRET APIENTRY DosQueryModuleName(HMODULE hmod, ULONG cbName, PCHAR pch)
{
    if (!pch)
        return ERROR_INVALID_PARAMETER;
    // Module handles are the system's: one loaded only by another process
    // (the parent of a fork child that reloads it, say) has its name too.
    mod::Loaded loaded;
    if (!mod::findByHandle(hmod, loaded) && !mod::pathLoadedElsewhere(hmod, loaded.szPath, sizeof(loaded.szPath)))
        return ERROR_INVALID_HANDLE;
    char szOs2[PATH_MAX];
    if (!os2Path(loaded.szPath, szOs2, sizeof(szOs2)))
        return ERROR_PATH_NOT_FOUND;
    size_t cb = strlen(szOs2) + 1;
    if (cb > cbName)
        return ERROR_BAD_LENGTH;
    memcpy(pch, szOs2, cb);
    return NO_ERROR;
}

APIRET APIENTRY DosQueryModuleHandle(PCSZ pszModName, PHMODULE phmod)
{
    if (!pszModName || !phmod)
        return ERROR_INVALID_PARAMETER;
    *phmod = 0;
    if (!*pszModName)
        return ERROR_MOD_NOT_FOUND;
    mod::Loaded loaded;
    if (strpbrk(pszModName, "/\\:.")) {
        // A file name: the loaded module whose file it is.
        char szHost[PATH_MAX], szReal[PATH_MAX];
        if (!hostPath(pszModName, szHost, sizeof(szHost)) || !realpath(szHost, szReal))
            return ERROR_MOD_NOT_FOUND;
        HMODULE hmod = modHandleForPath(szReal);
        if (!mod::findByHandle(hmod, loaded))
            return ERROR_MOD_NOT_FOUND;
        *phmod = hmod;
        return NO_ERROR;
    }
    // A module name: the loaded module (or the executable) of that name.
    if (!mod::findByName(pszModName, loaded))
        return ERROR_MOD_NOT_FOUND;
    *phmod = loaded.hmod;
    return NO_ERROR;
}

APIRET APIENTRY DosQueryModFromEIP(HMODULE *phMod, ULONG *pObjNum, ULONG BuffLen, PCHAR pBuff,
                                   ULONG *pOffset, ULONG Address)
{
    if (!phMod || !pObjNum || !pBuff || !pOffset)
        return ERROR_INVALID_PARAMETER;
    *phMod = 0;
    mod::Loaded loaded;
    if (!mod::findByAddress(Address, loaded))
        return ERROR_INVALID_ADDRESS;
    // Objects are the loadable segments, numbered from 0.
    ULONG iObj = 0;
    for (unsigned i = 0; i < loaded.cPhdr; i++) {
        const Elf32_Phdr &ph = loaded.paPhdr[i];
        if (ph.p_type != PT_LOAD)
            continue;
        uintptr_t uSeg = loaded.uBias + ph.p_vaddr;
        if (Address >= uSeg && Address - uSeg < ph.p_memsz) {
            *pObjNum = iObj;
            *pOffset = Address - uSeg;
            break;
        }
        iObj++;
    }
    *phMod = loaded.hmod;
    char szBase[260];
    size_t cch = mod::baseName(loaded.szPath, szBase, sizeof(szBase));
    if (cch + 1 > BuffLen)
        return ERROR_BAD_LENGTH;
    memcpy(pBuff, szBase, cch + 1);
    return NO_ERROR;
}

APIRET APIENTRY __os2_module_frames(ULONG ulAddress, PMODFRAMES pFrames)
{
    if (!pFrames)
        return ERROR_INVALID_PARAMETER;
    // Only the executable and the system's modules; the host loader knows
    // where it put their tables.
    mod::Loaded loaded;
    struct dl_find_object dlfo;
    if (!mod::findByAddress(ulAddress, loaded) || _dl_find_object(reinterpret_cast<void *>(ulAddress), &dlfo) != 0
        || !dlfo.dlfo_eh_frame)
        return ERROR_INVALID_ADDRESS;
    pFrames->pvStart = dlfo.dlfo_map_start;
    pFrames->pvEnd = dlfo.dlfo_map_end;
    pFrames->pvFrameHdr = dlfo.dlfo_eh_frame;
    pFrames->pvDataBase = dlfo.dlfo_eh_dbase;
    return NO_ERROR;
}

}  // extern "C"
