// Thread-termination callbacks: called for every ending thread, oldest
// registration first.
#include <errno.h>
#include <sys/smutex.h>
#include "thread.h"

namespace {

constinit _smutex gsmtxTerm = 0;
constinit __LIBC_PTHREADTERMCBREGREC gpTermHead = nullptr;
constinit __LIBC_PTHREADTERMCBREGREC gpTermTail = nullptr;

// Holds the list lock for a scope, so the early error returns during registration release it too.
class TermLock {
public:
    TermLock() { _smutex_request(&gsmtxTerm); }
    ~TermLock() { _smutex_release(&gsmtxTerm); }
    TermLock(const TermLock &) = delete;
    TermLock &operator=(const TermLock &) = delete;
};

}  // namespace

extern "C" {

int __libc_ThreadRegisterTermCallback(__LIBC_PTHREADTERMCBREGREC pRegRec)
{
    if (!pRegRec || !pRegRec->pfnCallback || pRegRec->fFlags) {
        *_errno() = EINVAL;
        return -1;
    }
    TermLock lock;
    // The search comes before the pNext check: a registered record with a successor has pNext set
    // and would otherwise get EINVAL instead of EEXIST.
    for (__LIBC_PTHREADTERMCBREGREC pCur = gpTermHead; pCur; pCur = pCur->pNext)
        if (pCur == pRegRec) {
            *_errno() = EEXIST;
            return -1;
        }
    if (pRegRec->pNext) {
        *_errno() = EINVAL;
        return -1;
    }
    if (gpTermTail)
        gpTermTail->pNext = pRegRec;
    else
        gpTermHead = pRegRec;
    gpTermTail = pRegRec;
    return 0;
}

// The lock covers only the reading of both ends. Callbacks run without it, so one may register
// another record without deadlocking on the lock.
void __libc_threadTermination(unsigned fFlags)
{
    __LIBC_PTHREADTERMCBREGREC pHead, pTail;
    {
        TermLock lock;
        pHead = gpTermHead;
        pTail = gpTermTail;
    }
    // Records registered from here on are not called for this thread.
    for (__LIBC_PTHREADTERMCBREGREC pCur = pHead; pCur; pCur = pCur->pNext) {
        pCur->pfnCallback(pCur, fFlags);
        if (pCur == pTail)
            break;
    }
}

void __libc_threadTermForkChild(void)
{
    // The lock may have been copied while held by a thread that does not exist in the child, and
    // nobody would release it. The registrations themselves stay.
    gsmtxTerm = 0;
}

}  // extern "C"
