// The block's pool: first fit over an address-ordered chunk list, process
// records cut from the top and everything else from the bottom, and two
// recovery passes when nothing fits.
#include "spm_impl.h"
#include <errno.h>

namespace spm {

namespace {

constexpr unsigned kcMsStaleFirst = 299999;
constexpr unsigned kcMsStaleSecond = 14999;
constexpr unsigned kcSigKeep = 4;

char *blockEnd()
{
    return (char *)gpSPMHdr + gpSPMHdr->cb;
}

unsigned chunkSize(SpmChunk *pChunk)
{
    return unsigned((pChunk->pNext ? (char *)pChunk->pNext : blockEnd()) - (char *)pChunk);
}

// 1 when the cbWrite bytes at pv lie inside the block: a split places its
// new chunk by the free chunk's cb, which a damaged block may have wrong.
bool fitsBlock(const void *pv, unsigned cbWrite)
{
    return valid(pv) && uintptr_t(pv) - uintptr_t(gpSPMHdr) + cbWrite <= gpSPMHdr->cb;
}

// The assertion on a split's new chunk, covering the bytes it will write.
#define SPM_CHECK_NEW(p, cbWrite)                                                  \
    __LIBC_LOG_ASSERT(nullptr, __LIBC_LOG_GRP_BACK_SPM, fitsBlock(p, cbWrite),     \
                      "Invalid pointer %p. expr='%s'\n", (void *)(p), "pNew")

void freeUnlink(SpmChunkFree *pFree)
{
    __LIBC_PSPMHEADER pHdr = gpSPMHdr;
    if (pFree->pPrev)
        pFree->pPrev->pNext = pFree->pNext;
    else
        pHdr->pPoolFreeHead = pFree->pNext;
    if (pFree->pNext)
        pFree->pNext->pPrev = pFree->pPrev;
    else
        pHdr->pPoolFreeTail = pFree->pPrev;
}

void *allocSub(unsigned cb)
{
    __LIBC_PSPMHEADER pHdr = gpSPMHdr;
    SpmChunkFree *pFree;
    const bool fProcess = cb == pHdr->cbProcess;
    if (fProcess) {
        for (pFree = pHdr->pPoolFreeTail; pFree; pFree = pFree->pPrev) {
            SPM_CHECK_PTR(pFree->pPrev, "pFree->pPrev");
            if (!validOrNull(pFree->pPrev))
                return nullptr;
            if (pFree->cb >= cb)
                break;
        }
    } else {
        for (pFree = pHdr->pPoolFreeHead; pFree; pFree = pFree->pNext) {
            SPM_CHECK_PTR(pFree->pNext, "pFree->pNext");
            if (!validOrNull(pFree->pNext))
                return nullptr;
            if (pFree->cb >= cb)
                break;
        }
    }
    if (!pFree)
        return nullptr;
    SPM_CHECK_PTR(pFree->core.pNext, "pFree->core.pNext");
    SPM_CHECK_PTR(pFree->core.pPrev, "pFree->core.pPrev");
    if (!validOrNull(pFree->core.pNext) || !validOrNull(pFree->core.pPrev))
        return nullptr;

    if (pFree->cb < cb + 24) {
        freeUnlink(pFree);
        pHdr->cbFree -= pFree->cb;
        return &pFree->core + 1;
    }

    if (fProcess) {
        // The new chunk is the top end of the free one.
        SpmChunk *pNew = (SpmChunk *)((char *)pFree + pFree->cb - cb);
        SPM_CHECK_NEW(pNew, cb + 8);
        if (!fitsBlock(pNew, cb + 8))
            return nullptr;
        pNew->pPrev = &pFree->core;
        pNew->pNext = pFree->core.pNext;
        SPM_CHECK_PTR(pNew->pNext, "pNew->core.pNext");
        SPM_CHECK_PTR(pNew->pPrev, "pNew->core.pPrev");
        if (pNew->pNext)
            pNew->pNext->pPrev = pNew;
        else
            pHdr->pPoolTail = pNew;
        pFree->core.pNext = pNew;
        pFree->cb -= cb + 8;
        pHdr->cbFree -= cb + 8;
        return pNew + 1;
    }

    // The free chunk's bottom is handed out; the rest is a new free chunk
    // that takes its place in the free list.
    SpmChunkFree *pNew = (SpmChunkFree *)((char *)pFree + cb + 8);
    SPM_CHECK_NEW(pNew, sizeof(SpmChunkFree));
    if (!fitsBlock(pNew, sizeof(SpmChunkFree)))
        return nullptr;
    pNew->core.pPrev = &pFree->core;
    pNew->core.pNext = pFree->core.pNext;
    SPM_CHECK_PTR(pNew->core.pNext, "pNew->core.pNext");
    SPM_CHECK_PTR(pNew->core.pPrev, "pNew->core.pPrev");
    if (pNew->core.pNext)
        pNew->core.pNext->pPrev = &pNew->core;
    else
        pHdr->pPoolTail = &pNew->core;
    pFree->core.pNext = &pNew->core;
    pNew->pPrev = pFree->pPrev;
    pNew->pNext = pFree->pNext;
    if (pNew->pPrev)
        pNew->pPrev->pNext = pNew;
    else
        pHdr->pPoolFreeHead = pNew;
    if (pNew->pNext)
        pNew->pNext->pPrev = pNew;
    else
        pHdr->pPoolFreeTail = pNew;
    pNew->cb = pFree->cb - (cb + 8);
    pHdr->cbFree -= cb + 8;
    return &pFree->core + 1;
}

// Returns every record of the free-state list to the pool.
void freeStateRelease()
{
    __LIBC_PSPMHEADER pHdr = gpSPMHdr;
    while (__LIBC_PSPMPROCESS pProcess = pHdr->apHeads[__LIBC_PROCSTATE_FREE]) {
        SPM_CHECK_PTR(pProcess, "pProcess");
        if (!valid(pProcess))
            break;
        pHdr->apHeads[__LIBC_PROCSTATE_FREE] = pProcess->pNext;
        if (pProcess->pNext)
            pProcess->pNext->pPrev = nullptr;
        pProcess->enmState = -1;
        free(pProcess);
    }
}

void notifyCacheRelease()
{
    __LIBC_PSPMHEADER pHdr = gpSPMHdr;
    while (__LIBC_PSPMCHILDNOTIFY pNotify = pHdr->pChildNotifyFreeHead) {
        if (!valid(pNotify))
            break;
        pHdr->pChildNotifyFreeHead = pNotify->pNext;
        free(pNotify);
    }
}

void sigCacheTrim(unsigned cKeep)
{
    __LIBC_PSPMHEADER pHdr = gpSPMHdr;
    while (pHdr->cSigFree > cKeep && pHdr->pSigFreeHead && valid(pHdr->pSigFreeHead)) {
        __libc_SPMSignal *pSig = pHdr->pSigFreeHead;
        pHdr->pSigFreeHead = pSig->pNext;
        pHdr->cSigFree--;
        free(pSig);
    }
}

}  // namespace

// Drops the inheritance packages of alive processes whose records are
// older than cMsAge: their children took what they wanted long ago.
void dropOldPackages(unsigned cMsAge)
{
    unsigned uNow = msNow();
    for (__LIBC_PSPMPROCESS p = gpSPMHdr->apHeads[__LIBC_PROCSTATE_ALIVE]; p && valid(p); p = p->pNext) {
        if (p->pInherit && uNow - p->uTimestamp > cMsAge) {
            __LIBC_PSPMINHERIT pInherit = xchg(&p->pInherit, (__LIBC_PSPMINHERIT) nullptr);
            if (pInherit) {
                free(pInherit);
                postNotify();
            }
        }
    }
}

void *alloc(unsigned cb)
{
    // A size beyond the block can never be served, and near 4 GB its
    // rounding would wrap to a tiny chunk.
    if (!cb || cb > gpSPMHdr->cb)
        return nullptr;
    cb = cb <= 16 ? 16 : (cb + 7) & ~7u;
    if (void *pv = allocSub(cb))
        return pv;

    check(0, 1);
    collectEmbryos(-1, kcMsStaleFirst, 0);
    freeStateRelease();
    dropOldPackages(kcMsStaleFirst);
    notifyCacheRelease();
    if (void *pv = allocSub(cb))
        return pv;

    collectEmbryos(-1, kcMsStaleSecond, ~0u);
    dropOldPackages(kcMsStaleSecond);
    sigCacheTrim(kcSigKeep);
    return nullptr;
}

int free(void *pv)
{
    if (!pv)
        return 0;
    __LIBC_PSPMHEADER pHdr = gpSPMHdr;
    if (!valid(pv) || uintptr_t(pv) < uintptr_t(pHdr) + kcbHeaderArea + sizeof(SpmChunk) || (uintptr_t(pv) & 7)) {
        setErrno(EINVAL);
        return -1;
    }
    SpmChunk *pChunk = (SpmChunk *)pv - 1;
    // Only the start of a chunk handed out by the pool is accepted: its
    // links must agree with its neighbours'.
    if (!validOrNull(pChunk->pNext) || !validOrNull(pChunk->pPrev)
        || (pChunk->pNext && (pChunk->pNext <= pChunk || pChunk->pNext->pPrev != pChunk))
        || (pChunk->pPrev ? pChunk->pPrev->pNext != pChunk : pHdr->pPoolHead != pChunk)) {
        setErrno(EINVAL);
        return -1;
    }

    SpmChunkFree *pLeft = pHdr->pPoolFreeTail;
    while (pLeft && (void *)pLeft > (void *)pChunk) {
        SPM_CHECK_PTR(pLeft->pPrev, "pLeft->pPrev");
        if (!validOrNull(pLeft->pPrev))
            break;
        pLeft = pLeft->pPrev;
    }
    if ((void *)pLeft == (void *)pChunk) {
        setErrno(EINVAL);
        return -1;
    }
    SPM_CHECK_PTR(pLeft, "pLeft");

    SpmChunkFree *pRight = pLeft ? pLeft->pNext : pHdr->pPoolFreeHead;
    SpmChunkFree *pResult;
    if (pLeft && pLeft->core.pNext == pChunk) {
        pHdr->cbFree -= pLeft->cb;
        pLeft->core.pNext = pChunk->pNext;
        if (pChunk->pNext)
            pChunk->pNext->pPrev = &pLeft->core;
        else
            pHdr->pPoolTail = &pLeft->core;
        pResult = pLeft;
    } else {
        pResult = (SpmChunkFree *)pChunk;
        pResult->pPrev = pLeft;
        pResult->pNext = pRight;
        if (pLeft)
            pLeft->pNext = pResult;
        else
            pHdr->pPoolFreeHead = pResult;
        if (pRight)
            pRight->pPrev = pResult;
        else
            pHdr->pPoolFreeTail = pResult;
    }
    SPM_CHECK_PTR(pRight, "pLeft->pNext");
    if (pRight && valid(pRight) && pResult->core.pNext == &pRight->core) {
        pHdr->cbFree -= pRight->cb;
        pResult->core.pNext = pRight->core.pNext;
        if (pRight->core.pNext)
            pRight->core.pNext->pPrev = &pResult->core;
        else
            pHdr->pPoolTail = &pResult->core;
        pResult->pNext = pRight->pNext;
        if (pRight->pNext)
            pRight->pNext->pPrev = pResult;
        else
            pHdr->pPoolFreeTail = pResult;
    }
    pResult->cb = chunkSize(&pResult->core) - sizeof(SpmChunk);
    pHdr->cbFree += pResult->cb;
    return 0;
}

}  // namespace spm

using namespace spm;

extern "C" {

void *__libc_spmAllocLocked(unsigned cb)
{
    return alloc(cb);
}

int __libc_spmFreeLocked(void *pv)
{
    return free(pv);
}

void *__libc_spmAlloc(unsigned cb)
{
    Lock lock;
    if (lock.rc) {
        setErrno(-lock.rc);
        return nullptr;
    }
    return alloc(cb);
}

int __libc_spmFree(void *pv)
{
    Lock lock;
    if (lock.rc) {
        setErrno(-lock.rc);
        return -1;
    }
    return free(pv);
}

}  // extern "C"
