// Signal masks, the pending set and the set functions.
#include "signals.h"
#include <errno.h>

namespace {

int fail(int iErrNo)
{
    *_errno() = iErrNo;
    return -1;
}

// The int fills only the first word and the second goes in as 0. With SIG_BLOCK that leaves the
// second word of the thread's mask alone, but with SIG_SETMASK it unblocks every signal kept
// there. The old mask comes back cut down to its first word in the same way.
int maskWord0(int iHow, int iMask)
{
    sigset_t Set = {{(unsigned long)iMask, 0}}, Old;
    if (_std_sigprocmask(iHow, &Set, &Old) != 0)
        return -1;
    return (int)Old.__bitmap[0];
}

int maskOne(int iHow, int iSignalNo)
{
    // Checked before sig::add, which gets the number as it is. A bad number leaves the mask
    // untouched.
    if (!sig::valid(iSignalNo))
        return fail(EINVAL);
    sigset_t Set = {{0, 0}};
    sig::add(Set, iSignalNo);
    return _std_sigprocmask(iHow, &Set, nullptr);
}

}  // namespace

extern "C" {

int __libc_Back_signalMask(__LIBC_PTHREAD pThrd, int iHow, const sigset_t *pSet, sigset_t *pOld)
{
    // Without a new set how says nothing (POSIX).
    if (pSet && iHow != SIG_BLOCK && iHow != SIG_UNBLOCK && iHow != SIG_SETMASK)
        return -EINVAL;
    sig::Lock lock;
    if (lock.rc())
        return lock.rc();
    // A copy, not a reference: the mask is changed in place below, and the caller must get the
    // state from before the call.
    const sigset_t Old = sig::blocked(pThrd);
    if (pSet) {
        sigset_t &Mask = sig::blocked(pThrd);
        for (int i = 0; i < 2; i++)
            Mask.__bitmap[i] = iHow == SIG_BLOCK     ? Mask.__bitmap[i] | pSet->__bitmap[i]
                               : iHow == SIG_UNBLOCK ? Mask.__bitmap[i] & ~pSet->__bitmap[i]
                                                     : pSet->__bitmap[i];
        // Runs after the new mask is computed and before the pending check, so that check sees the
        // mask that really applies.
        sig::unmaskable(Mask);
        // What the new mask lets through is handled before the call
        // returns, also what another process queued meanwhile.
        sigset_t Pending = sig::pending(pThrd);
        const sigset_t Shared = sig::sharedPending();
        for (int i = 0; i < 2; i++)
            Pending.__bitmap[i] |= __libc_gSignalPending.__bitmap[i] | Shared.__bitmap[i];
        if (!sig::empty(sig::andNot(Pending, Mask))) {
            // The mutex passes on to the reschedule, whose delivery ends the hold, so the lock
            // object must not release it a second time.
            lock.released();
            __libc_back_signalReschedule(pThrd);
        }
    }
    // Written last, after the final read of pSet, so a caller may pass the same set for both.
    if (pOld)
        *pOld = Old;
    return 0;
}

int __libc_Back_signalPending(sigset_t *pSet)
{
    __LIBC_PTHREAD pThrd = __libc_threadCurrent();
    sig::Lock lock;
    if (lock.rc())
        return lock.rc();
    // Pending on the process are also the entries another process queued
    // for it, which wait in the shared queue while every thread blocks them.
    const sigset_t Shared = sig::sharedPending();
    // Three sources are joined, then cut down to what this thread blocks: a signal that is pending
    // but not blocked is about to be delivered and is not reported.
    for (int i = 0; i < 2; i++)
        pSet->__bitmap[i] = (pThrd->SigSetPending.__bitmap[i] | __libc_gSignalPending.__bitmap[i] | Shared.__bitmap[i])
                            & pThrd->SigSetBlocked.__bitmap[i];
    return 0;
}

int _std_sigprocmask(int iHow, const sigset_t *pSet, sigset_t *pOld)
{
    return sig::fromBack(__libc_Back_signalMask(__libc_threadCurrent(), iHow, pSet, pOld));
}

int _std_sigblock(int iMask)
{
    return maskWord0(SIG_BLOCK, iMask);
}

int _std_sigsetmask(int iMask)
{
    return maskWord0(SIG_SETMASK, iMask);
}

int _std_sighold(int iSignalNo)
{
    return maskOne(SIG_BLOCK, iSignalNo);
}

int _std_sigrelse(int iSignalNo)
{
    return maskOne(SIG_UNBLOCK, iSignalNo);
}

int _std_sigpending(sigset_t *pSet)
{
    // The back end writes through the pointer unchecked, so null has to stop here.
    if (!pSet)
        return fail(EFAULT);
    return sig::fromBack(__libc_Back_signalPending(pSet));
}

int _std_sigemptyset(sigset_t *pSet)
{
    pSet->__bitmap[0] = pSet->__bitmap[1] = 0;
    return 0;
}

int _std_sigfillset(sigset_t *pSet)
{
    pSet->__bitmap[0] = pSet->__bitmap[1] = 0xffffffff;
    return 0;
}

int _std_sigaddset(sigset_t *pSet, int iSignalNo)
{
    if (!sig::valid(iSignalNo))
        return fail(EINVAL);
    sig::add(*pSet, iSignalNo);
    return 0;
}

int _std_sigdelset(sigset_t *pSet, int iSignalNo)
{
    if (!sig::valid(iSignalNo))
        return fail(EINVAL);
    sig::del(*pSet, iSignalNo);
    return 0;
}

int _std_sigismember(const sigset_t *pSet, int iSignalNo)
{
    if (!sig::valid(iSignalNo))
        return fail(EINVAL);
    return sig::member(*pSet, iSignalNo) ? 1 : 0;
}

}  // extern "C"
