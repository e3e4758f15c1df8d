// Tracked memory objects: private and shared memory through the wrappers,
// and placing an object at a given address.
#include "dosex.h"

namespace dosex {

namespace {

constexpr ULONG kWrapperFlags = DOSEX_FLAG_AT_ADDRESS | DOSEX_FLAG_TRACK;
constexpr ULONG kProbeFirst = 0x100000;
constexpr unsigned kMaxProbes = 3000;
constexpr unsigned long kLowestAddress = 0x10000;
constexpr unsigned long kHighestAddress = 0xbfffffff;

// Where DosFreeMemEx looks first: private memory below the low shared
// arena and in the high private arena, shared memory elsewhere.
bool likelyPrivate(unsigned long uAddr)
{
    return uAddr < 0x08000000 || (uAddr >= 0x20000000 && uAddr < 0x38400000);
}

// Records a shared object as got by this process, or adds the new access
// flags to its record.  On failure the access just got is given back.
APIRET trackShared(PVOID pv, ULONG flFlags)
{
    if (dosexLock() == NO_ERROR) {
        PDOSEXENTRY pEntry = dosexLookup(DOSEX_TYPE_MEM_OPEN, ULONG(pv));
        if (pEntry) {
            pEntry->u.MemOpen.flFlags |= flFlags;
            dosexUnlock();
            return NO_ERROR;
        }
        pEntry = dosexAllocLocked(DOSEX_TYPE_MEM_OPEN);
        if (pEntry) {
            pEntry->u.MemOpen.pv = pv;
            pEntry->u.MemOpen.flFlags = flFlags;
            dosexUnlock();
        }
        dosexUnlock();
        if (pEntry)
            return NO_ERROR;
    }
    DosFreeMem(pv);
    return ERROR_NOT_ENOUGH_MEMORY;
}

}  // namespace

// OS/2 cannot allocate at an address; its allocator hands out the lowest
// free range that fits, so the space below the wanted address is filled
// with reserved probe blocks until the allocator's next answer is the
// wanted address.
APIRET allocAtAddress(void *pvWanted, ULONG cb, ULONG flFlags)
{
    unsigned long uWanted = (unsigned long)pvWanted;
    cb = round4K(cb);
    if (uWanted > 0x1fffffff)
        flFlags |= OBJ_ANY;
    else
        flFlags &= ~ULONG(OBJ_ANY);
    const ULONG flProbe = PAG_READ | (flFlags & OBJ_ANY);
    void *apvProbes[kMaxProbes];
    unsigned cProbes = 0;
    ULONG cbProbe = kProbeFirst;
    APIRET rcResult = ERROR_NOT_ENOUGH_MEMORY;
    while (cProbes < kMaxProbes) {
        void *pv = nullptr;
        if (DosAllocMem(&pv, cbProbe, flProbe) != NO_ERROR)
            break;
        unsigned long uBlock = (unsigned long)pv;
        if (uBlock > uWanted) {
            DosFreeMem(pv);
            if (cbProbe <= cb)
                break;
            cbProbe = cb;
            continue;
        }
        if (uBlock + cbProbe > uWanted) {
            DosFreeMem(pv);
            if (uBlock < uWanted) {
                cbProbe = ULONG(uWanted - uBlock);     // exactly the gap below
                continue;
            }
            void *pvObj = nullptr;
            if (DosAllocMem(&pvObj, cb, flFlags) != NO_ERROR)
                break;
            if (pvObj == pvWanted) {
                rcResult = NO_ERROR;
                break;
            }
            if ((unsigned long)pvObj > uWanted) {
                DosFreeMem(pvObj);
                break;
            }
            apvProbes[cProbes++] = pvObj;
            cbProbe = cb;
            continue;
        }
        apvProbes[cProbes++] = pv;
    }
    while (cProbes)
        DosFreeMem(apvProbes[--cProbes]);
    return rcResult;
}

}  // namespace dosex

using namespace dosex;

