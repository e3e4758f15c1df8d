// Process records: taking and freeing them, their state lists, the
// process's own registration and the embryos a parent prepares.
#include "spm_impl.h"
#include <errno.h>

namespace spm {

// The head is found through enmState, so the state must not change before this call. A record in
// no list passes through unharmed: it has no neighbours and is not the head.
void listUnlink(__LIBC_PSPMPROCESS pProcess)
{
    __LIBC_PSPMHEADER pHdr = gpSPMHdr;
    if (pProcess->pPrev)
        pProcess->pPrev->pNext = pProcess->pNext;
    else if (unsigned(pProcess->enmState) < __LIBC_PROCSTATE_MAX && pHdr->apHeads[pProcess->enmState] == pProcess)
        pHdr->apHeads[pProcess->enmState] = pProcess->pNext;
    if (pProcess->pNext)
        pProcess->pNext->pPrev = pProcess->pPrev;
    pProcess->pNext = pProcess->pPrev = nullptr;
}

void listPush(__LIBC_PSPMPROCESS pProcess, int enmState)
{
    __LIBC_PSPMHEADER pHdr = gpSPMHdr;
    // The state is swapped atomically because a waiting parent reads it without holding the mutex.
    xchg(&pProcess->enmState, enmState);
    pProcess->pPrev = nullptr;
    pProcess->pNext = pHdr->apHeads[enmState];
    if (pProcess->pNext)
        pProcess->pNext->pPrev = pProcess;
    pHdr->apHeads[enmState] = pProcess;
}

// Tries the free list, then the pool, then the oldest zombie. The record comes back zeroed and in
// no list, so the caller must fill it and call listPush(). Null means even the zombie list was
// empty.
__LIBC_PSPMPROCESS allocProcess()
{
    __LIBC_PSPMHEADER pHdr = gpSPMHdr;
    __LIBC_PSPMPROCESS pProcess = pHdr->apHeads[__LIBC_PROCSTATE_FREE];
    if (pProcess)
        listUnlink(pProcess);
    else if (!(pProcess = (__LIBC_PSPMPROCESS)alloc(pHdr->cbProcess))) {
        // The oldest zombie is the last of its list.
        pProcess = pHdr->apHeads[__LIBC_PROCSTATE_ZOMBIE];
        // listPush() adds at the head, so the oldest is at the tail. A damaged link ends the walk
        // early and the record reached so far is used.
        while (pProcess && pProcess->pNext && valid(pProcess->pNext))
            pProcess = pProcess->pNext;
        if (!pProcess)
            return nullptr;
        // This returns everything the zombie holds and moves it to the free list, from which the
        // next call takes it again.
        freeProcess(pProcess);
        listUnlink(pProcess);
    }
    // Clears cbProcess bytes, not sizeof, so that the spare room behind the known fields is zero
    // too.
    __builtin_memset((void *)pProcess, 0, pHdr->cbProcess);
    return pProcess;
}

namespace {

// Returns what a record holds besides its exit record.
void releaseHoldings(__LIBC_PSPMPROCESS pProcess)
{
    packageFree(pProcess);
    __libc_SPMSignal *pSig = pProcess->pSigHead;
    // The list is detached before it is freed, so the record never points to signals already given
    // back.
    pProcess->pSigHead = nullptr;
    sigFreeList(pSig, pProcess->pid);
    __LIBC_PSPMCHILDNOTIFY pNotify = pProcess->pChildNotifyHead;
    pProcess->pChildNotifyHead = nullptr;
    // The tail points into the record itself and must follow the head when the list is emptied.
    pProcess->ppChildNotifyTail = &pProcess->pChildNotifyHead;
    while (pNotify && valid(pNotify)) {
        // Read first, because notifyGiveBack() overwrites pNext with the link of the free cache.
        __LIBC_PSPMCHILDNOTIFY pNext = pNotify->pNext;
        notifyGiveBack(pNotify);
        pNotify = pNext;
    }
}

// Expects the zeroed record from allocProcess(): fields not set here count as 0 or null. The tail
// pointers are set to the record's own heads, which is the form of an empty list.
void initIds(__LIBC_PSPMPROCESS pProcess, int pid, int pidParent)
{
    pProcess->uVersion = __LIBC_SPM_VERSION;
    pProcess->pid = pid;
    pProcess->pidParent = pidParent;
    pProcess->uTimestamp = msNow();
    pProcess->fExeInited = 1;
    pProcess->ppvModuleTail = &pProcess->pvModuleHead;
    pProcess->ppChildNotifyTail = &pProcess->pChildNotifyHead;
    pProcess->cPoolPointers = kcPoolPointers;
}

// Reserves the exit record while the process is still starting, so that ending needs no
// allocation. It may return null, and the users of pTerm test for that.
__LIBC_PSPMCHILDNOTIFY newExitRecord(int pid, int pgrp)
{
    __LIBC_PSPMCHILDNOTIFY pTerm = notifyTake();
    if (pTerm) {
        pTerm->pid = pid;
        pTerm->pgrp = pgrp;
        pTerm->iExitCode = 0;
        // This value marks the record as unused; __libc_spmTerm() writes only while it is still
        // there.
        pTerm->enmDeathReason = __LIBC_EXIT_REASON_NONE;
    }
    return pTerm;
}

// Walks a state list, cutting a link back to the head or to the record
// itself so that a damaged list cannot loop.
template <typename Fn>
__LIBC_PSPMPROCESS listFind(int enmState, Fn fnMatch)
{
    __LIBC_PSPMPROCESS pHead = gpSPMHdr->apHeads[enmState];
    for (__LIBC_PSPMPROCESS p = pHead; p; p = p->pNext) {
        SPM_CHECK_PTR(p, "pProcess");
        // A bad pointer ends the search as if nothing had been found, whatever the assertion above
        // does.
        if (!valid(p))
            return nullptr;
        if (p->pNext == pHead || p->pNext == p)
            p->pNext = nullptr;
        SPM_CHECK_PTR(p->pNext, "pProcess->pNext");
        if (fnMatch(p))
            return p;
    }
    return nullptr;
}

}  // namespace

// Both fields are emptied before anything is freed, so no reader finds a pointer to freed memory
// in them. They can name the same package, which must then be freed only once.
void packageFree(__LIBC_PSPMPROCESS pProcess)
{
    __LIBC_PSPMINHERIT pLocked = xchg(&pProcess->pInheritLocked, (__LIBC_PSPMINHERIT) nullptr);
    __LIBC_PSPMINHERIT pInherit = xchg(&pProcess->pInherit, (__LIBC_PSPMINHERIT) nullptr);
    if (pLocked)
        free(pLocked);
    if (pInherit && pInherit != pLocked)
        free(pInherit);
}

// Works on a record in any state list, or in none, and leaves it in the free list with its memory
// kept for allocProcess(). References are not looked at; the caller decides that nobody needs the
// record.
void freeProcess(__LIBC_PSPMPROCESS pProcess)
{
    releaseHoldings(pProcess);
    if (pProcess->pTerm) {
        notifyGiveBack(pProcess->pTerm);
        pProcess->pTerm = nullptr;
    }
    // Pool pointers of later layouts follow pInherit.
    void **ppv = (void **)&pProcess->pInherit;
    // The bound is (256 - 228) / 4 = 7 pointers, the most that fit behind pInherit in a record. A
    // larger count can only come from damage, and then none is followed.
    unsigned cPointers = pProcess->cPoolPointers <= (kcbProcess - offsetof(__LIBC_SPMPROCESS, pInherit)) / 4
                             ? pProcess->cPoolPointers
                             : 0;
    for (unsigned i = 0; i < cPointers; i++)
        if (ppv[i]) {
            // packageFree() has already emptied the first two, so this reaches only pointers
            // beyond them.
            free(ppv[i]);
            ppv[i] = nullptr;
        }
    // Must come before listPush(), which overwrites the state and the links needed for unlinking.
    listUnlink(pProcess);
    listPush(pProcess, __LIBC_PROCSTATE_FREE);
}

// Drops one reference. With none left the record is freed; otherwise it becomes a zombie, which
// gives up its package, signals and notifications but keeps the exit record for the remaining
// holders.
void zombieOrFree(__LIBC_PSPMPROCESS pProcess)
{
    if (pProcess->cReferences)
        pProcess->cReferences--;
    if (!pProcess->cReferences) {
        freeProcess(pProcess);
        return;
    }
    // A zombie has already given up its holdings and is in the right list.
    if (pProcess->enmState == __LIBC_PROCSTATE_ZOMBIE)
        return;
    releaseHoldings(pProcess);
    listUnlink(pProcess);
    listPush(pProcess, __LIBC_PROCSTATE_ZOMBIE);
}

__LIBC_PSPMPROCESS queryInState(int pid, int enmState)
{
    // The state is compared again, so a record that a damaged link pulled in from another list is
    // not returned.
    return listFind(enmState, [&](__LIBC_PSPMPROCESS p) { return p->pid == pid && p->enmState == enmState; });
}

// Frees stale embryos without references: older than cMsAge, or older than
// cMsAgeGone when their process has ended.  pidParent -1: of any parent.
void collectEmbryos(int pidParent, unsigned cMsAge, unsigned cMsAgeGone)
{
    // The unsigned difference stays right when the millisecond counter wraps: now 5 and stamp
    // 0xfffffffb give 10.
    unsigned uNow = msNow();
    __LIBC_PSPMPROCESS p = gpSPMHdr->apHeads[__LIBC_PROCSTATE_EMBRYO];
    while (p) {
        SPM_CHECK_PTR(p, "pProcess");
        if (!valid(p))
            return;
        SPM_CHECK_PTR(p->pNext, "pProcess->pNext");
        SPM_CHECK_PTR(p->pPrev, "pProcess->pPrev");
        // Taken before freeProcess(), which moves p to the free list and so changes its pNext. A
        // bad link or one to itself ends the walk after this record.
        __LIBC_PSPMPROCESS pNext = validOrNull(p->pNext) && p->pNext != p ? p->pNext : nullptr;
        unsigned cMs = uNow - p->uTimestamp;
        // Two ages apply. With 59999 and 7999, an embryo of 10 seconds goes only if its pid is
        // known and that process has ended; one of 61 seconds goes in either case. A pid of -1 has
        // no process to ask about.
        if ((pidParent == -1 || p->pidParent == pidParent) && !p->cReferences
            && (cMs > cMsAge
                || (cMs > cMsAgeGone && p->pid != -1 && DosVerifyPidTid(PID(p->pid), 1) == ERROR_INVALID_PROCID))) {
            freeProcess(p);
            // A parent may be waiting on this embryo, and its new state ends that wait.
            postNotify();
        }
        p = pNext;
    }
}

__LIBC_PSPMPROCESS registerSelf(int pid, int pidParent, int sid)
{
    // Registers once per process; later calls return the same record and add no reference.
    if (gpSPMSelf)
        return gpSPMSelf;

    // An embryo of our parent: the one with our pid wins, else the first
    // whose child is not yet known.  One whose pid names another process
    // belongs to that process and is never adopted.
    __LIBC_PSPMPROCESS pEmbryo = nullptr;
    listFind(__LIBC_PROCSTATE_EMBRYO, [&](__LIBC_PSPMPROCESS p) {
        if (p->pidParent != pidParent)
            return false;
        if (p->pid == pid) {
            pEmbryo = p;
            return true;
        }
        // Remembered only as a fallback: the walk goes on, and a later record with our pid
        // replaces it.
        if (p->pid == -1 && !pEmbryo)
            pEmbryo = p;
        return false;
    });
    if (pEmbryo) {
        // The child's own reference comes on top of the one the parent got from
        // __libc_spmCreateEmbryo(), so the record outlives the parent's release.
        pEmbryo->cReferences++;
        pEmbryo->pid = pid;
        pEmbryo->sid = sid;
        // Still in the embryo list here, so unlinking precedes the push that changes the state.
        listUnlink(pEmbryo);
        listPush(pEmbryo, __LIBC_PROCSTATE_ALIVE);
        return gpSPMSelf = pEmbryo;
    }

    __LIBC_PSPMPROCESS pAlive = listFind(__LIBC_PROCSTATE_ALIVE, [&](__LIBC_PSPMPROCESS p) {
        return p->pid == pid && p->pidParent == pidParent;
    });
    if (pAlive) {
        pAlive->cReferences++;
        return gpSPMSelf = pAlive;
    }

    __LIBC_PSPMPROCESS pNew = allocProcess();
    if (!pNew)
        return nullptr;
    initIds(pNew, pid, pidParent);
    // This one belongs to the process itself; __libc_spmRelease() ignores the process's own
    // record, so it can't be dropped by that way.
    pNew->cReferences = 1;
    pNew->sid = sid;
    pNew->pgrp = pid;
    pNew->pTerm = newExitRecord(pid, pid);
    listPush(pNew, __LIBC_PROCSTATE_ALIVE);
    return gpSPMSelf = pNew;
}

}  // namespace spm

