// Records of the file-handle table: allocation at a number, the handle on
// the null device that reserves the number of a kind OS/2 does not know,
// closing, and the flags kept in step with the OS/2 handle state.
#include "desc.h"

#include <string.h>
#include <sys/smutex.h>

namespace fh {

namespace {

// Plain records for ordinary opens, sparing the heap.
constexpr unsigned kcPool = 40;
constinit __LIBC_FILEHANDLE gaPreAllocated[kcPool] = {};
// A record's flag is the claim on it: whoever turns it from 0 to 1 owns the record.
constinit volatile unsigned char gafPoolUsed[kcPool] = {};
// Only a hint that spares newRecord a search of a full pool; the flags decide.
constinit volatile unsigned gcPreAllocatedAvail = kcPool;

bool isPoolRecord(const __LIBC_FILEHANDLE *pFH)
{
    return pFH >= &gaPreAllocated[0] && pFH < &gaPreAllocated[kcPool];
}

// Freed records of the heap, by size: they stay records (see desc.h).  A
// size beyond the classes is kept and never used again.
constexpr unsigned kcSizeClasses = 8;
struct FreeList {
    unsigned cb;
    __LIBC_PFILEHANDLE pHead;           // linked through pszNativePath
};
// A cb of 0 marks a class not yet assigned.
constinit FreeList gaFree[kcSizeClasses] = {};
constinit _smutex gsmtxFree = 0;

FreeList *freeList(unsigned cb, bool fAdd)
{
    // Needs gsmtxFree. Classes are assigned from the front and never given up, so an existing
    // class for cb is met before an unused one and no size gets two.
    for (FreeList &l : gaFree)
        if (l.cb == cb || (fAdd && !l.cb)) {
            l.cb = cb;
            return &l;
        }
    return nullptr;
}

__LIBC_PFILEHANDLE popFree(unsigned cb)
{
    _smutex_request(&gsmtxFree);
    FreeList *pList = freeList(cb, false);
    __LIBC_PFILEHANDLE pFH = pList ? pList->pHead : nullptr;
    // While a record is on the list its pszNativePath is the link to the next one, not a string.
    // newRecord clears it.
    if (pFH)
        pList->pHead = reinterpret_cast<__LIBC_PFILEHANDLE>(pFH->pszNativePath);
    _smutex_release(&gsmtxFree);
    return pFH;
}

void pushFree(__LIBC_PFILEHANDLE pFH, unsigned cb)
{
    _smutex_request(&gsmtxFree);
    // With all eight classes taken by other sizes the record is simply dropped from use; its
    // memory is not returned to the heap, as late lookups may still read it.
    if (FreeList *pList = freeList(cb, true)) {
        pFH->pszNativePath = reinterpret_cast<char *>(pList->pHead);
        pList->pHead = pFH;
    }
    _smutex_release(&gsmtxFree);
}

// Opens a handle on the null device, at fhWanted unless that is -1; the
// handle limit grows while it is full.
APIRET openDummy(int fhWanted, int *pfh)
{
    HFILE hf = 0;
    ULONG ulAction;
    APIRET rc;
    for (;;) {
        rc = SafeDosOpen("\\DEV\\NUL", &hf, &ulAction, 0, FILE_NORMAL,
                         OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_FAIL_IF_NEW,
                         OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYNONE, nullptr);
        // Each round grows the limit by one step, and the loop ends when growing fails.
        if (rc != ERROR_TOO_MANY_OPEN_FILES || moreHandlesLocked(0) != NO_ERROR)
            break;
    }
    if (rc != NO_ERROR)
        return rc;
    // DosOpen chooses the number itself, so a different one is duplicated onto the wanted number
    // and then closed. The duplication replaces whatever handle was open there.
    if (fhWanted != -1 && int(hf) != fhWanted) {
        HFILE hfNew = HFILE(fhWanted);
        rc = SafeDosDupHandle(hf, &hfNew);
        DosClose(hf);
        if (rc != NO_ERROR)
            return rc;
        hf = hfNew;
    }
    if (pfh)
        *pfh = int(hf);
    return NO_ERROR;
}

unsigned long long nextInode()
{
    int i = __atomic_add_fetch(&_sys_ino, 1, __ATOMIC_RELAXED);
    // Skips 0 when the counter wraps, so that no record gets inode 0.
    if (i == 0)
        i = __atomic_add_fetch(&_sys_ino, 1, __ATOMIC_RELAXED);
    return (unsigned long long)(long long)i;
}

}  // namespace

__LIBC_PFILEHANDLE newRecord(unsigned cb)
{
    // Pool records have just the core, so larger kinds such as directories come from the freed
    // records or the heap.
    if (cb == sizeof(__LIBC_FILEHANDLE) && gcPreAllocatedAvail) {
        for (unsigned i = 0; i < kcPool; i++)
            if (!gafPoolUsed[i] && !__atomic_exchange_n(&gafPoolUsed[i], 1, __ATOMIC_ACQUIRE)) {
                __atomic_sub_fetch(&gcPreAllocatedAvail, 1, __ATOMIC_RELAXED);
                memset(&gaPreAllocated[i], 0, sizeof(gaPreAllocated[i]));
                return &gaPreAllocated[i];
            }
    }
    auto pFH = popFree(cb);
    if (!pFH)
        pFH = static_cast<__LIBC_PFILEHANDLE>(_hmalloc(cb));
    if (pFH)
        memset(pFH, 0, cb);
    return pFH;
}

void destroyRecord(__LIBC_PFILEHANDLE pFH)
{
    // Must come first, while the kind's fields and the core are still intact.
    if (pFH->pOps && pFH->pOps->pfnDestroy)
        pFH->pOps->pfnDestroy(pFH);
    if (pFH->pFsInfo)
        __libc_back_fsInfoObjRelease(pFH->pFsInfo);
    if (pFH->pszNativePath)
        _std_free(pFH->pszNativePath);
    // A lookup without the lock may still read this record, so it is left as a cleared one. The
    // path has to be freed by now, because pushFree reuses its field as a link.
    pFH->fFlags = 0;
    pFH->iLookAhead = 0;
    pFH->pOps = nullptr;
    pFH->Dev = 0;
    pFH->Inode = 0;
    pFH->pFsInfo = nullptr;
    pFH->pszNativePath = nullptr;
    if (isPoolRecord(pFH)) {
        // Comes last, since another thread may take the record as soon as the flag is 0.
        __atomic_store_n(&gafPoolUsed[pFH - gaPreAllocated], 0, __ATOMIC_RELEASE);
        __atomic_add_fetch(&gcPreAllocatedAvail, 1, __ATOMIC_RELAXED);
    } else
        pushFree(pFH, unsigned(_msize(pFH)));
}

int placeLocked(__LIBC_PFILEHANDLE pFH, int fh, unsigned fFlags, const __LIBC_FILEHANDLEOPERATIONS *pOps,
                int *pfh, __LIBC_PFILEHANDLE *ppOld)
{
    *ppOld = nullptr;
    if (fFlags & __LIBC_FH_NOINHERIT)
        fFlags |= __LIBC_FH_CLOEXEC;
    pFH->fFlags = fFlags;
    pFH->iLookAhead = -1;
    pFH->pOps = pOps;
    pFH->Inode = nextInode();
    pFH->Dev = 0;
    pFH->pFsInfo = nullptr;
    pFH->pszNativePath = nullptr;
    // The slot's own reference, which closing gives back through __libc_FHRelease. It is set
    // before the record enters the table, as lookups refuse a count of 0.
    __atomic_store_n(&pFH->cRefs, 1u, __ATOMIC_RELEASE);

    if (fh == -1) {
        int fhNew;
        if (APIRET rc = openDummy(-1, &fhNew))
            return int(rc);
        // OS/2 can hand out a number beyond the table. If the table cannot grow to hold it, the
        // new handle is closed again.
        if (fhNew >= int(gcFHs)) {
            if (APIRET rc = moreHandlesLocked(unsigned(fhNew) + 1)) {
                DosClose(HFILE(fhNew));
                return int(rc);
            }
        }
        // A record left at a number whose handle was closed behind the
        // table's back.
        if (__LIBC_PFILEHANDLE pStale = gpapFHs[fhNew]) {
            if (pStale->pOps && pStale->pOps->pfnClose)
                pStale->pOps->pfnClose(pStale, fhNew);
            *ppOld = pStale;
        }
        setSlot(fhNew, pFH);
        fh = fhNew;
    } else {
        if (fh < 0)
            return -EBADF;
        if (fh >= int(gcFHs))
            if (APIRET rc = moreHandlesLocked(unsigned(fh) + 1))
                return int(rc);
        __LIBC_PFILEHANDLE pOld = gpapFHs[fh];
        // A kind that refuses to close ends the call here, with the old record still in its slot.
        if (pOld && pOld->pOps && pOld->pOps->pfnClose)
            if (int rc = pOld->pOps->pfnClose(pOld, fh))
                return rc;
        // Without operations the caller already has a native handle open at fh; only a kind of its
        // own needs the null device there.
        if (pOps)
            if (APIRET rc = openDummy(fh, nullptr))
                return int(rc);
        *ppOld = pOld;
        setSlot(fh, pFH);
    }
    // The handle reserving a kind's number goes to children as the
    // descriptor does.
    if (pOps && (fFlags & __LIBC_FH_CLOEXEC))
        setNoInherit(fh, true);
    if (pfh)
        *pfh = fh;
    return 0;
}

unsigned setNoInherit(int fh, bool fNoInherit)
{
    ULONG fMode;
    APIRET rc = SafeDosQueryFHState(HFILE(fh), &fMode);
    if (rc != NO_ERROR)
        return rc;
    ULONG fNew = fNoInherit ? fMode | OPEN_FLAGS_NOINHERIT : fMode & ~ULONG(OPEN_FLAGS_NOINHERIT);
    // Saves the second system call when the flag already has the wanted value.
    if (fNew == fMode)
        return NO_ERROR;
    // The queried state also holds access and sharing bits, which DosSetFHState does not accept;
    // the mask removes them.
    return DosSetFHState(HFILE(fh), fNew & 0x7080);
}

}  // namespace fh

