// Tracked event and mutex semaphores.  Named and shared semaphores are
// recorded as opened (a fork child opens them by handle); private ones as
// created (a child makes them again at the same handle values).
#include "dosex.h"

using namespace dosex;

namespace {

typedef APIRET (*PFNCLOSE)(ULONG h);

APIRET trackCreated(int enmType, ULONG h, ULONG flAttr, BOOL32 fState, PFNCLOSE pfnClose)
{
    PDOSEXENTRY pEntry = dosexAllocLocked(enmType);
    if (!pEntry) {
        pfnClose(h);
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    // The created records of both kinds have the same layout.
    pEntry->u.EventCreate.hev = h;
    pEntry->u.EventCreate.flFlags = flAttr;
    pEntry->u.EventCreate.fInitialState = fState ? 1 : 0;
    dosexUnlock();
    return NO_ERROR;
}

APIRET trackOpened(int enmType, ULONG h, PFNCLOSE pfnClose)
{
    if (dosexLock() == NO_ERROR) {
        PDOSEXENTRY pEntry = dosexLookup(enmType, h);
        if (!pEntry && (pEntry = dosexAllocLocked(enmType))) {
            pEntry->u.uKey = h;
            dosexUnlock();
        }
        dosexUnlock();
        if (pEntry)
            return NO_ERROR;
    }
    pfnClose(h);
    return ERROR_NOT_ENOUGH_MEMORY;
}

APIRET trackCreate(PCSZ pszName, PULONG ph, ULONG flAttr, BOOL32 fState, APIRET rc, int enmCreated,
                   int enmOpened, PFNCLOSE pfnClose)
{
    if (rc != NO_ERROR)
        return rc;
    if (pszName || (flAttr & DC_SEM_SHARED))
        return trackOpened(enmOpened, *ph, pfnClose);
    return trackCreated(enmCreated, *ph, flAttr, fState, pfnClose);
}

// Shared handles (bit 31) are most likely opened entries, private ones
// created entries; a handle recorded as neither is closed directly.
APIRET closeTracked(ULONG h, int enmCreated, int enmOpened, PFNCLOSE pfnClose)
{
    if (!h)
        return ERROR_INVALID_HANDLE;
    int enmFirst = (h & 0x80000000UL) ? enmOpened : enmCreated;
    int enmSecond = enmFirst == enmOpened ? enmCreated : enmOpened;
    int rc = __libc_dosexFree(enmFirst, h);
    if (rc == -1)
        rc = __libc_dosexFree(enmSecond, h);
    if (rc == -1)
        rc = int(pfnClose(h));
    return APIRET(rc);
}

APIRET closeEvent(ULONG h)
{
    return DosCloseEventSem(h);
}

APIRET closeMutex(ULONG h)
{
    return DosCloseMutexSem(h);
}

}  // namespace

extern "C" {

APIRET DosCreateEventSemEx(PCSZ pszName, PHEV phev, ULONG flAttr, BOOL32 fState)
{
    return trackCreate(pszName, phev, flAttr, fState, DosCreateEventSem(pszName, phev, flAttr, fState),
                       DOSEX_TYPE_EVENT_CREATE, DOSEX_TYPE_EVENT_OPEN, closeEvent);
}

APIRET DosOpenEventSemEx(PCSZ pszName, PHEV phev)
{
    APIRET rc = DosOpenEventSem(pszName, phev);
    return rc == NO_ERROR ? trackOpened(DOSEX_TYPE_EVENT_OPEN, *phev, closeEvent) : rc;
}

APIRET DosCloseEventSemEx(HEV hev)
{
    return closeTracked(hev, DOSEX_TYPE_EVENT_CREATE, DOSEX_TYPE_EVENT_OPEN, closeEvent);
}

APIRET DosCreateMutexSemEx(PCSZ pszName, PHMTX phmtx, ULONG flAttr, BOOL32 fState)
{
    return trackCreate(pszName, phmtx, flAttr, fState, DosCreateMutexSem(pszName, phmtx, flAttr, fState),
                       DOSEX_TYPE_MUTEX_CREATE, DOSEX_TYPE_MUTEX_OPEN, closeMutex);
}

APIRET DosOpenMutexSemEx(PCSZ pszName, PHMTX phmtx)
{
    APIRET rc = DosOpenMutexSem(pszName, phmtx);
    return rc == NO_ERROR ? trackOpened(DOSEX_TYPE_MUTEX_OPEN, *phmtx, closeMutex) : rc;
}

APIRET DosCloseMutexSemEx(HMTX hmtx)
{
    return closeTracked(hmtx, DOSEX_TYPE_MUTEX_CREATE, DOSEX_TYPE_MUTEX_OPEN, closeMutex);
}

}  // extern "C"
