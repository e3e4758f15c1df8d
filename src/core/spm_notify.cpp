// Child notifications, and the inheritance package a parent leaves in its
// child's record.
#include "spm_impl.h"
#include <errno.h>

namespace spm {

// Only cb and pNext are set on return; the other fields may hold an earlier notification's values,
// so the caller fills them. The mutex must be held.
__LIBC_PSPMCHILDNOTIFY notifyTake()
{
    __LIBC_PSPMHEADER pHdr = gpSPMHdr;
    __LIBC_PSPMCHILDNOTIFY *pp = &pHdr->pChildNotifyFreeHead;
    while (*pp && valid(*pp)) {
        __LIBC_PSPMCHILDNOTIFY p = *pp;
        // A cached record of another size is passed over and stays in the list, since it may be
        // too short for this layout.
        if (p->cb == kcbNotify) {
            *pp = p->pNext;
            p->pNext = nullptr;
            return p;
        }
        pp = &p->pNext;
    }
    __LIBC_PSPMCHILDNOTIFY p = (__LIBC_PSPMCHILDNOTIFY)alloc(kcbNotify);
    if (p) {
        p->pNext = nullptr;
        p->cb = kcbNotify;
    }
    return p;
}

void notifyGiveBack(__LIBC_PSPMCHILDNOTIFY pNotify)
{
    // The record goes to the cache and not to the pool; alloc() empties the cache when it runs
    // short.
    pNotify->pNext = gpSPMHdr->pChildNotifyFreeHead;
    gpSPMHdr->pChildNotifyFreeHead = pNotify;
}

}  // namespace spm

using namespace spm;

extern "C" {

int __libc_spmQueryChildNotification(int pid, __LIBC_PSPMCHILDNOTIFY pNotify)
{
    __LIBC_SPMCHILDNOTIFY Copy;
    // Zeroed so that a shorter record, or none at all, leaves no stray stack bytes in the caller's
    // structure.
    __builtin_memset(&Copy, 0, sizeof(Copy));
    int rc = -ESRCH;
    {
        // The scope ends before *pNotify is written, so the caller's memory is touched only after
        // the mutex is given back. If the lock fails, *pNotify stays as it was.
        Lock lock;
        if (lock.rc)
            return lock.rc;
        __LIBC_PSPMPROCESS pSelf = gpSPMSelf;
        if (!pSelf)
            return -EINVAL;
        __LIBC_PSPMCHILDNOTIFY *pp = &pSelf->pChildNotifyHead;
        while (*pp && valid(*pp)) {
            __LIBC_PSPMCHILDNOTIFY p = *pp;
            if (p->pid == pid) {
                __builtin_memcpy(&Copy, p, p->cb < sizeof(Copy) ? p->cb : sizeof(Copy));
                // The link is an address inside the shared list and means nothing to the caller.
                Copy.pNext = nullptr;
                *pp = p->pNext;
                // When the last record goes, the tail must move back to the link that pointed to
                // it, or the next append would write into a cached record.
                if (pSelf->ppChildNotifyTail == &p->pNext)
                    pSelf->ppChildNotifyTail = pp;
                notifyGiveBack(p);
                rc = 0;
                break;
            }
            pp = &p->pNext;
        }
        if (rc) {
            // A child that died before it registered leaves only its embryo.
            __LIBC_PSPMPROCESS pEmbryo = queryInState(pid, __LIBC_PROCSTATE_EMBRYO);
            // Only the caller's own embryo is cleared away. The result remains -ESRCH, because an
            // embryo yields no notification.
            if (pEmbryo && pEmbryo->pidParent == pSelf->pid) {
                if (!pEmbryo->cReferences)
                    freeProcess(pEmbryo);
                else {
                    // zombieOrFree() drops one reference, so one is added first: 1 becomes 2 and
                    // then 1 again. The holders keep their record, which is now a zombie.
                    pEmbryo->cReferences++;
                    zombieOrFree(pEmbryo);
                }
            }
        }
    }
    *pNotify = Copy;
    return rc;
}

__LIBC_PSPMINHERIT __libc_spmInheritRequest(void)
{
    // Null with errno 0 means there is no package; EBUSY means it is already locked by an earlier
    // request.
    setErrno(0);
    Lock lock;
    if (lock.rc) {
        setErrno(-lock.rc);
        return nullptr;
    }
    __LIBC_PSPMPROCESS pSelf = gpSPMSelf;
    if (!pSelf)
        return nullptr;
    __LIBC_PSPMINHERIT pInherit = pSelf->pInherit;
    if (pInherit) {
        // Locked is set before pInherit is cleared. The parent's wait also looks without the
        // mutex, and in the other order it could see both null and think the package was done
        // with.
        xchg(&pSelf->pInheritLocked, pInherit);
        xchg(&pSelf->pInherit, (__LIBC_PSPMINHERIT) nullptr);
        return pInherit;
    }
    if (pSelf->pInheritLocked)
        setErrno(EBUSY);
    return nullptr;
}

int __libc_spmInheritRelease(void)
{
    Lock lock;
    if (lock.rc || !gpSPMSelf) {
        setErrno(EINVAL);
        return -1;
    }
    __LIBC_PSPMPROCESS pSelf = gpSPMSelf;
    // After a request pInherit is null, so the swap puts the package back and leaves the locked
    // slot empty. For a moment both fields name it, but never neither.
    __LIBC_PSPMINHERIT pOld = xchg(&pSelf->pInherit, pSelf->pInheritLocked);
    xchg(&pSelf->pInheritLocked, pOld);
    return 0;
}

void __libc_spmInheritFree(void)
{
    __LIBC_PSPMPROCESS pSelf = gpSPMSelf;
    // Looks without the mutex first, so a process with no package doesn't pay for a lock.
    if (!pSelf || (!pSelf->pInherit && !pSelf->pInheritLocked))
        return;
    Lock lock;
    if (lock.rc)
        return;
    // Frees only an unlocked package; a locked one has to be released first.
    if (__LIBC_PSPMINHERIT pInherit = xchg(&pSelf->pInherit, (__LIBC_PSPMINHERIT) nullptr))
        free(pInherit);
    // Wakes a parent in __libc_spmWaitForChildToBecomeAlive, which waits for both package fields
    // to be null.
    postNotify();
}

}  // extern "C"
