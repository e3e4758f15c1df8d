// Stands in until the heap allocator lands: a small size-class allocator
// over DosAllocMem, with a low heap (below 512 MB) and a high heap (above
// it when the system has such memory), and the heap vote of the modules.
#include "libc.h"
#include <errno.h>

namespace {

// Serves blocks from power-of-two size classes in two heaps, each with its own spin lock, free
// lists and an arena carved from front to back. A request too large for the classes gets a memory
// object of its own. The header before a block records its class and heap, which is how free and
// realloc know where it belongs. The modules' votes choose the heap of the std functions, which
// use the low one until voting ends.
struct BlockHeader {
    unsigned uMagic;
    unsigned iClass;        // size class, kDirect for a memory object of its own
    unsigned iHeap;
    unsigned cbUser;
};
static_assert(sizeof(BlockHeader) == 16);

constexpr unsigned kMagic = 0x5a48504c;
constexpr unsigned kMinShift = 4;                   // 16 bytes, header included
constexpr unsigned kClasses = 13;                   // up to 64 KB
constexpr unsigned kDirect = 0xffff;
constexpr unsigned kArenaSize = 1024 * 1024;

struct FreeBlock {
    FreeBlock *pNext;
};

struct Heap {
    volatile int fLock;
    char        *pchCur;
    char        *pchEnd;
    FreeBlock   *apFree[kClasses];
};

constinit Heap g_aHeaps[2] = {};                    // 0 low, 1 high
constinit int g_fVoteHigh = 1;
constinit int g_fVotingDone = 0;

// Holds the heap for the scope. It is not recursive: a thread that takes the same heap twice waits
// forever.
struct HeapLock {
    Heap &heap;
    explicit HeapLock(Heap &h) : heap(h)
    {
        unsigned cSpins = 0;
        while (__atomic_exchange_n(&heap.fLock, 1, __ATOMIC_ACQUIRE))
            if (++cSpins > 100)
                DosSleep(1);
    }
    ~HeapLock() { __atomic_store_n(&heap.fLock, 0, __ATOMIC_RELEASE); }
};

ULONG allocFlags(unsigned iHeap)
{
    ULONG fl = PAG_COMMIT | PAG_READ | PAG_WRITE;
    // Without memory above 512 MB the flag is left out, and the high heap is then filled from low
    // memory.
    if (iHeap == 1 && _sys_gcbVirtualAddressLimit)
        fl |= OBJ_ANY;
    return fl;
}

// The calloc family fails without touching errno.
void *allocFrom(unsigned iHeap, unsigned cb, bool fErrNo = true)
{
    // Leaves room for the header and for rounding up to a page, so neither sum below can wrap.
    if (cb > 0x7fffffffu - sizeof(BlockHeader) - 4095) {
        if (fErrNo)
            errno = ENOMEM;
        return nullptr;
    }
    unsigned cbTotal = cb + (unsigned)sizeof(BlockHeader);
    BlockHeader *pHdr;
    unsigned iClass = 0;
    // Finds the smallest class that holds header and data: 100 bytes make 116, which passes over
    // 64 and takes class 3, 128 bytes.
    while (iClass < kClasses && (1u << (iClass + kMinShift)) < cbTotal)
        iClass++;
    if (iClass == kClasses) {
        PVOID pv = nullptr;
        if (DosAllocMem(&pv, (cbTotal + 4095) & ~4095u, allocFlags(iHeap)) != NO_ERROR) {
            if (fErrNo)
                errno = ENOMEM;
            return nullptr;
        }
        pHdr = (BlockHeader *)pv;
        iClass = kDirect;
    } else {
        Heap &heap = g_aHeaps[iHeap];
        HeapLock lock(heap);
        unsigned cbClass = 1u << (iClass + kMinShift);
        if (heap.apFree[iClass]) {
            pHdr = (BlockHeader *)heap.apFree[iClass];
            heap.apFree[iClass] = heap.apFree[iClass]->pNext;
        } else {
            // The largest class is 64 KB, so a fresh arena has room for any block.
            if (!heap.pchCur || (unsigned)(heap.pchEnd - heap.pchCur) < cbClass) {
                PVOID pv = nullptr;
                if (DosAllocMem(&pv, kArenaSize, allocFlags(iHeap)) != NO_ERROR) {
                    if (fErrNo)
                        errno = ENOMEM;
                    return nullptr;
                }
                heap.pchCur = (char *)pv;
                heap.pchEnd = heap.pchCur + kArenaSize;
            }
            pHdr = (BlockHeader *)heap.pchCur;
            heap.pchCur += cbClass;
        }
    }
    pHdr->uMagic = kMagic;
    pHdr->iClass = iClass;
    pHdr->iHeap = iHeap;
    pHdr->cbUser = cb;
    return pHdr + 1;
}

BlockHeader *headerOf(void *pv)
{
    BlockHeader *pHdr = (BlockHeader *)pv - 1;
    // A class block still on a free list has lost its magic, so freeing it again also ends here.
    if (pHdr->uMagic != kMagic)
        __libc_Back_panic(0, nullptr, "LIBC heap: %p is not a heap block\n", pv);
    return pHdr;
}

unsigned capacity(const BlockHeader *pHdr)
{
    if (pHdr->iClass == kDirect)
        return pHdr->cbUser;
    return (1u << (pHdr->iClass + kMinShift)) - (unsigned)sizeof(BlockHeader);
}

unsigned defaultHeap()
{
    return g_fVotingDone && g_fVoteHigh && _sys_gcbVirtualAddressLimit ? 1 : 0;
}

void *clearedFrom(unsigned iHeap, unsigned c, unsigned cb)
{
    unsigned cbAll;
    if (__builtin_mul_overflow(c, cb, &cbAll))
        return nullptr;
    char *pch = (char *)allocFrom(iHeap, cbAll, false);
    // A block from a free list still holds old data, so it must be cleared.
    if (pch)
        for (unsigned i = 0; i < cbAll; i++)
            pch[i] = 0;
    return pch;
}

}  // namespace