using namespace spm;

extern "C" {

__LIBC_PSPMPROCESS __libc_spmSelf(void)
{
    // The pointer is read without the mutex on the common path. Otherwise taking the lock is what
    // registers the process, since the first request runs init().
    if (gpSPMSelf)
        return gpSPMSelf;
    Lock lock;
    if (lock.rc) {
        setErrno(-lock.rc);
        return nullptr;
    }
    // The lock succeeded but registration gave no record, which happens when allocProcess() finds
    // no memory.
    if (!gpSPMSelf)
        setErrno(ENOMEM);
    return gpSPMSelf;
}

// The caller gets one reference and gives it back with __libc_spmRelease(). The record is filled
// from the calling process, even when pidParent names another one.
__LIBC_PSPMPROCESS __libc_spmCreateEmbryo(int pidParent)
{
    // Registers the caller before the lock below is taken, as its record is the source of
    // everything copied.
    if (!__libc_spmSelf()) {
        setErrno(EINVAL);
        return nullptr;
    }
    Lock lock;
    if (lock.rc) {
        setErrno(-lock.rc);
        return nullptr;
    }
    __LIBC_PSPMPROCESS pSelf = gpSPMSelf;
    if (!pSelf) {
        setErrno(EINVAL);
        return nullptr;
    }
    // Clears out this parent's unreferenced leftovers first, so registerSelf() is less likely to
    // give the new child an old embryo.
    collectEmbryos(pidParent, 59999, 7999);
    __LIBC_PSPMPROCESS p = allocProcess();
    if (!p) {
        setErrno(ENOMEM);
        return nullptr;
    }
    // The pid is not known yet; -1 lets the first child of pidParent that registers adopt the
    // record.
    initIds(p, -1, pidParent);
    p->cReferences = 1;
    p->uid = pSelf->uid;
    p->euid = pSelf->euid;
    p->svuid = pSelf->svuid;
    p->gid = pSelf->gid;
    p->egid = pSelf->egid;
    p->svgid = pSelf->svgid;
    for (unsigned i = 0; i < __LIBC_SPM_GROUPS; i++)
        p->agidGroups[i] = pSelf->agidGroups[i];
    p->sid = pSelf->sid;
    p->pgrp = pSelf->pgrp;
    p->iNice = pSelf->iNice;
    p->pTerm = newExitRecord(-1, p->pgrp);
    listPush(p, __LIBC_PROCSTATE_EMBRYO);
    return p;
}

// Returns 1 once the child is alive and has finished with its package, or is already past being
// alive. Returns 0 after about 8 ms if it hasn't registered, or about 130 ms if it is alive but
// still has the package. The caller should hold a reference, since the record is read without the
// mutex too.
int __libc_spmWaitForChildToBecomeAlive(__LIBC_PSPMPROCESS pEmbryo)
{
    auto fnDone = [pEmbryo]() {
        int enmState = pEmbryo->enmState;
        return enmState > __LIBC_PROCSTATE_ALIVE
               || (enmState == __LIBC_PROCSTATE_ALIVE && !pEmbryo->pInherit && !pEmbryo->pInheritLocked);
    };
    unsigned uStart = msNow();
    APIRET rcWait = ERROR_TIMEOUT;
    for (unsigned cRepeats = 0;; cRepeats++) {
        {
            Lock lock;
            if (!lock.rc) {
                if (fnDone())
                    return 1;
                if (gpSPMHdr->hevNotify) {
                    ULONG cPosts;
                    // Reset under the mutex and after the check. A child that finishes later posts
                    // after the reset, so the wait below returns at once and the post is not lost.
                    DosResetEventSem(gpSPMHdr->hevNotify, &cPosts);
                }
            }
        }
        unsigned cMs = msNow() - uStart;
        unsigned cMsWait;
        // At 3 ms the wait is 5. From 8 ms on only an alive child is waited for, in steps of at
        // most 8: at 100 ms it waits 8, at 125 only 5.
        if (cMs <= 7)
            cMsWait = 8 - cMs;
        else {
            if (pEmbryo->enmState != __LIBC_PROCSTATE_ALIVE || cMs > 129)
                return 0;
            cMsWait = 130 - cMs;
            if (cMsWait > 8)
                cMsWait = 8;
        }
        // Asked again without the mutex, which also covers a round in which the lock failed.
        if (fnDone())
            return 1;
        HEV hev = gpSPMHdr ? gpSPMHdr->hevNotify : 0;
        // Starting rcWait as a timeout lets the first wait happen. Once a wait fails for another
        // reason, the later rounds sleep instead, so a bad semaphore can't turn this into a busy
        // loop.
        if (hev && (rcWait == NO_ERROR || rcWait == ERROR_TIMEOUT || rcWait == ERROR_SEM_TIMEOUT))
            rcWait = DosWaitEventSem(hev, cMsWait);
        else {
            DosSleep(cRepeats < 9 ? 0 : 1);
            __libc_spmSetLoadAvg(nullptr);
        }
    }
}

__LIBC_PSPMPROCESS __libc_spmQueryProcess(int pid)
{
    if (pid < 0) {
        setErrno(EINVAL);
        return nullptr;
    }
    __LIBC_PSPMPROCESS pSelf = __libc_spmSelf();
    // Pid 0 means the caller. The own record is returned without a new reference, which fits
    // __libc_spmRelease() ignoring it.
    if (!pid || (pSelf && pSelf->pid == pid))
        return pSelf;
    Lock lock;
    if (lock.rc) {
        setErrno(-lock.rc);
        return nullptr;
    }
    for (int enmState = __LIBC_PROCSTATE_EMBRYO; enmState < __LIBC_PROCSTATE_MAX; enmState++)
        if (__LIBC_PSPMPROCESS p = queryInState(pid, enmState)) {
            // Counted before the mutex is released, so the record can't be freed while the caller
            // uses it; __libc_spmRelease() takes it back.
            p->cReferences++;
            return p;
        }
    return nullptr;
}

__LIBC_PSPMPROCESS __libc_spmQueryProcessInState(int pid, int enmState)
{
    // The unsigned comparison rejects negative states as well, before one is used as an index into
    // apHeads.
    if (pid < 0 || unsigned(enmState) >= __LIBC_PROCSTATE_MAX) {
        setErrno(EINVAL);
        return nullptr;
    }
    __LIBC_PSPMPROCESS pSelf = __libc_spmSelf();
    if (!pid || (pSelf && pSelf->pid == pid))
        return pSelf && pSelf->enmState == enmState ? pSelf : nullptr;
    Lock lock;
    if (lock.rc) {
        setErrno(-lock.rc);
        return nullptr;
    }
    __LIBC_PSPMPROCESS p = queryInState(pid, enmState);
    if (p)
        p->cReferences++;
    return p;
}

int __libc_spmRelease(__LIBC_PSPMPROCESS pProcess)
{
    if (pProcess == gpSPMSelf)
        return 0;
    Lock lock;
    if (lock.rc) {
        setErrno(-lock.rc);
        return -1;
    }
    // Tested after the lock, because valid() needs the block to be mapped. Null fails here too, as
    // it lies outside the block.
    if (!valid(pProcess)) {
        setErrno(EINVAL);
        return -1;
    }
    if (pProcess->cReferences)
        pProcess->cReferences--;
    // An embryo that no fork made stays for a child that registers later,
    // until the stale embryos are collected.
    if (!pProcess->cReferences
        && !(pProcess->enmState == __LIBC_PROCSTATE_EMBRYO && !pProcess->pvForkHandle))
        freeProcess(pProcess);
    return 0;
}

void __libc_spmTerm(int enmDeathReason, int iExitCode)
{
    // A process that never opened the block has nothing to record, and taking the lock would open
    // it just for the exit.
    if (!ghmtxSPM)
        return;
    Lock lock;
    if (lock.rc)
        return;
    __LIBC_PSPMPROCESS pSelf = gpSPMSelf;
    // Only the first reason is kept; a later call finds the field set and changes nothing.
    if (pSelf && pSelf->pTerm && pSelf->pTerm->enmDeathReason == __LIBC_EXIT_REASON_NONE) {
        pSelf->pTerm->iExitCode = iExitCode;
        pSelf->pTerm->enmDeathReason = enmDeathReason;
    }
}

void __libc_spmExeInited(void)
{
    if (__LIBC_PSPMPROCESS pSelf = __libc_spmSelf())
        xchg(&pSelf->fExeInited, 1u);
}

}  // extern "C"
