// Waiting for signals: sigsuspend, pause, sigpause, sigwait and friends,
// and the sleep under them.
//
// A sleeper waits on its own event, which every poke of the thread and the
// end of its wait post.  A signal that arrives between the sleeper's last
// look at its done flag and its wait therefore ends the wait at once, also
// when the poke ran the handler on the thread before it got to wait.
#include "signals.h"
#include <errno.h>

namespace {

constexpr ULONG kSliceMs = 30000;

int fail(int iErrNo)
{
    *_errno() = iErrNo;
    return -1;
}

// Is a signal pending on the thread or the process, or queued for the
// process by another, that the thread's mask lets through?
bool deliverable(__LIBC_PTHREAD pThrd)
{
    sigset_t Pending = sig::pending(pThrd);
    const sigset_t Shared = sig::sharedPending();
    for (int i = 0; i < 2; i++)
        Pending.__bitmap[i] |= __libc_gSignalPending.__bitmap[i] | Shared.__bitmap[i];
    return !sig::empty(sig::andNot(Pending, sig::blocked(pThrd)));
}

int suspendWith(const sigset_t &Set)
{
    return sig::fromBack(__libc_Back_signalSuspend(&Set));
}

sigset_t currentMask()
{
    sigset_t Set;
    _std_sigprocmask(SIG_BLOCK, nullptr, &Set);
    return Set;
}

}  // namespace

