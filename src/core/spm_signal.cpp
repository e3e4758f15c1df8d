// Signals queued between processes: the records on a target's list, the
// queue limits and the counters of the header and the senders.
#include "spm_impl.h"
#include <errno.h>

namespace spm {

namespace {

// Passes signals between processes as records linked on the target's list, under the manager's
// mutex. A send checks arguments, target, permission and limits, takes a record from the shared
// free list or else from the heap, appends it at the tail and posts a notification. The target
// later copies matching records out, unlinks them and gives them back. Two counters must stay in
// step with the lists: cSigActive counts the queued records, and the sender's cSigsSent counts
// what it has outstanding at other processes.
__libc_SPMSignal *sigTake()
{
    __LIBC_PSPMHEADER pHdr = gpSPMHdr;
    __libc_SPMSignal **ppSig = &pHdr->pSigFreeHead;
    while (*ppSig && valid(*ppSig)) {
        __libc_SPMSignal *pSig = *ppSig;
        // Only a record of exactly this size is reused; one with another cb stays on the free list
        // and the search goes on behind it.
        if (pSig->cb == kcbSignal) {
            *ppSig = pSig->pNext;
            pHdr->cSigFree--;
            return pSig;
        }
        ppSig = &pSig->pNext;
    }
    __libc_SPMSignal *pSig = (__libc_SPMSignal *)alloc(kcbSignal);
    if (pSig)
        pSig->cb = kcbSignal;
    return pSig;
}

// The sender's real or effective uid must match the target's real or saved uid; the target's
// effective uid does not count. A sender with uid 100 and euid 200 reaches a target whose uid is
// 200, but not one with uid and svuid 300 that merely runs with euid 200.
bool sigPermitted(__LIBC_PSPMPROCESS pSelf, __LIBC_PSPMPROCESS pTarget, int iSignalNo)
{
    if (pTarget == pSelf || pSelf->euid == 0 || (iSignalNo == kSigCont && pSelf->sid == pTarget->sid))
        return true;
    return pTarget->uid == pSelf->euid || pTarget->uid == pSelf->uid || pTarget->svuid == pSelf->euid
           || pTarget->svuid == pSelf->uid;
}

// Queues one signal for pTarget (the mutex is held).
int queueProcess(__LIBC_PSPMPROCESS pTarget, int iSignalNo, const SpmSigInfo *pSigInfo, int fQueued,
                 bool fQueueAnyway)
{
    __LIBC_PSPMHEADER pHdr = gpSPMHdr;
    __LIBC_PSPMPROCESS pSelf = gpSPMSelf;
    if (!pSelf)
        return -EINVAL;
    if (pTarget && !sigPermitted(pSelf, pTarget, iSignalNo))
        return -EPERM;
    // Signal 0 ends here with success, after the permission test, so it can be used to probe a
    // process without queueing anything.
    if (!pTarget || !iSignalNo)
        return 0;
    __libc_SPMSignal **ppTail = &pTarget->pSigHead;
    // Leaves ppTail at the link that takes the new record. An unqueued signal that is already
    // pending is merged into the existing record, and this comes before the limits so that a full
    // queue does not make it fail.
    while (*ppTail && valid(*ppTail)) {
        if (!fQueued && (*ppTail)->Info.si_signo == iSignalNo)
            return 0;
        ppTail = &(*ppTail)->pNext;
    }
    if (!fQueueAnyway && iSignalNo != kSigChld
        && (pHdr->cSigActive >= pHdr->cSigMaxActive || pSelf->cSigsSent >= kcSigSentMax))
        return -EAGAIN;
    __libc_SPMSignal *pSig = sigTake();
    if (!pSig)
        return -EAGAIN;
    pSig->pNext = nullptr;
    pSig->pidSender = pSelf->pid;
    if (pSigInfo)
        pSig->Info = *pSigInfo;
    else {
        __builtin_memset(&pSig->Info, 0, sizeof(pSig->Info));
        pSig->Info.si_signo = iSignalNo;
    }
    // Bit 0 records how this signal was sent, whatever the caller's copy of the flags says.
    pSig->Info.si_flags = (pSig->Info.si_flags & ~1u) | (fQueued ? 1u : 0u);
    if (!pSig->Info.si_pid)
        pSig->Info.si_pid = pSelf->pid;
    if (!pSig->Info.si_pgrp)
        pSig->Info.si_pgrp = pSelf->pgrp;
    if (!pSig->Info.si_uid)
        pSig->Info.si_uid = int(pSelf->uid);
    *ppTail = pSig;
    // A signal to oneself is not charged; sigGiveBack makes the same distinction by comparing
    // pidSender with the owner.
    if (pTarget != pSelf)
        pSelf->cSigsSent++;
    pHdr->cSigActive++;
    postNotify();
    return 0;
}

bool argsValid(int iSignalNo, const SpmSigInfo *pSigInfo)
{
    return iSignalNo >= 0 && iSignalNo <= 63
           && (!pSigInfo || (pSigInfo->si_signo == iSignalNo && !pSigInfo->auReserved[5]));
}

}  // namespace

// The caller must have unlinked pSig and lowered cSigActive already, as pNext is overwritten here
// or the record freed.
void sigGiveBack(__libc_SPMSignal *pSig, int pidOwner)
{
    __LIBC_PSPMHEADER pHdr = gpSPMHdr;
    if (pSig->pidSender != pidOwner) {
        // The sender may have ended since; then there is no count left to lower.
        __LIBC_PSPMPROCESS pSender = queryInState(pSig->pidSender, __LIBC_PROCSTATE_ALIVE);
        if (pSender && pSender->cSigsSent)
            pSender->cSigsSent--;
    }
    if (pHdr->cSigFree < kcSigFreeMax) {
        pSig->pNext = pHdr->pSigFreeHead;
        pHdr->pSigFreeHead = pSig;
        pHdr->cSigFree++;
    } else
        free(pSig);
}

// Gives back a whole list of queued signals of a record being freed;
// they no longer count as queued.
void sigFreeList(__libc_SPMSignal *pSig, int pidOwner)
{
    while (pSig && valid(pSig)) {
        // Read before the record is given back, which relinks or frees it.
        __libc_SPMSignal *pNext = pSig->pNext;
        if (gpSPMHdr->cSigActive)
            gpSPMHdr->cSigActive--;
        sigGiveBack(pSig, pidOwner);
        pSig = pNext;
    }
}

}  // namespace spm

