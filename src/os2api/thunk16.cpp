// 16-bit addresses for the 16-bit services, and the wrappers of the
// console's services (modules KBDCALLS and VIOCALLS) and of the process
// flags (DOSCALLS), resolved on first use: each fills its argument block in
// Pascal order and calls the 16-bit entry point through the thunk.
#include "libc.h"
#include "thunk16.h"

#include <sys/dosex.h>

namespace {

// Each value indexes both g_aEntries and g_afp16, so a new service goes before kServices and its
// row goes at the same position in the table.
enum Service : unsigned {
    kKbdCharIn, kKbdGetStatus, kKbdSetStatus, kVioGetMode, kDosSetSigHandler, kDosFlagProcess, kServices
};

struct Entry {
    const char *pszModule;
    ULONG       ulOrdinal;
    bool        fKernel;        // the kernel's module, always there: not loaded again
};

constexpr Entry g_aEntries[kServices] = {
    {"KBDCALLS", ORD_KBDCHARIN, false},       {"KBDCALLS", ORD_KBDGETSTATUS, false},
    {"KBDCALLS", ORD_KBDSETSTATUS, false},    {"VIOCALLS", ORD_VIOGETMODE, false},
    {"DOSCALLS", ORD_DOSSETSIGHANDLER, true}, {"DOSCALLS", ORD_DOSFLAGPROCESS, true},
};

// The 16:16 entry points, 0 until resolved.
constinit ULONG g_afp16[kServices] = {};

// Takes no lock: threads that find 0 at the same time each do the lookup and store what they
// found. A failure is not cached, so the next call tries again, and *pfp16 is written only on
// success.
APIRET resolve(Service enmService, ULONG *pfp16)
{
    ULONG fp16 = __atomic_load_n(&g_afp16[enmService], __ATOMIC_ACQUIRE);
    if (!fp16) {
        char szFail[16];
        HMODULE hmod;
        // The handle is not kept or freed. The cached address is used for the rest of the
        // process's life, so the module has to stay loaded.
        APIRET rc = g_aEntries[enmService].fKernel
                        ? DosQueryModuleHandle(g_aEntries[enmService].pszModule, &hmod)
                        : DosLoadModuleEx(szFail, sizeof(szFail), g_aEntries[enmService].pszModule, &hmod);
        PFN pfn = nullptr;
        if (rc == NO_ERROR)
            rc = DosQueryProcAddr(hmod, g_aEntries[enmService].ulOrdinal, nullptr, &pfn);
        if (rc != NO_ERROR)
            return rc;
        // The result is a 16:16 address carried in a pointer type, not a flat address: it goes to
        // the thunk as a number and must not be called through pfn.
        fp16 = ULONG(reinterpret_cast<unsigned long>(pfn));
        __atomic_store_n(&g_afp16[enmService], fp16, __ATOMIC_RELEASE);
    }
    *pfp16 = fp16;
    return NO_ERROR;
}

// A far record and a 16-bit handle: the block of KbdGetStatus, KbdSetStatus, VioGetMode.
APIRET recordAndHandle(Service enmService, void *pvRecord, USHORT hHandle)
{
    ULONG fp16;
    if (APIRET rc = resolve(enmService, &fp16))
        return rc;
    // Packed, because the compiler would otherwise put two bytes of padding between hHandle and
    // fpRecord. cb counts the argument bytes after itself: 2 + 4 = 6. Pascal order puts the last
    // argument first, so the handle comes before the record.
    struct __attribute__((packed)) {
        ULONG  cb;
        USHORT hHandle;
        ULONG  fpRecord;
    } args = {6, hHandle, _libc_32to16(pvRecord)};
    return _libc_thunk1(&args, fp16);
}

}  // namespace

extern "C" {

ULONG _libc_32to16(PVOID pvFlat)
{
    return DosFlatToSel(pvFlat);
}

PVOID _libc_16to32(ULONG ulFar)
{
    return DosSelToFlat(ulFar);
}

APIRET KbdCharIn(PKBDKEYINFO pkbci, USHORT fWait, HKBD hkbd)
{
    ULONG fp16;
    if (APIRET rc = resolve(kKbdCharIn, &fp16))
        return rc;
    // The reverse of the parameter list: hkbd, fWait, then the far pointer, 2 + 2 + 4 = 8 bytes. A
    // changed field needs a changed cb.
    struct __attribute__((packed)) {
        ULONG  cb;
        USHORT hkbd;
        USHORT fWait;
        ULONG  fpKey;
    } args = {8, hkbd, fWait, _libc_32to16(pkbci)};
    return _libc_thunk1(&args, fp16);
}

APIRET KbdGetStatus(PKBDINFO pkbdinfo, HKBD hkbd)
{
    return recordAndHandle(kKbdGetStatus, pkbdinfo, hkbd);
}

APIRET KbdSetStatus(PKBDINFO pkbdinfo, HKBD hkbd)
{
    return recordAndHandle(kKbdSetStatus, pkbdinfo, hkbd);
}

APIRET VioGetMode(PVIOMODEINFO pvioModeInfo, HVIO hvio)
{
    return recordAndHandle(kVioGetMode, pvioModeInfo, hvio);
}

APIRET DosSetSigHandler(PVOID pfnHandler, PVOID ppfnPrev, PUSHORT pfAction, ULONG ulAction, ULONG ulSigNum)
{
    ULONG fp16;
    if (APIRET rc = resolve(kDosSetSigHandler, &fp16))
        return rc;
    // Five arguments in reverse order, 2 + 2 + 4 + 4 + 4 = 16 bytes. Each of the three pointers
    // may be null and is then passed as far address 0 without going through the conversion.
    struct __attribute__((packed)) {
        ULONG  cb;
        USHORT usSigNum;
        USHORT usAction;
        ULONG  fpAction;
        ULONG  fpPrev;
        ULONG  fpHandler;
    } args = {16, USHORT(ulSigNum), USHORT(ulAction), pfAction ? _libc_32to16(pfAction) : 0,
              ppfnPrev ? _libc_32to16(ppfnPrev) : 0, pfnHandler ? _libc_32to16(pfnHandler) : 0};
    return _libc_thunk1(&args, fp16);
}

APIRET DosFlagProcess(PID pid, ULONG ulScope, ULONG ulFlag, ULONG ulArg)
{
    ULONG fp16;
    if (APIRET rc = resolve(kDosFlagProcess, &fp16))
        return rc;
    // Four 16-bit values, last parameter first, 4 * 2 = 8 bytes. The 32-bit parameters are cut to
    // their low 16 bits.
    struct __attribute__((packed)) {
        ULONG  cb;
        USHORT usArg;
        USHORT usFlag;
        USHORT usScope;
        USHORT usPid;
    } args = {8, USHORT(ulArg), USHORT(ulFlag), USHORT(ulScope), USHORT(pid)};
    return _libc_thunk1(&args, fp16);
}

}  // extern "C"