extern "C" {

int __libc_back_signalWait(__LIBC_PTHREAD pThrd, volatile int *pfDone, const struct timespec *pTimeout)
{
    ULONG ulLimit = SEM_INDEFINITE_WAIT;
    if (pTimeout) {
        if (pTimeout->tv_nsec < 0 || pTimeout->tv_nsec > 999999999 || pTimeout->tv_sec < 0
            || pTimeout->tv_sec > 4294966)
            return -EINVAL;
        ulLimit = ULONG(pTimeout->tv_sec) * 1000 + ULONG(pTimeout->tv_nsec) / 1000000;
        if (!ulLimit && (pTimeout->tv_sec || pTimeout->tv_nsec))
            ulLimit = 1;
    }
    HEV hev = sig::sleepEvent(pThrd);
    if (!hev)
        hev = __libc_back_ghevWait;
    ULONG msStart = sig::msNow();
    for (;;) {
        ULONG cPosts;
        if (hev != __libc_back_ghevWait)
            DosResetEventSem(hev, &cPosts);
        __libc_back_signalSemRelease();
        APIRET rc = NO_ERROR;
        if (!*pfDone)
            rc = DosWaitEventSem(hev, pTimeout ? ulLimit : kSliceMs);
        int rcLock = __libc_back_signalSemRequest();
        if (rcLock)
            return rcLock;
        if (*pfDone)
            return -EINTR;
        // A poke may have been lost on the way (or not arrived yet): what
        // the thread can take now is delivered here.
        if (deliverable(pThrd)) {
            sig::pokeRecovered(pThrd);
            __libc_back_signalReschedule(pThrd);
            if ((rcLock = __libc_back_signalSemRequest()) != 0)
                return rcLock;
            if (*pfDone)
                return -EINTR;
        }
        if (!pTimeout)
            continue;
        if (rc == ERROR_TIMEOUT || rc == ERROR_SEM_TIMEOUT)
            return -EAGAIN;
        const ULONG msNow = sig::msNow();
        const ULONG msPassed = msNow - msStart;
        ulLimit = msPassed < ulLimit ? ulLimit - msPassed : 1;
        msStart = msNow;
    }
}

int __libc_Back_signalSuspend(const sigset_t *pSet)
{
    __LIBC_PTHREAD pThrd = __libc_threadCurrent();
    int rc = __libc_back_signalSemRequest();
    if (rc)
        return rc;
    sig::blockedOld(pThrd) = sig::blocked(pThrd);
    pThrd->fSigSetBlockedOld = 1;
    sig::blocked(pThrd) = *pSet;
    sig::unmaskable(sig::blocked(pThrd));
    __libc_thread_sigsuspend Suspend = {0};
    pThrd->u.pSigSuspend = &Suspend;
    pThrd->enmStatus = enmLIBCThreadStatus_sigsuspend;
    // What the new mask lets through is delivered at once.
    if (deliverable(pThrd)) {
        __libc_back_signalReschedule(pThrd);
        if ((rc = __libc_back_signalSemRequest()) != 0)
            return rc;
    }
    rc = Suspend.fDone ? -EINTR : __libc_back_signalWait(pThrd, &Suspend.fDone, nullptr);
    if (pThrd->enmStatus == enmLIBCThreadStatus_sigsuspend) {
        pThrd->enmStatus = enmLIBCThreadStatus_unknown;
        pThrd->u.pSigSuspend = nullptr;
    }
    // Ended without a handler (one that had restored the mask).
    if (pThrd->fSigSetBlockedOld) {
        sig::blocked(pThrd) = sig::blockedOld(pThrd);
        pThrd->fSigSetBlockedOld = 0;
    }
    __libc_back_signalSemRelease();
    return rc;
}

int __libc_Back_signalWait(const sigset_t *pSet, siginfo_t *pInfo, const struct timespec *pTimeout)
{
    sigset_t Set = *pSet;
    sig::unmaskable(Set);
    sig::del(Set, 64);          // bit 63 stands for no signal
    if (sig::empty(Set))
        return -EINVAL;
    __LIBC_PTHREAD pThrd = __libc_threadCurrent();
    int rc = __libc_back_signalSemRequest();
    if (rc)
        return rc;
    sigset_t Pending = sig::pending(pThrd);
    Pending.__bitmap[0] = (Pending.__bitmap[0] | __libc_gSignalPending.__bitmap[0]) & Set.__bitmap[0];
    Pending.__bitmap[1] = (Pending.__bitmap[1] | __libc_gSignalPending.__bitmap[1]) & Set.__bitmap[1];
    siginfo_t SigInfo;
    if (!sig::empty(Pending)) {
        rc = __libc_back_signalAccept(pThrd, 0, &Set, &SigInfo);
        __libc_back_signalSemRelease();
        if (rc > 0 && pInfo)
            *pInfo = SigInfo;
        return rc;
    }
    if (pThrd->enmStatus != enmLIBCThreadStatus_unknown) {
        __libc_back_signalSemRelease();
        return -EDEADLK;
    }
    __libc_thread_sigwait Wait;
    __builtin_memset(&Wait, 0, sizeof(Wait));
    Wait.SigSetWait = Set;
    pThrd->u.pSigWait = &Wait;
    pThrd->enmStatus = enmLIBCThreadStatus_sigwait;
    // Signals of the set that another process queued while every thread
    // blocked them come to this waiter now.
    __libc_back_signalScheduleQueues(pThrd);
    rc = Wait.fDone ? -EINTR : __libc_back_signalWait(pThrd, &Wait.fDone, pTimeout);
    pThrd->enmStatus = enmLIBCThreadStatus_unknown;
    pThrd->u.pSigWait = nullptr;
    __libc_back_signalSemRelease();
    if (rc == -EINTR && Wait.fDone && Wait.SigInfo.si_signo > 0) {
        if (pInfo)
            *pInfo = Wait.SigInfo;
        return Wait.SigInfo.si_signo;
    }
    return rc;
}

int _std_sigsuspend(const sigset_t *pSet)
{
    if (!pSet)
        return fail(EFAULT);
    int rc = __libc_Back_signalSuspend(pSet);
    return fail(rc < 0 ? -rc : EINTR);
}

int _std_pause(void)
{
    return suspendWith(currentMask());
}

int _std_sigpause(int iSignalNo)
{
    if (!sig::valid(iSignalNo))
        return fail(EINVAL);
    sigset_t Set = currentMask();
    sig::del(Set, iSignalNo);
    return suspendWith(Set);
}

int __sigpause_bsd(int iMask)
{
    return suspendWith(sigset_t{{(unsigned long)iMask, 0}});
}

int _std_sigtimedwait(const sigset_t *pSet, siginfo_t *pInfo, const struct timespec *pTimeout)
{
    if (!pSet)
        return fail(EFAULT);
    return sig::fromBack(__libc_Back_signalWait(pSet, pInfo, pTimeout));
}

int _std_sigwaitinfo(const sigset_t *pSet, siginfo_t *pInfo)
{
    return _std_sigtimedwait(pSet, pInfo, nullptr);
}

int _std_sigwait(const sigset_t *pSet, int *piSignalNo)
{
    int rc = _std_sigtimedwait(pSet, nullptr, nullptr);
    if (piSignalNo)
        *piSignalNo = rc > 0 ? rc : 0;
    return rc > 0 ? 0 : -1;
}

}  // extern "C"
