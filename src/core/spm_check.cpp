// The consistency check of the block: every list and pointer is tested
// before it is followed, faults are counted and, on request, logged with a
// dump of the block.
#include "spm_impl.h"

// Walks the manager's block and counts what is inconsistent in it. check tests the header's
// pointers, then runs walks over the process lists, the free list and the chain of pool chunks,
// with one Checker adding up the count. A fault doesn't stop the check, but a walk ends at a
// record outside the block or at a loop it recognizes. check takes no lock itself; __libc_SpmCheck
// holds the mutex so that the lists stand still.
extern "C" int _std_sprintf(char *pszBuf, const char *pszFormat, ...);

namespace spm {

namespace {

// check fills this by position, so fBreakpoint and fVerbose must stay the first two fields, in
// this order.
struct Checker {
    int  fBreakpoint;
    int  fVerbose;
    int  cErrors = 0;

    // Arguments are evaluated even when fVerbose is off, so a record must be tested before its
    // fields are passed here.
    template <typename... Args>
    void log(const char *pszFormat, Args... args)
    {
        if (fVerbose)
            __libc_LogMsg(__LIBC_LOG_NO_TS, nullptr, __LIBC_LOG_GRP_BACK_SPM, "spmCheck", pszFormat, args...);
    }

    template <typename... Args>
    void fault(const char *pszFormat, Args... args)
    {
        cErrors++;
        log(pszFormat, args...);
        if (fBreakpoint) {
            EXCEPTIONREPORTRECORD Rep;
            __builtin_memset(&Rep, 0, sizeof(Rep));
            Rep.ExceptionNum = XCPT_BREAKPOINT;
            Rep.ExceptionAddress = (PVOID)check;
            DosRaiseException(&Rep);
        }
    }