using namespace fh;

extern "C" {

// The pseudo inode numbers of descriptors.
constinit int _sys_ino = 0x100000;

int __libc_FHAllocate(int fh, unsigned fFlags, int cb, const __LIBC_FILEHANDLEOPERATIONS *pOps,
                      __LIBC_PFILEHANDLE *ppFH, int *pfh)
{
    // Preset so that a failing call leaves NULL and -1 behind.
    if (ppFH)
        *ppFH = nullptr;
    if (pfh)
        *pfh = -1;
    if (cb < int(sizeof(__LIBC_FILEHANDLE)))
        cb = sizeof(__LIBC_FILEHANDLE);
    // Also done before taking the lock, because of the same order of heap and table locks.
    __LIBC_PFILEHANDLE pFH = newRecord(unsigned(cb));
    if (!pFH) {
        *_errno() = ENOMEM;
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    __LIBC_PFILEHANDLE pOld = nullptr;
    int fhNew = -1;
    int rc;
    {
        TableLock lock;
        // On success the slot holds the only reference. The caller gets the record without a count
        // of its own, so it is valid only while the descriptor stays open.
        rc = lock.rc ? lock.rc : placeLocked(pFH, fh, fFlags, pOps, &fhNew, &pOld);
    }
    // Freed outside the lock: the heap's locks come before the table's.
    if (pOld)
        __libc_FHRelease(pOld);
    if (rc) {
        pFH->pOps = nullptr;                // the kind's part was never set up
        destroyRecord(pFH);
        *_errno() = -negErrno(rc);
        return rc;
    }
    if (ppFH)
        *ppFH = pFH;
    if (pfh)
        *pfh = fhNew;
    return 0;
}

int __libc_FHClose(int fh)
{
    __LIBC_PFILEHANDLE pFH = nullptr, pFree = nullptr;
    int rc;
    {
        TableLock lock;
        if (lock.rc)
            return setErrno(-lock.rc), lock.rc;
        // Makes a record for a native handle not seen before, so that such a handle can be closed
        // here too.
        rc = lookupLocked(fh, &pFH);
        if (rc)
            return setErrno(-rc), rc;
        if (pFH->pOps) {
            if (pFH->pOps->pfnClose)
                rc = pFH->pOps->pfnClose(pFH, fh);
            // These codes mean that the handle is already gone, so the slot is emptied although
            // the error is still returned. After any other failure the descriptor stays in place.
            if (rc == 0 || rc == ERROR_INVALID_HANDLE || rc == -EBADF || rc == -ENOTSOCK) {
                DosClose(HFILE(fh));
                pFree = pFH;
            }
        } else {
            rc = int(DosClose(HFILE(fh)));
            if (rc == NO_ERROR || rc == ERROR_INVALID_HANDLE)
                pFree = pFH;
        }
        // Done under the same lock as the close: OS/2 may reuse the number at once, and a new
        // record placed there must not be wiped out.
        if (pFree)
            setSlot(fh, nullptr);
    }
    if (pFree)
        __libc_FHRelease(pFree);
    if (rc)
        *_errno() = -negErrno(rc);
    return rc;
}

int __libc_FHSetFlags(__LIBC_PFILEHANDLE pFH, int fh, unsigned fFlags)
{
    // The OS/2 handle goes first, so that when it fails the record's flags still match it.
    if (unsigned rc = setNoInherit(fh, (fFlags & __LIBC_FH_CLOEXEC) != 0))
        return -int(__libc_native2errno(rc));
    __atomic_store_n(&pFH->fFlags, fFlags, __ATOMIC_RELEASE);
    return 0;
}

void __libc_fhExecDone(void)
{
    // Takes no lock around the loop, as __libc_FHClose locks for each descriptor. Native handles
    // that never got a record are not touched.
    for (unsigned fh = 0; fh < gcFHs; fh++)
        if (gpapFHs[fh])
            __libc_FHClose(int(fh));
}

}  // extern "C"
