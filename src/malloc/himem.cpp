// Memory above 512 MB for the high heap: address space reserved in 16 MB
// chunks and committed in 64 KB steps; the chunk records live in pools of
// their own, committed a page at a time.
#include "heap.h"

namespace {

// One reserved range. Its committed part runs from pv, so the first uncommitted byte is pv + cb -
// cbUncommitted; alloc, expand and release all rely on this. pNext links the record on the chunk
// list or, when unused, on its pool's free list.
struct _HighChunk {
    struct _HighChunk *pNext;
    void              *pv;
    size_t             cb;
    size_t             cbUncommitted;  // at the end of the range
};
static_assert(sizeof(_HighChunk) == 16);

// Sixteen bytes of header and 4094 records of 16 bytes fill 64 KB less 16 bytes. A pool starts on
// a 64 KB boundary, which poolOf depends on.
struct _HighChunkPool {
    struct _HighChunkPool *pNext;
    struct _HighChunk     *pFreeHead;
    int                    iUnitialized;   // next never-used record, -1 when none
    int                    cChunks;
    struct _HighChunk      aChunks[4094];
};
static_assert(sizeof(_HighChunkPool) == 0x10000 - 16);

constexpr size_t kPoolSize = 0x10000;
constexpr size_t kChunkSize = 0x1000000;
constexpr size_t kCommitUnit = 0x10000;
constexpr size_t kPage = 0x1000;
// Without PAG_COMMIT this only reserves addresses; OBJ_ANY allows them above 512 MB.
constexpr ULONG kReserveFlags = PAG_READ | PAG_WRITE | OBJ_ANY | DOSEX_FLAG_TRACK;

// These three change only with _sys_gmtxHimem held. The hint is the chunk where commitFromChunks
// starts looking; it must never point to a released chunk.
constinit _HighChunkPool *gpHimemPoolHead = nullptr;
constinit _HighChunk *gpHimemHead = nullptr;
constinit _HighChunk *gpHimemHint = nullptr;

bool commitPage(void *pv)
{
    return DosSetMem(pv, kPage, PAG_COMMIT | PAG_DEFAULT) == NO_ERROR;
}

// Commits [pv, pv + cb): at once, or failing that a page at a time.
bool commitRange(char *pch, size_t cb)
{
    if (DosSetMem(pch, cb, PAG_COMMIT | PAG_DEFAULT) == NO_ERROR)
        return true;
    for (size_t off = 0; off < cb; off += kPage) {
        // Pages already committed are passed over. On failure those committed so far stay
        // committed, and a later try finds them through this query.
        ULONG cbQuery = kPage, fl = 0;
        if (DosQueryMem(pch + off, &cbQuery, &fl) == NO_ERROR && (fl & PAG_COMMIT))
            continue;
        if (!commitPage(pch + off))
            return false;
    }
    return true;
}

// A chunk record, with _sys_gmtxHimem held from then on; NULL with the
// mutex not held.
_HighChunk *himemAllocChunk()
{
    // Success leaves the mutex held, so the caller can fill and link the record before others see
    // it; the caller must then release it.
    if (_fmutex_request(&_sys_gmtxHimem, _FMR_IGNINT) != 0)
        return nullptr;
    for (_HighChunkPool *pPool = gpHimemPoolHead; pPool; pPool = pPool->pNext) {
        if (pPool->pFreeHead) {
            _HighChunk *pChunk = pPool->pFreeHead;
            pPool->pFreeHead = pChunk->pNext;
            pChunk->pNext = nullptr;
            return pChunk;
        }
        if (pPool->iUnitialized != -1) {
            // Records never straddle a page: the one starting a page is
            // the first to need it.
            _HighChunk *pChunk = &pPool->aChunks[pPool->iUnitialized];
            // Record 255 is the first on a page boundary, 16 + 255 * 16 being 4096. If its page
            // cannot be committed, the index stays put and the next pool is tried.
            if (_UM_IS_ALIGNED(pChunk, kPage) && !commitPage(pChunk))
                continue;
            if (++pPool->iUnitialized >= pPool->cChunks)
                pPool->iUnitialized = -1;
            return pChunk;
        }
    }
    void *pv = nullptr;
    if (DosAllocMemEx(&pv, kPoolSize, kReserveFlags) != NO_ERROR) {
        _fmutex_release(&_sys_gmtxHimem);
        return nullptr;
    }
    if (!commitPage(pv)) {
        DosFreeMemEx(pv);
        _fmutex_release(&_sys_gmtxHimem);
        return nullptr;
    }
    _HighChunkPool *pPool = (_HighChunkPool *)pv;
    pPool->pFreeHead = nullptr;
    pPool->cChunks = 4094;
    pPool->iUnitialized = 1;
    pPool->pNext = gpHimemPoolHead;
    gpHimemPoolHead = pPool;
    return &pPool->aChunks[0];
}

_HighChunkPool *poolOf(_HighChunk *pChunk)
{
    // DosAllocMemEx places objects on 64 KB boundaries, so clearing the low 16 bits of a record's
    // address gives its pool.
    return (_HighChunkPool *)((uintptr_t)pChunk & ~(kPoolSize - 1));
}

// The mutex must be held and the record already off the chunk list, since pNext is reused for the
// free list.
void himemFreeChunk(_HighChunk *pChunk)
{
    _HighChunkPool *pPool = poolOf(pChunk);
    pChunk->pv = nullptr;
    pChunk->cb = 0;
    pChunk->cbUncommitted = 0;
    pChunk->pNext = pPool->pFreeHead;
    pPool->pFreeHead = pChunk;
}

// Commits cbCommit bytes from a chunk with room (mutex held); NULL when
// none has it.
void *commitFromChunks(size_t *pcbCommit)
{
    for (_HighChunk *pChunk = gpHimemHint ? gpHimemHint : gpHimemHead; pChunk; pChunk = pChunk->pNext) {
        size_t cbCommit = *pcbCommit;
        if (pChunk->cbUncommitted < cbCommit)
            continue;
        // A rest under 64 KB is not left behind: with 0x28000 uncommitted and 0x20000 asked, all
        // 0x28000 are committed and reported back.
        if (pChunk->cbUncommitted - cbCommit < kCommitUnit)
            cbCommit = pChunk->cbUncommitted;
        char *pch = (char *)pChunk->pv + pChunk->cb - pChunk->cbUncommitted;
        if (!commitRange(pch, cbCommit))
            continue;
        pChunk->cbUncommitted -= cbCommit;
        gpHimemHint = pChunk->cbUncommitted ? pChunk : gpHimemHead;
        *pcbCommit = cbCommit;
        return pch;
    }
    return nullptr;
}

}  // namespace

