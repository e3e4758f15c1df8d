// The thread database across fork(): the parent keeps it still while its
// memory is copied; the child's only thread gets a record of its own that
// keeps the forking thread's errno, signal mask and thread-local values.
#include <errno.h>
#include "fork.h"
#include "thread.h"

namespace {

constinit volatile unsigned gfForkDone = 0;

void threadForkCompletion(void *pvArg, int rc, int enmContext)
{
    if (__atomic_xchg(&gfForkDone, 1))
        return;
    if (enmContext == __LIBC_FORK_CTX_PARENT)
        __libc_threadForkUnlockDB();
}

int threadForkParent1(__libc_ForkHandle *pForkHandle, int enmOperation)
{
    if (enmOperation != __LIBC_FORK_OP_EXEC_PARENT)
        return 0;
    if (__libc_threadForkLockDB() != 0)
        return -EDEADLK;
    gfForkDone = 0;
    int rc = pForkHandle->pfnCompletionCallback(pForkHandle, threadForkCompletion, nullptr, __LIBC_FORK_CTX_BOTH);
    if (rc < 0) {
        __libc_threadForkUnlockDB();
        return rc;
    }
    return 0;
}

void threadForkFreeOld(void *pvArg, int rc, int enmContext)
{
    _std_free(pvArg);
}

int threadForkChild1(__libc_ForkHandle *pForkHandle, int enmOperation)
{
    if (enmOperation != __LIBC_FORK_OP_FORK_CHILD)
        return 0;
    __libc_threadTermForkChild();
    void *pvOld = __libc_threadForkChildReset();
    if (!pvOld)
        return 0;
    // The heaps stay held until their own completion callback: this one
    // runs after it.
    return pForkHandle->pfnCompletionCallback(pForkHandle, threadForkFreeOld, pvOld,
                                              __LIBC_FORK_CTX_CHILD | __LIBC_FORK_CTX_FLAGS_LAST);
}

}  // namespace

__LIBC_FORK_PARENT1(threadForkParent1, 0xffffff02);
__LIBC_FORK_CHILD1(threadForkChild1, 0xffffff02);
