// The fork handle's buffer: its bookkeeping, the hand-over between parent
// and child, the processing of a received buffer, completion callbacks, and
// closing the handle.
#include "fork_impl.h"
#include "cpuid.h"

extern "C" {
// childExceptionHandler takes this pointer with an atomic exchange for null, so a second fault
// during the clean-up finds nothing and does not enter childFatal again.
__LIBC_FORKHANDLE *volatile g_pForkHandle = nullptr;
}

namespace frk {
constinit int g_fForkStackMade = 0;
}

namespace frk {

bool cpuHasFeature(unsigned uBit)
{
    return (__libc_cpuidFeatures() >> uBit) & 1;
}

int selfPid()
{
    PTIB pTib;
    PPIB pPib;
    DosGetInfoBlocks(&pTib, &pPib);
    return int(pPib->pib_ulpid);
}

namespace {

// Appends a package of cb bytes; room for it was made beforehand.
__LIBC_PFORKPKGHDR append(__LIBC_FORKHANDLE *pFH, unsigned cb, int enmType)
{
    // The header goes in at the old pBufCur before the position moves on, so the returned pointer
    // is where the caller fills in the payload.
    __LIBC_PFORKPKGHDR pPkg = pkgStart(pFH, enmType, cb);
    pFH->pBufCur += cb;
    pFH->cbBufLeft -= cb;
    return pPkg;
}

APIRET postAccepting(HEV hev)
{
    APIRET rc = DosPostEventSem(hev);
    return rc == ERROR_ALREADY_POSTED ? NO_ERROR : rc;
}

APIRET resetAccepting(HEV hev)
{
    ULONG cPosts;
    APIRET rc = DosResetEventSem(hev, &cPosts);
    return rc == ERROR_ALREADY_RESET ? NO_ERROR : rc;
}

}  // namespace

// The magic's seven letters and its zero byte fill 8 bytes; cb and the type bring the header to
// 16. The size counts from the header's start, and pBufCur stays where it was.
__LIBC_PFORKPKGHDR pkgStart(__LIBC_FORKHANDLE *pFH, int enmType, unsigned cb)
{
    __LIBC_PFORKPKGHDR pPkg = reinterpret_cast<__LIBC_PFORKPKGHDR>(pFH->pBufCur);
    __builtin_memcpy(pPkg->szMagic, "ForkHDR", 8);
    pPkg->cb = cb;
    pPkg->enmType = enmType;
    return pPkg;
}

void bufferReset(__LIBC_FORKHANDLE *pFH)
{
    pFH->pBufCur = pFH->pBuf;
    // Holding back 16 bytes keeps room for the END package, which bufferEnd writes without a
    // check.
    pFH->cbBufLeft = pFH->cbBuf - kcbPkgHdr;
}

void bufferEnd(__LIBC_FORKHANDLE *pFH)
{
    pkgStart(pFH, __LIBC_FORK_HDR_TYPE_END, kcbPkgHdr);
    // With nothing left, the next request for space flushes instead of writing over END.
    pFH->cbBufLeft = 0;
}

void bufferNext(__LIBC_FORKHANDLE *pFH)
{
    append(pFH, kcbPkgHdr, __LIBC_FORK_HDR_TYPE_NEXT);
}

void bufferAbort(__LIBC_FORKHANDLE *pFH, int err)
{
    append(pFH, kcbPkgAbort, __LIBC_FORK_HDR_TYPE_ABORT)->u.Abort.err = err;
}

int bufferSpace(__LIBC_FORKHANDLE *pFH, unsigned cb)
{
    if (pFH->cbBufLeft >= cb)
        return 0;
    int rc = opFlush(pFH);
    if (rc < 0)
        return rc;
    // After a flush the buffer is empty, so a request that still does not fit can never be met.
    return pFH->cbBufLeft >= cb ? 0 : -E2BIG;
}

int bufferGive(__LIBC_FORKHANDLE *pFH, Side enmSide)
{
    HEV hevOwn = enmSide == kParent ? pFH->hevParent : pFH->hevChild;
    HEV hevOther = enmSide == kParent ? pFH->hevChild : pFH->hevParent;
    // The own event must be reset before the mutex is released. Once the other side has the mutex
    // it posts that event, and a later reset would wipe out the signal.
    APIRET rc = resetAccepting(hevOwn);
    if (rc == NO_ERROR)
        rc = postAccepting(hevOther);
    if (rc == NO_ERROR)
        rc = DosReleaseMutexSem(pFH->hmtx);
    return rc == NO_ERROR ? 0 : negErrno(rc);
}

int bufferWait(__LIBC_FORKHANDLE *pFH, Side enmSide)
{
    HEV hevOwn = enmSide == kParent ? pFH->hevParent : pFH->hevChild;
    HEV hevOther = enmSide == kParent ? pFH->hevChild : pFH->hevParent;
    // The own event means that the other side has had its turn at the mutex or holds it now.
    // Without this wait, a side that just gave the buffer away could take it straight back.
    APIRET rc = DosWaitEventSem(hevOwn, pFH->cmsecTimeout);
    if (rc == NO_ERROR) {
        rc = DosRequestMutexSem(pFH->hmtx, pFH->cmsecTimeout);
        if (rc == ERROR_SEM_OWNER_DIED) {
            // The other side died holding the buffer: what it left is not
            // to be trusted.
            DosReleaseMutexSem(pFH->hmtx);
            return -EINTR;
        }
    }
    if (rc == NO_ERROR)
        rc = postAccepting(hevOther);
    return rc == NO_ERROR ? 0 : negErrno(rc);
}

int bufferProcess(__LIBC_FORKHANDLE *pFH, Side enmSide, bool *pfNext)
{
    // There is no place to write while packages are being read. END restores it; after a failure
    // it stays null until someone calls bufferReset, as childFatal does.
    pFH->pBufCur = nullptr;
    if (pfNext)
        *pfNext = false;
    int rc = 0;
    char *pch = pFH->pBuf;
    char *pchEnd = pFH->pBuf + pFH->cbBuf;
    for (;;) {
        if (pch + kcbPkgHdr > pchEnd)
            return -EINVAL;
        const __LIBC_FORKPKGHDR *pPkg = reinterpret_cast<const __LIBC_FORKPKGHDR *>(pch);
        // A size of at least 16 makes each step move forward, and the upper limit keeps the
        // package inside the buffer.
        if (__builtin_memcmp(pPkg->szMagic, "ForkHDR", 8) != 0 || pPkg->cb < kcbPkgHdr
            || pPkg->cb > unsigned(pchEnd - pch))
            return -EINVAL;
        switch (pPkg->enmType) {
        case __LIBC_FORK_HDR_TYPE_END:
            bufferReset(pFH);
            return rc;
        case __LIBC_FORK_HDR_TYPE_NEXT:
            // NEXT only sets the flag; packages behind it are still processed up to END.
            if (pfNext)
                *pfNext = true;
            break;
        case __LIBC_FORK_HDR_TYPE_ABORT:
            // childFatal does not return, so only the parent carries on from here, with the error
            // as its result.
            rc = pPkg->u.Abort.err < 0 ? pPkg->u.Abort.err : -EINTR;
            if (enmSide == kChild)
                childFatal(pFH, rc, nullptr);
            break;
        case __LIBC_FORK_HDR_TYPE_DUPLICATE:
            rc = applyDuplicate(pPkg);
            break;
        case __LIBC_FORK_HDR_TYPE_INVOKE:
            // The argument is passed in place, so it lasts only until the buffer is used again. A
            // negative result ends the processing.
            rc = pPkg->u.Invoke.pfn(pFH, const_cast<char *>(pPkg->u.Invoke.achStart), pPkg->u.Invoke.cbArg);
            if (rc > 0)
                rc = 0;
            break;
        default:
            break;
        }
        if (rc < 0)
            return rc;
        pch += pPkg->cb;
    }
}

// Takes buffers until one carries NEXT. If the other side flushes twice and then sends NEXT, this
// loop runs three times, answering the first two with a lone END to hand the turn back.
int bufferGiveWaitNext(__LIBC_FORKHANDLE *pFH, Side enmSide)
{
    for (;;) {
        int rc = bufferGive(pFH, enmSide);
        if (rc == 0)
            rc = bufferWait(pFH, enmSide);
        bool fNext = false;
        if (rc == 0)
            rc = bufferProcess(pFH, enmSide, &fNext);
        if (rc < 0 || fNext)
            return rc;
        bufferReset(pFH);
        bufferEnd(pFH);
    }
}

void completion(__LIBC_FORKHANDLE *pFH, int rc, Side enmSide)
{
    // The handle is shared memory, so each side counts its own progress through the one list.
    unsigned *piNext = enmSide == kParent ? &pFH->iCompletionCallbackParent : &pFH->iCompletionCallbackChild;
    int enmContext = enmSide == kParent ? __LIBC_FORK_CTX_PARENT : __LIBC_FORK_CTX_CHILD;
    // The index moves on before each call: a handler that finishes the
    // list later never runs a callback twice.
    while (*piNext < pFH->cCompletionCallbacks) {
        __LIBC_PFORKCOMPLETIONCALLBACK p = &pFH->papfnCompletionCallbacks[(*piNext)++];
        if (p->enmContext == __LIBC_FORK_CTX_BOTH || p->enmContext == enmContext)
            p->pfnCallback(p->pvArg, rc, enmContext);
    }
}

bool ownsMutex(__LIBC_FORKHANDLE *pFH)
{
    PID pid = 0;
    TID tid = 0;
    ULONG cRequests = 0;
    // The query also succeeds when another process owns the mutex, hence the comparison of pids.
    return DosQueryMutexSem(pFH->hmtx, &pid, &tid, &cRequests) == NO_ERROR && int(pid) == selfPid()
        && cRequests > 0;
}

void closeHandle(__LIBC_FORKHANDLE *pFH)
{
    // Cleared first, so that a fault from here on does not lead the exception handler to a handle
    // being closed.
    g_pForkHandle = nullptr;
    DosCloseEventSem(pFH->hevChild);
    DosCloseEventSem(pFH->hevParent);
    // A mutex still owned cannot be closed; it is released and closed again.
    if (DosCloseMutexSem(pFH->hmtx) == ERROR_SEM_BUSY) {
        DosReleaseMutexSem(pFH->hmtx);
        DosCloseMutexSem(pFH->hmtx);
    }
    DosFreeMem(pFH);
}

}  // namespace frk
