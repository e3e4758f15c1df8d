// The alternate signal stack.
#include "signals.h"
#include <errno.h>

extern "C" {

// Arguments are checked and the new area is touched before the lock is taken, so a rejected or
// faulting area leaves the mutex free and the thread's fields unchanged.
int __libc_Back_signalStack(__LIBC_PTHREAD pThrd, const stack_t *pStack, stack_t *pOld)
{
    if (pStack) {
        if (pStack->ss_flags != 0 && pStack->ss_flags != SS_DISABLE)
            return -EINVAL;
        if (!(pStack->ss_flags & SS_DISABLE)) {
            if (!pStack->ss_sp || pStack->ss_size < MINSIGSTKSZ)
                return -EINVAL;
            // A bad area faults here, in the caller.
            volatile char *pb = (volatile char *)pStack->ss_sp;
            char ch = pb[0];
            pb[0] = ch;
            // Together with the first byte this probes both ends of the area; each byte is written
            // back as read, so its contents survive.
            ch = pb[pStack->ss_size - 1];
            pb[pStack->ss_size - 1] = ch;
        }
    }
    sig::Lock lock;
    if (lock.rc())
        return lock.rc();
    // Captured before the update, so pOld receives the previous stack even when pStack and pOld
    // point to the same object.
    stack_t Old;
    Old.ss_sp = pThrd->pvSigStack;
    Old.ss_size = pThrd->cbSigStack;
    Old.ss_flags = (pThrd->pvSigStack ? 0 : SS_DISABLE) | (pThrd->fSigStackActive ? SS_ONSTACK : 0);
    if (pStack) {
        // A handler is running on the current stack, so it can be queried but not replaced.
        if (pThrd->fSigStackActive)
            return -EPERM;
        const bool fDisable = pStack->ss_flags & SS_DISABLE;
        pThrd->pvSigStack = fDisable ? nullptr : pStack->ss_sp;
        pThrd->cbSigStack = fDisable ? 0 : unsigned(pStack->ss_size);
    }
    if (pOld)
        *pOld = Old;
    return 0;
}

int _std_sigaltstack(const stack_t *pStack, stack_t *pOld)
{
    return sig::fromBack(__libc_Back_signalStack(__libc_threadCurrent(), pStack, pOld));
}

}  // extern "C"
