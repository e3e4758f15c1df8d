// Dispositions: sigaction and its back end, the signal() variants,
// sigset, sigvec, sigignore and siginterrupt.
#include "signals.h"
#include <errno.h>

namespace {

constexpr int kAllowedFlags = SA_ONSTACK | SA_RESTART | SA_RESETHAND | SA_NOCLDSTOP | SA_NODEFER | SA_NOCLDWAIT
                              | SA_SIGINFO | SA_ACKNOWLEDGE;

// These values are requests or an error result, not functions, so they must not reach the action
// table, where delivery would call them.
bool refusedHandler(__sighandler_t pfn)
{
    return pfn == SIG_ERR || pfn == SIG_HOLD || pfn == SIG_ACKNOWLEDGE;
}

// Unlinks and frees every node of the signal from a queue.
void dropNodes(PSIGQUEUED &pHead, PSIGQUEUED &pTail, int iSignalNo)
{
    // The successor is read first because the node may be freed before the loop moves on.
    for (PSIGQUEUED p = pHead; p;) {
        PSIGQUEUED pNext = p->pNext;
        if (p->SigInfo.si_signo == iSignalNo) {
            if (p->pPrev)
                p->pPrev->pNext = p->pNext;
            else
                pHead = p->pNext;
            if (p->pNext)
                p->pNext->pPrev = p->pPrev;
            else
                pTail = p->pPrev;
            // Nodes come from two sources, and each must go back to the one it came from.
            if (p->enmHowFree == enmHowFree_HeapFree)
                _std_free(p);
            else
                __libc_back_signalNodeFree(p);
        }
        p = pNext;
    }
}

// Runs for a thread of the enumeration in actionLocked, with the signal number carried in the
// pointer argument. The pending bit and the queued nodes go together, so that neither is left
// without the other.
int discardCallback(__LIBC_PTHREAD pThrd, void *pvUser)
{
    const int iSignalNo = (int)(__INTPTR_TYPE__)pvUser;
    if (pThrd->fInternalThread || !sig::member(sig::pending(pThrd), iSignalNo))
        return 0;
    sig::del(sig::pending(pThrd), iSignalNo);
    dropNodes(sig::queueHead(pThrd), sig::queueTail(pThrd), iSignalNo);
    return 0;
}

// The caller holds the signal lock. The old action is copied first and pOld written last, so pAct
// and pOld may point to the same structure. On an error the table and pOld stay untouched.
int actionLocked(int iSignalNo, const struct sigaction *pAct, struct sigaction *pOld)
{
    // With a null pAct the call is only a query, which is allowed even for signals that can't be
    // caught.
    if (!sig::valid(iSignalNo) || (pAct && (gafSignalProperties[iSignalNo] & SPP_NOCATCH)))
        return -EINVAL;
    struct sigaction Old = gaSignalActions[iSignalNo];
    if (pAct) {
        if ((pAct->sa_flags & ~kAllowedFlags) || refusedHandler(pAct->sa_handler))
            return -EINVAL;
        // Ignoring SIGCHLD and setting SA_NOCLDWAIT count as the same state here. The wait code is
        // told only when that state changes: going from SIG_IGN to SIG_DFL with SA_NOCLDWAIT sends
        // no notice.
        if (iSignalNo == SIGCHLD) {
            const bool fOld = Old.sa_handler == SIG_IGN || (Old.sa_flags & SA_NOCLDWAIT);
            const bool fNew = pAct->sa_handler == SIG_IGN || (pAct->sa_flags & SA_NOCLDWAIT);
            if (fOld != fNew)
                __libc_back_processWaitNotifyNoWait(fNew);
        }
        gaSignalActions[iSignalNo] = *pAct;
        sig::unmaskable(gaSignalActions[iSignalNo].sa_mask);
        // A signal that is now ignored must not stay pending, or a later change of the action
        // could still deliver it. It is removed from the threads first.
        if (sig::ignored(iSignalNo)) {
            __libc_threadEnum(discardCallback, (void *)(__INTPTR_TYPE__)iSignalNo);
            // And what waits for a thread on the process.
            sig::del(__libc_gSignalPending, iSignalNo);
            dropNodes(gpSigQueueHead, gpSigQueueTail, iSignalNo);
        }
    }
    if (pOld)
        *pOld = Old;
    return 0;
}

int fail(int iErrNo)
{
    *_errno() = iErrNo;
    return -1;
}

// The common path of the signal() variants and sigset. It returns the previous handler, or SIG_ERR
// with the errno that sigaction set. The handler's mask is left empty.
__sighandler_t install(int iSignalNo, __sighandler_t pfn, int fFlags)
{
    struct sigaction Act = {}, Old;
    Act.sa_handler = pfn;
    // A signal marked by siginterrupt with a zero flag keeps its restart behaviour when a new
    // handler is installed, as the fresh flags would otherwise lose it.
    if (sig::member(__libc_gSignalRestartMask, iSignalNo))
        fFlags |= SA_RESTART;
    Act.sa_flags = fFlags;
    if (_std_sigaction(iSignalNo, &Act, &Old) != 0)
        return SIG_ERR;
    return Old.sa_handler;
}

int maskOne(int iHow, int iSignalNo)
{
    sigset_t Set = {{0, 0}};
    sig::add(Set, iSignalNo);
    return _std_sigprocmask(iHow, &Set, nullptr);
}

}  // namespace

