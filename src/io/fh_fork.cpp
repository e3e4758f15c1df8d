// The file-handle table across fork(): the parent holds the table from its
// first callback to completion and lets the child inherit every handle,
// close-on-exec ones too; both sides set the no-inherit flags again
// afterwards.
#include "desc.h"
#include "fork.h"

namespace fh {

namespace {

constinit volatile unsigned gfForkCleanupDone = 0;

// Every record whose descriptor is close-on-exec gets the OS/2 no-inherit
// flag set (or cleared).
void setCloseOnExecHandles(bool fNoInherit)
{
    for (unsigned fh = 0; fh < gcFHs; fh++)
        if (gpapFHs[fh] && (gpapFHs[fh]->fFlags & __LIBC_FH_NOINHERIT_BOTH))
            setNoInherit(int(fh), fNoInherit);
}

void fhForkCompletion(void *pvArg, int rc, int enmContext)
{
    if (gfForkCleanupDone)
        return;
    if (rc >= 0 || enmContext == __LIBC_FORK_CTX_PARENT)
        setCloseOnExecHandles(true);
    gfForkCleanupDone = 1;
    _fmutex_release(&gmtx);
}

// The kind's own callback of each record that has one; the first failure
// ends the walk.
template <bool fParent>
int forEachKind(__libc_ForkHandle *pForkHandle, int enmOperation)
{
    for (unsigned fh = 0; fh < gcFHs; fh++) {
        __LIBC_PFILEHANDLE pFH = gpapFHs[fh];
        if (!pFH || !pFH->pOps)
            continue;
        auto pfn = fParent ? pFH->pOps->pfnForkParent : pFH->pOps->pfnForkChild;
        if (!pfn)
            continue;
        if (int rc = pfn(pFH, int(fh), pForkHandle, enmOperation))
            return negErrno(rc);
    }
    return 0;
}

int fhForkParent1(__libc_ForkHandle *pForkHandle, int enmOperation)
{
    if (enmOperation == __LIBC_FORK_OP_FORK_PARENT)
        return forEachKind<true>(pForkHandle, enmOperation);
    if (enmOperation != __LIBC_FORK_OP_EXEC_PARENT)
        return 0;
    if (unsigned rc = _fmutex_request(&gmtx, _FMR_IGNINT))
        return -int(__libc_native2errno(rc));
    gfForkCleanupDone = 0;
    int rc = pForkHandle->pfnCompletionCallback(pForkHandle, fhForkCompletion, nullptr, __LIBC_FORK_CTX_BOTH);
    if (rc < 0) {
        gfForkCleanupDone = 1;
        _fmutex_release(&gmtx);
        return rc;
    }
    rc = forEachKind<true>(pForkHandle, enmOperation);
    if (rc)
        return rc;                          // the completion lets the table go
    setCloseOnExecHandles(false);
    return 0;
}

int fhForkChild1(__libc_ForkHandle *pForkHandle, int enmOperation)
{
    if (enmOperation != __LIBC_FORK_OP_FORK_CHILD)
        return 0;
    int rc = forEachKind<false>(pForkHandle, enmOperation);
    setCloseOnExecHandles(true);
    // The other threads of the parent, and their uses of records, did not
    // come along: the table's slot is every record's only user now.
    for (unsigned fh = 0; fh < gcFHs; fh++)
        if (gpapFHs[fh])
            gpapFHs[fh]->cRefs = 1;
    _fmutex_release_fork(&gmtx);
    gfForkCleanupDone = 1;
    return rc;
}

}  // namespace

__LIBC_FORK_PARENT1(fhForkParent1, 0xfffff000);
__LIBC_FORK_CHILD1(fhForkChild1, 0xffffff00);

}  // namespace fh