extern "C" {

int __libc_HasHighMem(void)
{
    return _sys_gcbVirtualAddressLimit > 0x20000000u;
}

// On success *pcb holds the committed size, at least what was asked. *pfClean is set for a new
// chunk; memory from an existing chunk leaves it as the caller had it.
void *__libc_HimemDefaultAlloc(struct _uheap *h, size_t *pcb, int *pfClean)
{
    size_t cbReq = *pcb;
    size_t cbCommit = _UM_ROUND_UP(cbReq, kCommitUnit);
    if (cbCommit < cbReq)
        return nullptr;
    if (!gpHimemPoolHead) {
        // With no pool yet there are no chunks to search. Taking a record and freeing it creates
        // the first pool before the large range is reserved.
        _HighChunk *pChunk = himemAllocChunk();
        if (pChunk) {
            himemFreeChunk(pChunk);
            _fmutex_release(&_sys_gmtxHimem);
        }
    } else {
        if (_fmutex_request(&_sys_gmtxHimem, _FMR_IGNINT) != 0)
            return nullptr;
        size_t cb = cbCommit;
        void *pv = commitFromChunks(&cb);
        _fmutex_release(&_sys_gmtxHimem);
        if (pv) {
            *pcb = cb;
            return pv;
        }
    }

    size_t cbReserve = _UM_ROUND_UP(cbReq, kChunkSize);
    if (cbReserve < cbReq)
        return nullptr;
    void *pv = nullptr;
    APIRET rc = DosAllocMemEx(&pv, cbReserve, kReserveFlags);
    if (rc == ERROR_NOT_ENOUGH_MEMORY) {
        // With address space short, reserves about what is needed: a request of 0x20000 becomes
        // 0x30000 instead of 16 MB. The result is never below cbCommit, so cbUncommitted cannot
        // wrap.
        cbReserve = _UM_ROUND_UP(cbReq + 16, kCommitUnit);
        rc = DosAllocMemEx(&pv, cbReserve, kReserveFlags);
    }
    if (rc != NO_ERROR)
        return nullptr;
    if (!commitRange((char *)pv, cbCommit)) {
        DosFreeMemEx(pv);
        return nullptr;
    }
    _HighChunk *pChunk = himemAllocChunk();
    if (!pChunk) {
        DosFreeMemEx(pv);
        return nullptr;
    }
    pChunk->pv = pv;
    pChunk->cb = cbReserve;
    pChunk->cbUncommitted = cbReserve - cbCommit;
    pChunk->pNext = gpHimemHead;
    gpHimemHead = pChunk;
    gpHimemHint = pChunk;
    _fmutex_release(&_sys_gmtxHimem);
    *pcb = cbCommit;
    *pfClean = 1;
    return pv;
}

// Returns 1 with the new size, which may exceed the request, or 0 with *pnew_size unchanged.
int __libc_HimemDefaultExpand(struct _uheap *h, void *base, size_t old_size, size_t *pnew_size, int *pclean)
{
    size_t cbNeed = *pnew_size > old_size ? *pnew_size - old_size : 0;
    size_t cbCommit = _UM_ROUND_UP(cbNeed, kCommitUnit);
    if (!cbNeed || cbCommit < cbNeed || _fmutex_request(&_sys_gmtxHimem, _FMR_IGNINT) != 0)
        return 0;
    // Grows the piece in place when it ends at a chunk's committed end and
    // the chunk has the room.
    char *pchEnd = (char *)base + old_size;
    int fOk = 0;
    for (_HighChunk *pChunk = gpHimemHead; pChunk; pChunk = pChunk->pNext) {
        char *pchCommitted = (char *)pChunk->pv + pChunk->cb - pChunk->cbUncommitted;
        // A chunk with nothing committed has its committed end at pv and could touch the piece
        // from behind; the second test rules it out, so a piece does not grow into a foreign
        // chunk.
        if (pchEnd != pchCommitted || pchEnd <= (char *)pChunk->pv)
            continue;
        if (pChunk->cbUncommitted >= cbCommit) {
            if (pChunk->cbUncommitted - cbCommit < kCommitUnit)
                cbCommit = pChunk->cbUncommitted;
            if (commitRange(pchCommitted, cbCommit)) {
                pChunk->cbUncommitted -= cbCommit;
                if (!pChunk->cbUncommitted && gpHimemHint == pChunk)
                    gpHimemHint = gpHimemHead;
                *pnew_size = old_size + cbCommit;
                fOk = 1;
            }
        }
        break;
    }
    _fmutex_release(&_sys_gmtxHimem);
    return fOk;
}

// Works from the end of the range downwards, as it may span several chunks. Only memory that ends
// at a chunk's committed end can go; otherwise the loop stops and the rest stays committed.
void __libc_HimemDefaultRelease(struct _uheap *h, void *pv, size_t cb)
{
    if (_fmutex_request(&_sys_gmtxHimem, _FMR_IGNINT) != 0)
        return;
    char *pch = (char *)pv;
    while (cb) {
        char *pchEnd = pch + cb;
        _HighChunk **ppChunk = &gpHimemHead;
        while (*ppChunk && !(pchEnd > (char *)(*ppChunk)->pv && pchEnd <= (char *)(*ppChunk)->pv + (*ppChunk)->cb))
            ppChunk = &(*ppChunk)->pNext;
        _HighChunk *pChunk = *ppChunk;
        if (!pChunk || pchEnd != (char *)pChunk->pv + pChunk->cb - pChunk->cbUncommitted)
            break;
        // The range starts inside this chunk: its tail is decommitted and the chunk stays.
        if (pch > (char *)pChunk->pv) {
            if (DosSetMem(pch, cb, PAG_DECOMMIT) != NO_ERROR)
                for (size_t off = 0; off < cb; off += kPage)
                    DosSetMem(pch + off, kPage, PAG_DECOMMIT);
            pChunk->cbUncommitted += cb;
            break;
        }
        // Nothing of this chunk is used any more.
        *ppChunk = pChunk->pNext;
        if (gpHimemHint == pChunk)
            gpHimemHint = gpHimemHead;
        void *pvChunk = pChunk->pv;
        himemFreeChunk(pChunk);
        DosFreeMemEx(pvChunk);
        // What lies below this chunk is left for the next round: pch 0x40F00000 with 0x200000
        // bytes and a chunk at 0x41000000 leaves 0x100000.
        cb = (size_t)((char *)pvChunk - pch);
    }
    _fmutex_release(&_sys_gmtxHimem);
}

}  // extern "C"