    // Tests a pointer that must lie in the block (0 allowed when fNull).
    bool ptr(const void *pv, const char *pszExpr, const char *pszContext, bool fNull = true)
    {
        // Null passes unless the caller forbids it, so a true result alone doesn't allow a
        // dereference; where null is possible, the caller must test for it too.
        if ((fNull && !pv) || valid(pv))
            return true;
        fault("Invalid pointer %p (%s). %s\n", pv, pszExpr, pszContext);
        return false;
    }
};

// There is one list per process state, and a list's index is the state its records must hold. Each
// record is tested before its fields are read.
void checkLists(Checker &c)
{
    __LIBC_PSPMHEADER pHdr = gpSPMHdr;
    for (int i = 0; i < __LIBC_PROCSTATE_MAX; i++) {
        char szCtx[64];
        _std_sprintf(szCtx, "i=%d\n", i);
        __LIBC_PSPMPROCESS pHead = pHdr->apHeads[i];
        // A head outside the block is counted here and again as the
        // walk's first record, which ends the walk.
        if (c.ptr(pHead, "gpSPMHdr->apHeads[i]", szCtx) && pHead && pHead->pPrev)
            c.fault("Invalid list head in list %i. pPrev != NULL. pPrev=%p pProcess=%p pid=%#x\n", i,
                    (void *)pHead->pPrev, (void *)pHead, pHead->pid);
        int cProcesses = 0;
        __LIBC_PSPMPROCESS pLast = nullptr;
        // pLast takes the old p before p moves on. For a list A, B the walk expects A->pPrev to be
        // null and B->pPrev to be A.
        for (__LIBC_PSPMPROCESS p = pHead; p; pLast = p, p = p->pNext) {
            if (!c.ptr(p, "pProcess", ""))
                break;
            cProcesses++;
            c.log("pProcess=%08x enmState=%d cReferences=%d pid=%#06x pidParent=%#06x pInherit=%08x cSPMOpens=%d "
                  "pNext=%08x pPrev=%08x\n",
                  p, p->enmState, p->cReferences, p->pid, p->pidParent, p->pInherit, p->cSPMOpens, p->pNext,
                  p->pPrev);
            char szCtxP[64];
            _std_sprintf(szCtxP, "i=%d pid=%#06x\n", i, p->pid);
            c.ptr(p->pInherit, "pProcess->pInherit", szCtxP);
            c.ptr(p->pNext, "pProcess->pNext", szCtxP);
            c.ptr(p->pPrev, "pProcess->pPrev", szCtxP);
            if (p->enmState != i)
                c.fault("Invalid state! enmState=%d i=%d\n", p->enmState, i);
            if (p->pPrev != pLast)
                c.fault("Invalid back pointer! pPrev=%p pProcessLast=%p\n", (void *)p->pPrev, (void *)pLast);
            // A pNext outside the block is not followed: the next step's
            // test of the record counts it again and ends the walk.
            bool fEnd = false;
            if (p->pPrev == p) {
                c.fault("Cylic back pointer! pPrev=%p pProcessLast=%p pProcess=%p\n", (void *)p->pPrev,
                        (void *)pLast, (void *)p);
                fEnd = true;
            }
            if (p->pNext == p) {
                c.fault("Cylic next pointer! pNext=%p pProcessLast=%p pProcess=%p\n", (void *)p->pNext,
                        (void *)pLast, (void *)p);
                fEnd = true;
            }
            if (p->pNext && p->pNext == pHead) {
                c.fault("Cylic next pointer (to head)! pNext=%p pHead=%p pProcess=%p\n", (void *)p->pNext,
                        (void *)pHead, (void *)p);
                fEnd = true;
            }
            if (p->pNext && p->pNext == p->pPrev) {
                c.fault("Cylic back & next pointers! pPrev=%p pNext=%p pProcessLast=%p pProcess=%p\n",
                        (void *)p->pPrev, (void *)p->pNext, (void *)pLast, (void *)p);
                fEnd = true;
            }
            // The walk stops only after all link tests have run, so one bad record can count
            // several times. If both links point to the record itself, that makes at least four
            // faults.
            if (fEnd)
                break;
        }
        c.log("%d processes of type %d\n", cProcesses, i);
    }
}

// A free chunk has two pairs of links: pNext and pPrev order the free list, while the core links
// lead to its neighbours in the pool and so give its real size.
void checkFreeList(Checker &c)
{
    __LIBC_PSPMHEADER pHdr = gpSPMHdr;
    SpmChunkFree *pHead = pHdr->pPoolFreeHead;
    SpmChunkFree *pPrevSeen = nullptr;
    unsigned cbTotal = 0, cbOverhead = 0;
    for (SpmChunkFree *p = pHead; p; pPrevSeen = p, p = p->pNext) {
        if (!c.ptr(p, "pFree", ""))
            break;
        c.log("pFree=%08x pNext=%08x pPrev=%08x cb=%08x Core.pNext=%08x Core.pPrev=%08x\n", p, p->pNext, p->pPrev,
              p->cb, p->core.pNext, p->core.pPrev);
        char szCtx[64];
        _std_sprintf(szCtx, "pFree=%p\n", (void *)p);
        c.ptr(p->pNext, "pFree->pNext", szCtx);
        c.ptr(p->pPrev, "pFree->pPrev", szCtx);
        bool fCoreOk = c.ptr(p->core.pNext, "pFree->core.pNext", szCtx);
        c.ptr(p->core.pPrev, "pFree->core.pPrev", szCtx);
        if (p->pPrev != pPrevSeen)
            c.fault("Invalid back pointer! pFree=%p pPrev=%p pFreePrev=%p\n", (void *)p, (void *)p->pPrev,
                    (void *)pPrevSeen);
        bool fEnd = false;
        if (p->pPrev == p) {
            c.fault("Cyclic back pointer!  pFree=%p pPrev=%p pFreePrev=%p\n", (void *)p, (void *)p->pPrev,
                    (void *)pPrevSeen);
            fEnd = true;
        }
        if (p->pNext == p) {
            c.fault("Cyclic next pointer!  pFree=%p pNext=%p pFreePrev=%p\n", (void *)p, (void *)p->pNext,
                    (void *)pPrevSeen);
            fEnd = true;
        }
        if (p->pNext && p->pNext == p->pPrev) {
            c.fault("Cyclic next & back pointer!  pFree=%p pNext=%p pPrev=%p pFreePrev=%p\n", (void *)p,
                    (void *)p->pNext, (void *)p->pPrev, (void *)pPrevSeen);
            fEnd = true;
        }
        if (p->pNext && p->pNext == pHead) {
            c.fault("Cyclic next pointer (to head)!  pFree=%p pNext=%p pFreePrev=%p pHead=%p\n", (void *)p,
                    (void *)p->pNext, (void *)pPrevSeen, (void *)pHead);
            fEnd = true;
        }
        if (!p->pNext && p != pHdr->pPoolFreeTail)
            c.fault("Invalid tail pointer!  pFree=%p pHead=%p pTail=%p\n", (void *)p, (void *)pHead,
                    (void *)pHdr->pPoolFreeTail);
        if (pPrevSeen && (void *)p <= (void *)pPrevSeen)
            c.fault("Invalid storting! pFree=%p pFreePrev=%p\n", (void *)p, (void *)pPrevSeen);
        if (fCoreOk) {
            // A chunk ends where its core neighbour begins, or at the end of the block if it has
            // none. cb leaves out the SpmChunk head: if that took 8 bytes and the neighbour lay
            // 0x100 bytes on, cb would have to be 0xf8.
            char *pchEnd = p->core.pNext ? (char *)p->core.pNext : (char *)pHdr + pHdr->cb;
            int cbActual = int(pchEnd - (char *)p) - int(sizeof(SpmChunk));
            if (int(p->cb) != cbActual)
                c.fault("Invalid size of free block %p. Claimed %d, actual %d\n", (void *)p, p->cb, cbActual);
        }
        cbTotal += p->cb;
        cbOverhead += sizeof(SpmChunk);
        if (fEnd)
            break;
    }
    c.log("Free: cbTotal=%d cbOverhead=%d (core); cbFree=%d cb=%d\n", cbTotal, cbOverhead, pHdr->cbFree, pHdr->cb);
    // cbFree covers the claimed sizes without the chunk heads, so cbOverhead is only logged. A
    // walk cut short leaves cbTotal too low, and one broken link may show up here as well.
    if (cbTotal != pHdr->cbFree)
        c.fault("Free memory count is bad. cbFree=%d in free list %d\n", pHdr->cbFree, cbTotal);
}

// No size is read from a chunk here; it is taken as the distance to the next chunk. The link tests
// follow the pattern of checkFreeList.
void checkChunks(Checker &c)
{
    __LIBC_PSPMHEADER pHdr = gpSPMHdr;
    SpmChunk *pHead = pHdr->pPoolHead;
    SpmChunk *pPrevSeen = nullptr;
    unsigned cbTotal = 0, cbOverhead = 0;
    for (SpmChunk *p = pHead; p; pPrevSeen = p, p = p->pNext) {
        if (!c.ptr(p, "pChunk", ""))
            break;
        c.log("pChunk=%08x pNext=%08x pPrev=%08x\n", p, p->pNext, p->pPrev);
        char szCtx[64];
        _std_sprintf(szCtx, "pChunk=%p\n", (void *)p);
        bool fOk = c.ptr(p->pNext, "pChunk->pNext", szCtx);
        c.ptr(p->pPrev, "pChunk->pPrev", szCtx);
        if (p->pPrev != pPrevSeen)
            c.fault("Invalid back pointer! pChunk=%p pPrev=%p pChunkPrev=%p\n", (void *)p, (void *)p->pPrev,
                    (void *)pPrevSeen);
        bool fEnd = false;
        if (p->pPrev == p) {
            c.fault("Cyclic back pointer!  pChunk=%p pPrev=%p pChunkPrev=%p\n", (void *)p, (void *)p->pPrev,
                    (void *)pPrevSeen);
            fEnd = true;
        }
        if (p->pNext == p) {
            c.fault("Cyclic next pointer!  pChunk=%p pNext=%p pChunkPrev=%p\n", (void *)p, (void *)p->pNext,
                    (void *)pPrevSeen);
            fEnd = true;
        }
        if (p->pNext && p->pNext == p->pPrev) {
            c.fault("Cyclic next & back pointer!  pChunk=%p pNext=%p pPrev=%p pChunkPrev=%p\n", (void *)p,
                    (void *)p->pNext, (void *)p->pPrev, (void *)pPrevSeen);
            fEnd = true;
        }
        if (p->pNext && p->pNext == pHead) {
            c.fault("Cyclic next pointer (to head)!  pChunk=%p pNext=%p pChunkPrev=%p pHead=%p\n", (void *)p,
                    (void *)p->pNext, (void *)pPrevSeen, (void *)pHead);
            fEnd = true;
        }
        if (!p->pNext && p != pHdr->pPoolTail)
            c.fault("Invalid tail pointer!  pChunk=%p pHead=%p pTail=%p\n", (void *)p, (void *)pHead,
                    (void *)pHdr->pPoolTail);
        if (pPrevSeen && (void *)p <= (void *)pPrevSeen)
            c.fault("Invalid storting! pChunk=%p pChunkPrev=%p\n", (void *)p, (void *)pPrevSeen);
        if (fEnd)
            break;
        // A chunk whose next link is outside the block has no known end
        // and adds nothing; the totals then come out short.
        if (fOk) {
            char *pchEnd = p->pNext ? (char *)p->pNext : (char *)pHdr + pHdr->cb;
            cbTotal += unsigned(pchEnd - (char *)p) - sizeof(SpmChunk);
            cbOverhead += sizeof(SpmChunk);
        }
    }
    c.log("Memory: cbTotal=%d cbOverhead=%d gpSPMHdr->cb=%d\n", cbTotal, cbOverhead, pHdr->cb);
    // Size and head together span the distance to the next chunk, so a whole walk adds up to the
    // distance from pPoolHead to the end of the block. The pool must therefore start cbProcess
    // bytes into the block: with cb 0x10000 and cbProcess 0x2000, 0xe000 is expected.
    if (cbTotal + cbOverhead != pHdr->cb - pHdr->cbProcess)
        c.fault("Memory accouting count is bad. Found %d expected %d ; cbTotal=%d cbOverhead=%d gpSPMHdr->cb=%d\n",
                cbTotal + cbOverhead, pHdr->cb - pHdr->cbProcess, cbTotal, cbOverhead, pHdr->cb);
}

}  // namespace

// Returns the number of faults, which can exceed the number of damaged places. A null gpSPMHdr
// gives 0 as well.
int check(int fBreakpoint, int fVerbose)
{
    Checker c{fBreakpoint, fVerbose};
    __LIBC_PSPMHEADER pHdr = gpSPMHdr;
    if (!pHdr)
        return 0;
    c.log("\nSPM Dump\n========\n\nuVersion               %#x\ncb                     %#x\ncbFree                 %#x\n"
          "pPoolHead              %p\npPoolTail              %p\npPoolFreeHead          %p\npPoolFreeTail          %p\n"
          "cbProcess              %d\n",
          pHdr->uVersion, pHdr->cb, pHdr->cbFree, (void *)pHdr->pPoolHead, (void *)pHdr->pPoolTail,
          (void *)pHdr->pPoolFreeHead, (void *)pHdr->pPoolFreeTail, pHdr->cbProcess);
    for (int i = 0; i < __LIBC_PROCSTATE_MAX; i++)
        c.log("apHeads[%d]             %p\n", i, (void *)pHdr->apHeads[i]);
    c.log("pTcpip                 %p\npidCreate              %#x (%d)\ndtCreate               "
          "%04d-%02d-%02d %02d:%02d:%02d.%02d\n",
          (void *)pHdr->pTcpip, pHdr->pidCreate, pHdr->pidCreate, pHdr->dtCreate.year, pHdr->dtCreate.month,
          pHdr->dtCreate.day, pHdr->dtCreate.hours, pHdr->dtCreate.minutes, pHdr->dtCreate.seconds,
          pHdr->dtCreate.hundredths);
    // The pool must have a first and a last chunk, so null is a fault for these two; the free list
    // may be empty and pTcpip unset.
    c.ptr(pHdr->pPoolHead, "gpSPMHdr->pPoolHead", "", false);
    c.ptr(pHdr->pPoolTail, "gpSPMHdr->pPoolTail", "", false);
    c.ptr(pHdr->pPoolFreeHead, "gpSPMHdr->pPoolFreeHead", "");
    c.ptr(pHdr->pPoolFreeTail, "gpSPMHdr->pPoolFreeTail", "");
    c.ptr(pHdr->pTcpip, "gpSPMHdr->pTcpip", "");

    // The walks run whatever the tests above found, since each tests its own head again. A
    // pPoolFreeHead outside the block thus counts above and once more in checkFreeList.
    checkLists(c);
    checkFreeList(c);
    checkChunks(c);
    c.log("spmCheck returns cErrors=%d\n", c.cErrors);
    return c.cErrors;
}

}  // namespace spm

// Returns -1 when the mutex can't be had, which no fault count can equal. RegRec must stay in this
// frame until releaseMutex gets it back.
extern "C" int __libc_SpmCheck(int fBreakpoint, int fVerbose)
{
    __LIBC_SPMXCPTREGREC RegRec;
    if (spm::requestMutexErrno(&RegRec))
        return -1;
    int cErrors = spm::check(fBreakpoint, fVerbose);
    spm::releaseMutex(&RegRec);
    return cErrors;
}
