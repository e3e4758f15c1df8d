// The pools of tracked resources: their mutex, entries, lookup and release.
#include "dosex.h"
#include "sets.h"

namespace dosex {

// List, tail and total change only with the pool mutex held. New pools go to the tail and stay, so
// a pointer to an entry remains addressable.
PDOSEXHDR gpPoolsHead;
PDOSEXHDR gpPoolsTail;
unsigned  gcbPools;
HMTX      gmtxPools;
int       gfInited;
int       gfFork;

namespace {

constexpr ULONG kLockWaitMs = 600000;
constexpr ULONG kPoolHighSize = 0x20000;
constexpr ULONG kPoolLowSize = 0x10000;
constexpr ULONG kPoolHdrSize = sizeof(DOSEXHDR);

// Must run with the pools locked. It tries a 128 KB object that may lie in high memory, then 64 KB
// in low memory.
PDOSEXHDR newPool()
{
    void *pv = nullptr;
    ULONG cb = kPoolHighSize;
    if (DosAllocMem(&pv, cb, PAG_READ | PAG_WRITE | PAG_COMMIT | OBJ_ANY) != NO_ERROR) {
        cb = kPoolLowSize;
        if (DosAllocMem(&pv, cb, PAG_READ | PAG_WRITE | PAG_COMMIT) != NO_ERROR)
            return nullptr;
    }
    // Fresh committed memory is zero: the lists start empty.
    PDOSEXHDR pPool = static_cast<PDOSEXHDR>(pv);
    pPool->cb = cb;
    pPool->pvFreeSpace = static_cast<char *>(pv) + kPoolHdrSize;
    // Rounded down to whole entries: 131072 - 88 = 130984 bytes become 130976, which is 8186
    // entries of 16 bytes.
    pPool->cbFreeSpace = (cb - kPoolHdrSize) & ~ULONG(15);
    if (gpPoolsTail)
        gpPoolsTail->pNext = pPool;
    else
        gpPoolsHead = pPool;
    gpPoolsTail = pPool;
    gcbPools += cb;
    return pPool;
}

// Finds key in one pool's list of a type; *ppPrev gets the entry before it.
PDOSEXENTRY findInPool(PDOSEXHDR pPool, int enmType, ULONG uKey, PDOSEXENTRY *ppPrev)
{
    PDOSEXENTRY pPrev = nullptr;
    for (PDOSEXENTRY p = pPool->apHeads[enmType]; p; pPrev = p, p = p->pNext)
        if (p->u.uKey == uKey) {
            *ppPrev = pPrev;
            return p;
        }
    return nullptr;
}

void unlinkEntry(PDOSEXHDR pPool, int enmType, PDOSEXENTRY pEntry, PDOSEXENTRY pPrev)
{
    if (pPrev)
        pPrev->pNext = pEntry->pNext;
    else
        pPool->apHeads[enmType] = pEntry->pNext;
    // When the last entry goes, its predecessor becomes the tail, or NULL when the list is now
    // empty.
    if (pPool->apTails[enmType] == pEntry)
        pPool->apTails[enmType] = pPrev;
    // The old link was used above and can now be overwritten. The entry goes to the front of the
    // free list and is the first to be used again.
    pEntry->pNext = pPool->apHeads[DOSEX_TYPE_FREE];
    pPool->apHeads[DOSEX_TYPE_FREE] = pEntry;
    if (!pPool->apTails[DOSEX_TYPE_FREE])
        pPool->apTails[DOSEX_TYPE_FREE] = pEntry;
}

// Releases what an entry records.  Returns the OS/2 result; *pfRemove
// says whether the entry goes.
APIRET releaseResource(int enmType, PDOSEXENTRY pEntry, bool *pfRemove)
{
    APIRET rc;
    *pfRemove = true;
    switch (enmType) {
    // The entry goes whatever DosFreeMem returns, and the byte total drops by the same rounded
    // size that was added: an object of 5000 bytes counts as 8192.
    case DOSEX_TYPE_MEM_ALLOC:
        rc = DosFreeMem(pEntry->u.MemAlloc.pv);
        __atomic_sub_fetch(&__libc_gcbDosExMemAlloc, round4K(pEntry->u.MemAlloc.cb), __ATOMIC_SEQ_CST);
        return rc;
    case DOSEX_TYPE_MEM_OPEN:
        return DosFreeMem(pEntry->u.MemOpen.pv);
    case DOSEX_TYPE_MUTEX_CREATE:
        // A busy semaphore still exists, so its entry is kept and can be released later.
        rc = DosCloseMutexSem(pEntry->u.MutexCreate.hmtx);
        *pfRemove = rc != ERROR_SEM_BUSY;
        return rc;
    case DOSEX_TYPE_MUTEX_OPEN:
        rc = DosCloseMutexSem(pEntry->u.MutexOpen.hmtx);
        *pfRemove = rc == NO_ERROR || rc == ERROR_INVALID_HANDLE;
        return rc;
    case DOSEX_TYPE_EVENT_CREATE:
        rc = DosCloseEventSem(pEntry->u.EventCreate.hev);
        *pfRemove = rc != ERROR_SEM_BUSY;
        return rc;
    case DOSEX_TYPE_EVENT_OPEN:
        rc = DosCloseEventSem(pEntry->u.EventOpen.hev);
        *pfRemove = rc == NO_ERROR || rc == ERROR_INVALID_HANDLE;
        return rc;
    case DOSEX_TYPE_LOAD_MODULE:
        rc = freeModule(pEntry->u.LoadModule.hmte);
        // Each call gives back one load, and the entry goes when none is left. Other errors leave
        // the count as it was.
        if (rc == NO_ERROR || rc == ERROR_INVALID_HANDLE)
            pEntry->u.LoadModule.cLoads--;
        *pfRemove = pEntry->u.LoadModule.cLoads == 0;
        return rc;
    default:
        return ERROR_INVALID_PARAMETER;
    }
}

inline bool validType(int enmType)
{
    return enmType > DOSEX_TYPE_FREE && enmType < DOSEX_TYPE_MAX;
}

}  // namespace

int dosexInit(void)
{
    if (gfInited)
        return 0;
    HMTX hmtx = 0;
    if (DosCreateMutexSem(nullptr, &hmtx, 0, FALSE) != NO_ERROR)
        return -1;
    HMTX hmtxNone = 0;
    // Two first users at once: one mutex wins, the other is closed again.
    if (!__atomic_compare_exchange_n(&gmtxPools, &hmtxNone, hmtx, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST))
        DosCloseMutexSem(hmtx);
    // Set only after gmtxPools holds a mutex, since dosexLock goes by this flag. The thread whose
    // mutex was closed sets it too.
    gfInited = 1;
    return 0;
}

APIRET dosexLock(void)
{
    if (!gfInited && dosexInit() != 0)
        return ERROR_NOT_SUPPORTED;
    APIRET rc;
    do
        rc = DosRequestMutexSem(gmtxPools, kLockWaitMs);
    while (rc == ERROR_INTERRUPT);
    // A holder that ended passed the mutex on to us: it is ours all the same.
    if (rc == ERROR_SEM_OWNER_DIED)
        rc = NO_ERROR;
    // The must-complete section is entered for each successful request and left for each
    // successful release, so nested locks stay balanced.
    if (rc == NO_ERROR) {
        ULONG cNesting;
        DosEnterMustComplete(&cNesting);
    }
    return rc;
}

void dosexUnlock(void)
{
    if (DosReleaseMutexSem(gmtxPools) == NO_ERROR) {
        ULONG cNesting;
        DosExitMustComplete(&cNesting);
    }
}

// On success one lock stays with the caller, who fills in the entry and then calls dosexUnlock. A
// caller that held the mutex before has to unlock twice. On failure nothing extra is held.
PDOSEXENTRY dosexAllocLocked(int enmType)
{
    if (!validType(enmType) || dosexLock() != NO_ERROR)
        return nullptr;
    PDOSEXHDR pPool = gpPoolsHead;
    // The first pool with either a released entry or 16 uncut bytes is used; a new pool is made
    // only when none has room.
    while (pPool && !pPool->apHeads[DOSEX_TYPE_FREE] && pPool->cbFreeSpace < sizeof(DOSEXENTRY))
        pPool = pPool->pNext;
    if (!pPool && !(pPool = newPool())) {
        dosexUnlock();
        return nullptr;
    }
    PDOSEXENTRY pEntry = pPool->apHeads[DOSEX_TYPE_FREE];
    if (pEntry) {
        // The free list must be moved on before the entry is cleared below, which wipes its link.
        pPool->apHeads[DOSEX_TYPE_FREE] = pEntry->pNext;
        if (!pEntry->pNext)
            pPool->apTails[DOSEX_TYPE_FREE] = nullptr;
    } else {
        pEntry = static_cast<PDOSEXENTRY>(pPool->pvFreeSpace);
        pPool->pvFreeSpace = pEntry + 1;
        pPool->cbFreeSpace -= sizeof(DOSEXENTRY);
    }
    *pEntry = DOSEXENTRY{};
    // Entries are appended, so each list keeps the order in which the resources were recorded. The
    // cleared pNext already marks the new end.
    if (pPool->apTails[enmType])
        pPool->apTails[enmType]->pNext = pEntry;
    else
        pPool->apHeads[enmType] = pEntry;
    pPool->apTails[enmType] = pEntry;
    return pEntry;
}

PDOSEXENTRY dosexLookup(int enmType, ULONG uKey)
{
    PDOSEXENTRY pPrev;
    for (PDOSEXHDR pPool = gpPoolsHead; pPool; pPool = pPool->pNext)
        if (PDOSEXENTRY pEntry = findInPool(pPool, enmType, uKey, &pPrev))
            return pEntry;
    return nullptr;
}

}  // namespace dosex