extern "C" {

int __libc_Back_signalAction(int iSignalNo, const struct sigaction *pAct, struct sigaction *pOld)
{
    sig::Lock lock;
    if (lock.rc())
        return lock.rc();
    return actionLocked(iSignalNo, pAct, pOld);
}

// Changes the current action and also the restart mask that install() reads, so the choice
// outlasts the present handler.
int __libc_Back_signalInterrupt(int iSignalNo, int fFlag)
{
    if (!sig::valid(iSignalNo))
        return -EINVAL;
    sig::Lock lock;
    if (lock.rc())
        return lock.rc();
    struct sigaction &Act = gaSignalActions[iSignalNo];
    if (fFlag) {
        Act.sa_flags &= ~SA_RESTART;
        sig::del(__libc_gSignalRestartMask, iSignalNo);
    } else {
        Act.sa_flags |= SA_RESTART;
        sig::add(__libc_gSignalRestartMask, iSignalNo);
    }
    return 0;
}

int _std_sigaction(int iSignalNo, const struct sigaction *pAct, struct sigaction *pOld)
{
    if (!sig::valid(iSignalNo))
        return fail(EINVAL);
    // The same tests are made again under the lock in actionLocked. Doing them here first means
    // the handler address is read only for an acceptable request, and that a fault on it happens
    // before the lock is taken.
    if (pAct) {
        if ((gafSignalProperties[iSignalNo] & SPP_NOCATCH) || (pAct->sa_flags & ~kAllowedFlags)
            || refusedHandler(pAct->sa_handler))
            return fail(EINVAL);
        // A bad handler address faults here, in the caller.
        if (pAct->sa_handler != SIG_DFL && pAct->sa_handler != SIG_IGN)
            (void)*(volatile const char *)(void *)pAct->sa_handler;
    }
    return sig::fromBack(__libc_Back_signalAction(iSignalNo, pAct, pOld));
}

__sighandler_t _std_bsd_signal(int iSignalNo, __sighandler_t pfn)
{
    if (!sig::valid(iSignalNo) || pfn == SIG_HOLD || pfn == SIG_ACKNOWLEDGE) {
        *_errno() = EINVAL;
        return SIG_ERR;
    }
    return install(iSignalNo, pfn, 0);
}

__sighandler_t _std_signal(int iSignalNo, __sighandler_t pfn)
{
    return _std_bsd_signal(iSignalNo, pfn);
}

// System V style: the action goes back to SIG_DFL when the handler is called, so a handler that
// wants the next signal must install itself again.
__sighandler_t _signal_sysv(int iSignalNo, __sighandler_t pfn)
{
    if (!sig::valid(iSignalNo) || pfn == SIG_HOLD || pfn == SIG_ACKNOWLEDGE) {
        *_errno() = EINVAL;
        return SIG_ERR;
    }
    return install(iSignalNo, pfn, SA_RESETHAND);
}

__sighandler_t _signal_os2(int iSignalNo, __sighandler_t pfn)
{
    if (!sig::valid(iSignalNo) || pfn == SIG_HOLD) {
        *_errno() = EINVAL;
        return SIG_ERR;
    }
    // This value installs nothing: it unblocks the signal in the calling thread and returns the
    // handler now in place, read through a sigaction query.
    if (pfn == SIG_ACKNOWLEDGE) {
        if (gafSignalProperties[iSignalNo] & SPP_NOCATCH) {
            *_errno() = EINVAL;
            return SIG_ERR;
        }
        struct sigaction Old;
        if (maskOne(SIG_UNBLOCK, iSignalNo) != 0 || _std_sigaction(iSignalNo, nullptr, &Old) != 0)
            return SIG_ERR;
        return Old.sa_handler;
    }
    return install(iSignalNo, pfn, SA_ACKNOWLEDGE);
}

__sighandler_t _std_sigset(int iSignalNo, __sighandler_t pfn)
{
    if (!sig::valid(iSignalNo) || (gafSignalProperties[iSignalNo] & SPP_NOCATCH)) {
        *_errno() = EINVAL;
        return SIG_ERR;
    }
    // SIG_HOLD only blocks the signal; its action stays as it is.
    if (pfn == SIG_HOLD)
        return maskOne(SIG_BLOCK, iSignalNo) == 0 ? SIG_HOLD : SIG_ERR;
    return install(iSignalNo, pfn, 0);
}

int _std_sigvec(int iSignalNo, struct sigvec *pVec, struct sigvec *pOld)
{
    // Refused even when pVec is null, whereas sigaction lets these two be queried.
    if (iSignalNo == SIGKILL || iSignalNo == SIGSTOP)
        return fail(EINVAL);
    struct sigaction Act = {}, OldAct;
    if (pVec) {
        Act.sa_handler = pVec->sv_handler;
        // The old interface has one 32-bit mask, so just the first word of the set is carried in
        // either direction; the second is zero on the way in and dropped on the way out.
        Act.sa_mask.__bitmap[0] = (unsigned long)pVec->sv_mask;
        // SV_INTERRUPT is the same bit as SA_RESTART with the opposite meaning, so flipping it
        // converts the flags: sv_flags of 0 asks for restart. The same flip converts back below.
        Act.sa_flags = pVec->sv_flags ^ SV_INTERRUPT;
    }
    if (_std_sigaction(iSignalNo, pVec ? &Act : nullptr, &OldAct) != 0)
        return -1;
    if (pOld) {
        pOld->sv_handler = OldAct.sa_handler;
        pOld->sv_mask = (int)OldAct.sa_mask.__bitmap[0];
        pOld->sv_flags = OldAct.sa_flags ^ SV_INTERRUPT;
    }
    return 0;
}

int _std_sigignore(int iSignalNo)
{
    if (!sig::valid(iSignalNo))
        return fail(EINVAL);
    struct sigaction Act = {};
    Act.sa_handler = SIG_IGN;
    return _std_sigaction(iSignalNo, &Act, nullptr);
}

int _std_siginterrupt(int iSignalNo, int fFlag)
{
    return sig::fromBack(__libc_Back_signalInterrupt(iSignalNo, fFlag));
}

}  // extern "C"