extern "C" {

APIRET DosAllocMemEx(PPVOID ppv, ULONG cb, ULONG flFlags)
{
    if (!ppv)
        return ERROR_INVALID_PARAMETER;
    ULONG flOs2 = flFlags & ~kWrapperFlags;
    APIRET rc;
    if (flFlags & DOSEX_FLAG_AT_ADDRESS) {
        unsigned long uAddr = (unsigned long)*ppv;
        if (uAddr < kLowestAddress || uAddr > kHighestAddress)
            return ERROR_INVALID_ADDRESS;
        rc = allocAtAddress(*ppv, cb, flOs2);
    } else
        rc = DosAllocMem(ppv, cb, flOs2);
    if (rc != NO_ERROR || !(flFlags & DOSEX_FLAG_TRACK))
        return rc;
    PDOSEXENTRY pEntry = dosexAllocLocked(DOSEX_TYPE_MEM_ALLOC);
    if (!pEntry) {
        DosFreeMem(*ppv);
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    pEntry->u.MemAlloc.pv = *ppv;
    pEntry->u.MemAlloc.cb = cb;
    pEntry->u.MemAlloc.flFlags = flOs2;
    __atomic_add_fetch(&__libc_gcbDosExMemAlloc, round4K(cb), __ATOMIC_SEQ_CST);
    dosexUnlock();
    return NO_ERROR;
}

APIRET DosFreeMemEx(PVOID pv)
{
    if (!pv)
        return ERROR_INVALID_ADDRESS;
    int enmFirst = likelyPrivate((unsigned long)pv) ? DOSEX_TYPE_MEM_ALLOC : DOSEX_TYPE_MEM_OPEN;
    int enmSecond = enmFirst == DOSEX_TYPE_MEM_ALLOC ? DOSEX_TYPE_MEM_OPEN : DOSEX_TYPE_MEM_ALLOC;
    int rc = __libc_dosexFree(enmFirst, ULONG(pv));
    if (rc == -1)
        rc = __libc_dosexFree(enmSecond, ULONG(pv));
    if (rc == -1)
        rc = int(DosFreeMem(pv));
    return APIRET(rc);
}

APIRET DosAllocSharedMemEx(PPVOID ppv, PCSZ pszName, ULONG cb, ULONG flFlags)
{
    if (!ppv)
        return ERROR_INVALID_PARAMETER;
    bool fTrack = (flFlags & DOSEX_FLAG_TRACK) != 0;
    // A tracked object must be gettable: the fork child gets it by address.
    ULONG flOs2 = fTrack ? (flFlags & ~ULONG(DOSEX_FLAG_TRACK)) | OBJ_GETTABLE : flFlags;
    APIRET rc = DosAllocSharedMem(ppv, pszName, cb, flOs2);
    if (rc != NO_ERROR || !fTrack)
        return rc;
    PDOSEXENTRY pEntry = dosexAllocLocked(DOSEX_TYPE_MEM_OPEN);
    if (!pEntry) {
        DosFreeMem(*ppv);
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    pEntry->u.MemOpen.pv = *ppv;
    pEntry->u.MemOpen.flFlags = flFlags & 0xf;
    dosexUnlock();
    return NO_ERROR;
}

APIRET DosGetSharedMemEx(PVOID pv, ULONG flFlags)
{
    ULONG flOs2 = flFlags & ~ULONG(DOSEX_FLAG_TRACK);
    APIRET rc = DosGetSharedMem(pv, flOs2);
    if (rc != NO_ERROR || !(flFlags & DOSEX_FLAG_TRACK))
        return rc;
    return trackShared(pv, flOs2);
}

APIRET DosGetNamedSharedMemEx(PPVOID ppv, PCSZ pszName, ULONG flFlags)
{
    if (!ppv)
        return ERROR_INVALID_PARAMETER;
    ULONG flOs2 = flFlags & ~ULONG(DOSEX_FLAG_TRACK);
    APIRET rc = DosGetNamedSharedMem(ppv, pszName, flOs2);
    if (rc != NO_ERROR || !(flFlags & DOSEX_FLAG_TRACK))
        return rc;
    // A fork child gets the object by its address: prove that works, and
    // give the extra access back.
    if (DosGetSharedMem(*ppv, flOs2) != NO_ERROR)
        return ERROR_INVALID_FLAG_NUMBER;       // stays mapped, untracked
    DosFreeMem(*ppv);
    return trackShared(*ppv, flOs2);
}

}  // extern "C"