using namespace dosex;

extern "C" {

unsigned __libc_gcbDosExMemAlloc;

PDOSEXENTRY __libc_dosexAlloc(int enmType)
{
    PDOSEXENTRY pEntry = dosexAllocLocked(enmType);
    if (pEntry)
        dosexUnlock();
    return pEntry;
}

// Returns the OS/2 result of the release, or -1 when the type is invalid, the lock fails or no
// entry has the key. Callers take -1 as the sign to try something else.
int __libc_dosexFree(int enmType, ULONG uKey)
{
    if (!validType(enmType) || dosexLock() != NO_ERROR)
        return -1;
    int rc = -1;
    for (PDOSEXHDR pPool = gpPoolsHead; pPool; pPool = pPool->pNext) {
        PDOSEXENTRY pPrev;
        PDOSEXENTRY pEntry = findInPool(pPool, enmType, uKey, &pPrev);
        if (!pEntry)
            continue;
        bool fRemove;
        rc = int(releaseResource(enmType, pEntry, &fRemove));
        if (fRemove)
            unlinkEntry(pPool, enmType, pEntry, pPrev);
        // Only the first match is released, and pEntry may be on the free list by now.
        break;
    }
    dosexUnlock();
    return rc;
}

// A found entry is returned with the pools still locked, so it cannot change or go until the
// caller passes it to __libc_dosexRelease. With NULL no lock is held.
PDOSEXENTRY __libc_dosexFind(int enmType, ULONG uKey)
{
    if (!validType(enmType) || dosexLock() != NO_ERROR)
        return nullptr;
    PDOSEXENTRY pEntry = dosexLookup(enmType, uKey);
    if (!pEntry)
        dosexUnlock();
    return pEntry;
}

void __libc_dosexRelease(PDOSEXENTRY pEntry)
{
    // The pointer only tells whether the search succeeded; NULL is accepted and releases nothing.
    if (pEntry)
        dosexUnlock();
}

// Takes no lock, so the two figures need not belong to the same moment. Either pointer may be
// NULL.
void __libc_dosexGetMemStats(__SIZE_TYPE__ *pcbPools, __SIZE_TYPE__ *pcbMemAlloc)
{
    if (pcbPools)
        *pcbPools = __atomic_load_n(&gcbPools, __ATOMIC_RELAXED);
    if (pcbMemAlloc)
        *pcbMemAlloc = __atomic_load_n(&__libc_gcbDosExMemAlloc, __ATOMIC_RELAXED);
}

}  // extern "C"

// Creates the mutex at start-up; a use before that is covered by dosexLock, which calls dosexInit
// itself.
__LIBC_CRTINIT1(dosexInit, 20);
