// Per-process initialisation of the library (__init_dll) and the pointers
// to the OS/2 information blocks.
#include "startup.h"

extern "C" {

constinit PGINFOSEG __libc_GpFIBGIS = nullptr;
constinit PLINFOSEG __libc_GpFIBLIS = nullptr;
constinit PPIB      __libc_GpFIBPIB = nullptr;
constinit unsigned char _osmajor = 0, _osminor = 0;
constinit unsigned  _sys_gcbVirtualAddressLimit = 0;
constinit unsigned  _sys_pid = 0, _sys_ppid = 0;
constinit unsigned  __libc_gfNoUnix = 0;
constinit unsigned  _sys_clock0_ms = 0;
constinit unsigned long *__libc_gpTLS = nullptr;
constinit _fmutex _sys_heap_fmutex = {};
constinit _fmutex _sys_gmtxHimem = {};
constinit _fmutex __libc_gmtxExec = {};

}  // extern "C"

namespace {

// Set by the first __init_dll call: the rest runs once per process.
constinit unsigned g_fInitialised = 0;

// Memory above 512 MB needs an address limit beyond it and an OS newer
// than 20.39.
unsigned highMemoryLimit()
{
    ULONG ulMB = 0;
    if (DosQuerySysInfo(QSV_VIRTUALADDRESSLIMIT, QSV_VIRTUALADDRESSLIMIT, &ulMB, sizeof(ulMB)) != NO_ERROR)
        return 0;
    bool fNewOS = _osmajor > 20 || (_osmajor == 20 && _osminor > 39);
    if (ulMB <= 512 || !fNewOS)
        return 0;
    if (ulMB > 4095)
        ulMB = 4095;    // the byte count must fit in 32 bits
    return (unsigned)ulMB * 1024u * 1024u;
}

}  // namespace

extern "C" {

int __libc_back_fibInit(int fForced)
{
    if (!fForced && __libc_GpFIBPIB)
        return 0;
    // The selectors are the values of DOSCALLS' absolute exports.
    __libc_GpFIBGIS = (PGINFOSEG)OS2_SEL2FLAT(DosGlobalSeg);
    __libc_GpFIBLIS = (PLINFOSEG)OS2_SEL2FLAT(DosLocalSeg);
    PTIB pTib = nullptr;
    PPIB pPib = nullptr;
    DosGetInfoBlocks(&pTib, &pPib);
    __libc_GpFIBPIB = pPib;
    return 0;
}

void __libc_Back_fibDumpAll(void)
{
}

void _sys_get_clock(unsigned long *pul)
{
    *pul = *(volatile ULONG *)&__libc_GpFIBGIS->msecs;
}

int __init_dll(int fFlags, unsigned long hmod)
{
    __libc_HeapVote(fFlags & 1);
    if (fFlags & 2)
        __libc_gfNoUnix = 1;
    if (g_fInitialised)
        return 0;
    g_fInitialised = 1;

    __libc_back_fibInit(0);

    ULONG aulVer[2] = {0, 0};
    DosQuerySysInfo(QSV_VERSION_MAJOR, QSV_VERSION_MINOR, aulVer, sizeof(aulVer));
    _osmajor = (unsigned char)aulVer[0];
    _osminor = (unsigned char)aulVer[1];
    _sys_gcbVirtualAddressLimit = highMemoryLimit();

    _sys_pid = __libc_GpFIBLIS->pidCurrent;
    _sys_ppid = __libc_GpFIBLIS->pidParent;

    if (_fmutex_create2(&_sys_heap_fmutex, 0, "LIBC SYS Heap Mutex")
        || _fmutex_create2(&_sys_gmtxHimem, 0, "LIBC SYS Highmem Mutex")
        || _fmutex_create2(&__libc_gmtxExec, 0, "LIBC SYS Exec Mutex"))
        return -1;

    PULONG pulTLS = nullptr;
    if (DosAllocThreadLocalMemory(1, &pulTLS) != NO_ERROR)
        return -1;
    __libc_gpTLS = pulTLS;

    if (_sys_init_environ(__libc_GpFIBPIB->pib_pchenv) != 0)
        return -1;
    if (!__libc_spmSelf())
        return -1;
    if (__libc_back_fsInit() != 0)
        return -1;
    if (__libc_fhInit() != 0)
        return -1;
    if (__libc_back_signalInit() != 0)
        return -1;

    const char *pszHooks = _std_getenv("LIBC_HOOK_DLLS");
    if (pszHooks)
        __libc_back_hooksInit(pszHooks, hmod);

    _sys_clock0_ms = __libc_GpFIBGIS->msecs;
    return 0;
}

}  // extern "C"