using namespace spm;

extern "C" {

int __libc_spmSigQueue(int iSignalNo, const struct __siginfo *pSigInfo, int pid, int fQueued)
{
    const SpmSigInfo *pInfo = (const SpmSigInfo *)pSigInfo;
    if (!argsValid(iSignalNo, pInfo))
        return -EINVAL;
    Lock lock;
    if (lock.rc)
        return lock.rc;
    __LIBC_PSPMPROCESS pTarget = queryInState(pid, __LIBC_PROCSTATE_ALIVE);
    if (!pTarget || !pTarget->fExeInited)
        return -ESRCH;
    return queueProcess(pTarget, iSignalNo, pInfo, fQueued, false);
}

int __libc_spmSigQueuePGrp(int iSignalNo, const struct __siginfo *pSigInfo, int pgrp, int fQueued,
                           int (*pfnCallback)(int iSignalNo, __LIBC_PSPMPROCESS pProcess, void *pvUser),
                           void *pvUser)
{
    const SpmSigInfo *pInfo = (const SpmSigInfo *)pSigInfo;
    if (!argsValid(iSignalNo, pInfo))
        return -EINVAL;
    Lock lock;
    if (lock.rc)
        return lock.rc;
    if (!gpSPMSelf)
        return -EINVAL;
    // Group 0 stands for the caller's own group.
    if (!pgrp)
        pgrp = gpSPMSelf->pgrp;
    int rcKept = 0;
    unsigned cQueued = 0;
    for (__LIBC_PSPMPROCESS p = gpSPMHdr->apHeads[__LIBC_PROCSTATE_ALIVE]; p && valid(p); p = p->pNext) {
        if (p->pgrp != pgrp || !p->fExeInited)
            continue;
        // Group sends pass fQueueAnyway, so the queue limits do not stop them halfway through the
        // group.
        int rc = queueProcess(p, iSignalNo, pInfo, fQueued, true);
        if (!rc) {
            cQueued++;
            // The callback's own failure is kept; only -1 (EPERM) is
            // forgiven below once some process has been queued.
            if (pfnCallback) {
                int rcCallback = pfnCallback(iSignalNo, p, pvUser);
                if (rcCallback < 0)
                    rc = rcCallback;
            }
        }
        // The first failure is kept, and the walk still goes on to the other members.
        if (rc && !rcKept)
            rcKept = rc;
        if (p->pNext == p)
            break;
    }
    if (rcKept == -EPERM && cQueued)
        return 0;
    if (!rcKept && !cQueued)
        return -ESRCH;
    return rcKept;
}

// Returns the number of records, which can exceed the number of bits set when a signal is queued
// more than once.
int __libc_spmSigPending(unsigned *pau32Set)
{
    Lock lock;
    if (lock.rc)
        return lock.rc;
    unsigned au[2] = {0, 0};
    int c = 0;
    if (gpSPMSelf)
        for (__libc_SPMSignal *p = gpSPMSelf->pSigHead; p && valid(p); p = p->pNext) {
            // Signal 1 is bit 0 of the first word and signal 33 bit 0 of the second. A number of 0
            // wraps to a huge value and is left out of the set, though still counted.
            unsigned iBit = unsigned(p->Info.si_signo - 1);
            if (iBit < 64)
                au[iBit / 32] |= 1u << (iBit % 32);
            c++;
        }
    pau32Set[0] = au[0];
    pau32Set[1] = au[1];
    return c;
}

// Takes up to cSigInfo records of one signal, oldest first; cbSigInfo is the distance between the
// caller's entries and may be larger than the structure copied.
int __libc_spmSigDequeue(int iSignalNo, struct __siginfo *paSigInfo, unsigned cSigInfo, unsigned cbSigInfo)
{
    if (cbSigInfo < sizeof(SpmSigInfo))
        return -EINVAL;
    __builtin_memset(paSigInfo, 0, cSigInfo * cbSigInfo);
    Lock lock;
    if (lock.rc)
        return lock.rc;
    if (!gpSPMSelf)
        return 0;
    int cTaken = 0;
    __libc_SPMSignal **pp = &gpSPMSelf->pSigHead;
    while (*pp && valid(*pp) && unsigned(cTaken) < cSigInfo) {
        __libc_SPMSignal *pSig = *pp;
        if (pSig->Info.si_signo != iSignalNo) {
            pp = &pSig->pNext;
            continue;
        }
        __builtin_memcpy((char *)paSigInfo + unsigned(cTaken) * cbSigInfo, &pSig->Info, sizeof(pSig->Info));
        cTaken++;
        if (gpSPMHdr->cSigActive)
            gpSPMHdr->cSigActive--;
        *pp = pSig->pNext;
        sigGiveBack(pSig, gpSPMSelf->pid);
    }
    return cTaken;
}

}  // extern "C"
