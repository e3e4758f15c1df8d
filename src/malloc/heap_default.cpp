// The default heaps: the low heap over the process break, the high heap
// over memory above 512 MB, and the regular and tiled heaps chosen from
// them; the modules' vote on whether malloc may use high memory.
#include "heap.h"
#include "thread.h"

extern "C" {

// constinit sets these to NULL at compile time, so code that allocates before static constructors
// have run finds a defined value.
constinit struct _uheap *_um_low_heap = nullptr;
constinit struct _uheap *_um_high_heap = nullptr;
constinit struct _uheap *_um_regular_heap = nullptr;
constinit struct _uheap *_um_tiled_heap = nullptr;

}  // extern "C"

namespace {

enum HeapVote : unsigned {
    enmHigh = 0,        // voting, nobody against
    enmLow = 1,         // voting, somebody against
    enmResultLow = 2,   // over: the regular heap is the low heap
    enmResultHigh = 4,  // over: the regular heap is the high heap
};

// Moves from voting to a result and not back, since the exchanges below expect a voting state.
constinit volatile unsigned g_enmVote = enmHigh;
constinit _smutex g_smtxLow = 0;
constinit _smutex g_smtxHigh = 0;
constinit _smutex g_smtxRegular = 0;
constinit _smutex g_smtxTiled = 0;

struct SpinGuard {
    _smutex *p;
    explicit SpinGuard(_smutex *pSem) : p(pSem) { _smutex_request(p); }
    ~SpinGuard() { _smutex_release(p); }
};

// NULL while __libc_gpTLS is unset; callers then work without a heap cached per thread.
__LIBC_PTHREAD threadRecord()
{
    return __libc_gpTLS ? __libc_threadCurrent() : nullptr;
}

}  // namespace