extern "C" {

void *_hmalloc(unsigned cb)
{
    return allocFrom(1, cb);
}

void *_hcalloc(unsigned c, unsigned cb)
{
    return clearedFrom(1, c, cb);
}

void *_lmalloc(unsigned cb)
{
    return allocFrom(0, cb);
}

void *_std_malloc(unsigned cb)
{
    return allocFrom(defaultHeap(), cb);
}

void *_std_calloc(unsigned c, unsigned cb)
{
    return clearedFrom(defaultHeap(), c, cb);
}

void _std_free(void *pv)
{
    if (!pv)
        return;
    BlockHeader *pHdr = headerOf(pv);
    pHdr->uMagic = 0;
    if (pHdr->iClass == kDirect) {
        DosFreeMem(pHdr);
        return;
    }
    Heap &heap = g_aHeaps[pHdr->iHeap];
    HeapLock lock(heap);
    FreeBlock *pFree = (FreeBlock *)pHdr;
    pFree->pNext = heap.apFree[pHdr->iClass];
    // The link just stored covers only the header's first four bytes, so iClass is still intact
    // here.
    heap.apFree[pHdr->iClass] = pFree;
}

void *_std_realloc(void *pv, unsigned cb)
{
    if (!pv)
        return _std_malloc(cb);
    BlockHeader *pHdr = headerOf(pv);
    // A class block grows within its slack: 100 bytes can become 112 in place, but 113 moves. A
    // direct block moves even to shrink.
    if (cb <= capacity(pHdr) && pHdr->iClass != kDirect) {
        pHdr->cbUser = cb;
        return pv;
    }
    // The new block comes from the old one's heap, not the default one. On failure the old block
    // stays valid. No lock is held here, as allocating and freeing each take it themselves.
    char *pchNew = (char *)allocFrom(pHdr->iHeap, cb);
    if (!pchNew)
        return nullptr;
    unsigned cbCopy = pHdr->cbUser < cb ? pHdr->cbUser : cb;
    for (unsigned i = 0; i < cbCopy; i++)
        pchNew[i] = ((const char *)pv)[i];
    _std_free(pv);
    return pchNew;
}

void __libc_HeapVote(int fHighMem)
{
    // One vote against high memory decides for the whole process, and votes after the end of
    // voting change nothing.
    if (!g_fVotingDone && !fHighMem)
        g_fVoteHigh = 0;
}

void __libc_HeapEndVoting(void)
{
    g_fVotingDone = 1;
}

}  // extern "C"
