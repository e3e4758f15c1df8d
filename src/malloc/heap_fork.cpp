// The default heaps across fork(): the parent holds their locks while its
// memory is copied, so the child gets them in a consistent state; the
// child then frees the locks without waking anybody.
#include "heap.h"
#include "fork.h"

namespace {

constinit volatile unsigned gfForkCleanupDone = 0;

// The heaps umForkParent1 locked, which the completion releases: a default
// heap that another thread creates in between is not held.  The child gets
// the list with the rest of the data.
constinit struct _uheap *gapForkLocked[3] = {};
constinit unsigned gcForkLocked = 0;

// The default heaps to hold, in locking order: high, low, tiled, each
// once.
unsigned forkHeaps(struct _uheap *apHeaps[3])
{
    unsigned c = 0;
    struct _uheap *hHigh = _um_high_heap, *hLow = _um_low_heap, *hTiled = _um_tiled_heap;
    if (hHigh)
        apHeaps[c++] = hHigh;
    if (hLow && hLow != hHigh)
        apHeaps[c++] = hLow;
    if (hTiled && hTiled != hLow && hTiled != hHigh)
        apHeaps[c++] = hTiled;
    return c;
}

void umForkCompletion(void *pvArg, int rc, int enmCtx)
{
    if (gfForkCleanupDone)
        return;
    for (unsigned i = 0; i < gcForkLocked; i++)
        if (enmCtx == __LIBC_FORK_CTX_PARENT)
            _um_heap_unlock(gapForkLocked[i]);
        else
            _fmutex_release_fork(&gapForkLocked[i]->fsem);
    gfForkCleanupDone = 1;
}

int umForkParent1(__libc_ForkHandle *pForkHandle, int enmOperation)
{
    if (enmOperation != __LIBC_FORK_OP_EXEC_PARENT)
        return 0;
    gfForkCleanupDone = 0;
    int rc = pForkHandle->pfnCompletionCallback(pForkHandle, umForkCompletion, nullptr, __LIBC_FORK_CTX_BOTH);
    if (rc < 0)
        return rc;
    gcForkLocked = forkHeaps(gapForkLocked);
    for (unsigned i = 0; i < gcForkLocked; i++)
        _um_heap_lock(gapForkLocked[i]);
    return rc;
}

}  // namespace

__LIBC_FORK_PARENT1(umForkParent1, 0xffffff01);