extern "C" {

// The exchange succeeds only from enmHigh, so repeated objections and votes after the end change
// nothing. A vote in favour needs no write, as enmHigh is the starting state.
void __libc_HeapVote(int fHighOk)
{
    unsigned enm = enmHigh;
    if (!fHighOk)
        __atomic_compare_exchange_n(&g_enmVote, &enm, enmLow, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
}

// Turns enmHigh into enmResultHigh and enmLow into enmResultLow; once a result is set, a further
// call does nothing.
void __libc_HeapEndVoting(void)
{
    unsigned enm = g_enmVote;
    if (enm == enmHigh || enm == enmLow)
        __atomic_compare_exchange_n(&g_enmVote, &enm, enm == enmHigh ? enmResultHigh : enmResultLow, false,
                                    __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
}

int __libc_HeapGetResult(void)
{
    switch (g_enmVote) {
    case enmResultHigh:
        return 1;
    case enmResultLow:
        return 0;
    default:
        return -1;
    }
}

// The test for an existing heap is made under the semaphore, so two threads arriving together
// create one heap.
struct _uheap *_linitheap(void)
{
    SpinGuard guard(&g_smtxLow);
    if (_um_low_heap)
        return _um_low_heap;
    _uflags(0xC, 8);
    void *pv = _std_sbrk(0x10000);
    // sbrk reports failure as -1, not NULL.
    if (pv == (void *)-1)
        _um_abort("_linitheap: sbrk failed!\n");
    struct _uheap *h = _ucreate2(pv, 0x10000, 0, _HEAP_REGULAR, _um_default_alloc, _um_default_release,
                                 _um_default_expand, _um_default_shrink);
    if (!h)
        _um_abort("_linitheap: _ucreate2 failed!\n");
    if (_uopen(h) != 0)
        _um_abort("_linitheap: _uopen(%p) failed!\n", (void *)h);
    // Stored last and with release order, so a thread that loads the pointer with acquire order
    // also sees the finished heap.
    __atomic_store_n(&_um_low_heap, h, __ATOMIC_RELEASE);
    return h;
}

// Without high memory the low heap serves both roles, so the two globals can be equal and
// forkHeaps has to drop the duplicate.
struct _uheap *_hinitheap(void)
{
    if (!__libc_HasHighMem()) {
        struct _uheap *h = _linitheap();
        __atomic_store_n(&_um_high_heap, h, __ATOMIC_RELEASE);
        return h;
    }
    SpinGuard guard(&g_smtxHigh);
    if (_um_high_heap)
        return _um_high_heap;
    size_t cb = 0x10000;
    int fClean = 1;
    // The call takes cb and fClean by address, and the heap is created with whatever values it
    // leaves there.
    void *pv = __libc_HimemDefaultAlloc(nullptr, &cb, &fClean);
    if (!pv)
        _um_abort("_hinitheap: __libc_HimemDefaultAlloc failed!\n");
    struct _uheap *h = _ucreate2(pv, cb, fClean, _HEAP_REGULAR | _HEAP_HIGHMEM, __libc_HimemDefaultAlloc,
                                 __libc_HimemDefaultRelease, __libc_HimemDefaultExpand, nullptr);
    if (!h)
        _um_abort("_hinitheap: _ucreate2 failed!\n");
    if (_uopen(h) != 0)
        _um_abort("_hinitheap: _uopen(%p) failed!\n", (void *)h);
    __atomic_store_n(&_um_high_heap, h, __ATOMIC_RELEASE);
    return h;
}

struct _uheap *_um_init_default_regular_heap(void)
{
    __LIBC_PTHREAD pThrd = threadRecord();
    if (pThrd && pThrd->pRegularHeap)
        return (struct _uheap *)pThrd->pRegularHeap;
    int iResult = __libc_HeapGetResult();
    // While voting is open the low heap serves, but it is recorded neither globally nor for the
    // thread, so a later call can still pick the high heap.
    if (iResult < 0)
        return _um_low();
    struct _uheap *h;
    {
        SpinGuard guard(&g_smtxRegular);
        if (!_um_regular_heap)
            _um_regular_heap = iResult ? _hinitheap() : _linitheap();
        h = _um_regular_heap;
    }
    // Later _um_regular calls on this thread can return this heap without taking a semaphore.
    if (pThrd)
        pThrd->pRegularHeap = h;
    return h;
}

// The vote plays no part here: tiled blocks must lie below 512 MB, so the low heap is used.
struct _uheap *_um_init_default_tiled_heap(void)
{
    __LIBC_PTHREAD pThrd = threadRecord();
    if (pThrd && pThrd->pTiledHeap)
        return (struct _uheap *)pThrd->pTiledHeap;
    struct _uheap *h;
    {
        SpinGuard guard(&g_smtxTiled);
        if (!_um_tiled_heap)
            _um_tiled_heap = _um_low();
        h = _um_tiled_heap;
    }
    if (pThrd)
        pThrd->pTiledHeap = h;
    return h;
}

struct _uheap *_um_regular(void)
{
    __LIBC_PTHREAD pThrd = __libc_threadCurrentNoAuto();
    if (pThrd && pThrd->pRegularHeap)
        return (struct _uheap *)pThrd->pRegularHeap;
    return _um_init_default_regular_heap();
}

struct _uheap *_um_tiled(void)
{
    __LIBC_PTHREAD pThrd = __libc_threadCurrentNoAuto();
    if (pThrd && pThrd->pTiledHeap)
        return (struct _uheap *)pThrd->pTiledHeap;
    return _um_init_default_tiled_heap();
}

// Returns the previous default and replaces it for the calling thread only; a NULL argument just
// asks. A wrong magic returns NULL and changes nothing.
Heap_t _udefault(Heap_t h)
{
    __LIBC_PTHREAD pThrd = threadRecord();
    struct _uheap *hOld = pThrd && pThrd->pRegularHeap ? (struct _uheap *)pThrd->pRegularHeap : _um_regular_heap;
    if (h) {
        if (h->magic != _UM_MAGIC_HEAP)
            return nullptr;
        if (pThrd)
            pThrd->pRegularHeap = h;
    }
    return hOld;
}

// Follows the rules of _udefault; the result is NULL if no tiled heap has been chosen yet.
Heap_t _utdefault(Heap_t h)
{
    __LIBC_PTHREAD pThrd = threadRecord();
    struct _uheap *hOld = pThrd && pThrd->pTiledHeap ? (struct _uheap *)pThrd->pTiledHeap : _um_tiled_heap;
    if (h) {
        if (h->magic != _UM_MAGIC_HEAP)
            return nullptr;
        if (pThrd)
            pThrd->pTiledHeap = h;
    }
    return hOld;
}

}  // extern "C"
