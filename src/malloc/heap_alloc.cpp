// Allocation: crumbs from crates for requests up to 20 bytes, lumps cut
// from the free-lump buckets otherwise, and growth through alloc_fun.
#include "heap.h"

namespace {

constexpr size_t kCrateBytes = 8000;

// Crumbs sit at fixed places, so one that fails here is passed over, not shifted; the tile test
// applies only with _UMFI_TILED.
bool blockFits(void *pv, size_t size, size_t align, unsigned flags)
{
    if (!_UM_IS_ALIGNED(pv, align))
        return false;
    return !(flags & _UMFI_TILED) || _um_tile_ok(pv, size);
}

void *crumbTake(struct _um_crumb *crumb, size_t size, unsigned flags)
{
    crumb->x.used.size = size;
    void *pv = crumb->x.used.data;
    if (flags & _UMFI_ZERO)
        memset(pv, 0, size);
    return pv;
}

// Reuses the first fitting free crumb, else opens the next slot of the head crate; older crates
// have no unopened slots. A misfit changes nothing.
void *crumbAlloc(struct _um_crateset *set, size_t size, size_t align, unsigned flags)
{
    for (struct _um_crumb *crumb = set->crumb_head; crumb; crumb = crumb->x.free.next) {
        struct _um_crate *crate = _PTR_FROM_UMINT(crumb->x.free.parent_crate, struct _um_crate);
        _UM_ASSERT(_UM_CRUMB_STATUS(crumb) == _UMS_FREE);
        _UM_ASSERT(crate->magic == _UM_MAGIC_CRATE);
        _UM_ASSERT(crate->parent_crateset == set);
        _UM_ASSERT(crate->used < crate->max);
        if (!blockFits(crumb->x.used.data, size, align, flags))
            continue;
        um::crumbUnlink(set, crumb);
        crate->used++;
        crumb->x.used.parent_crate = (uintptr_t)crate | _UMS_USER;
        return crumbTake(crumb, size, flags);
    }
    struct _um_crate *crate = set->crate_head;
    if (crate && crate->init < crate->max) {
        struct _um_crumb *crumb = _um_crate_slot(crate, crate->init);
        if (!blockFits(crumb->x.used.data, size, align, flags))
            return nullptr;
        crumb->x.used.parent_crate = (uintptr_t)crate | _UMS_USER;
        crate->init++;
        crate->used++;
        return crumbTake(crumb, size, flags);
    }
    return nullptr;
}

// Adds a crate only when the set has neither a free crumb nor an unopened slot. NULL is not final:
// _um_alloc_no_lock then tries a lump.
void *cratesetAlloc(struct _uheap *h, struct _um_crateset *set, size_t size, size_t align, unsigned flags)
{
    void *pv = crumbAlloc(set, size, align, flags);
    if (pv)
        return pv;
    // Crumbs exist but failed the alignment or tile test. Another crate here would leave a partly
    // opened one behind the head, which checkCratesets rejects.
    if (set->crumb_head || (set->crate_head && set->crate_head->init < set->crate_head->max))
        return nullptr;
    // Each slot takes 8 bytes beyond crumb_size. With crumb_size 20, 8000 / 28 gives 285 slots, so
    // 7980 bytes plus the crate header.
    unsigned cCrumbs = (unsigned)(kCrateBytes / (set->crumb_size + 8));
    size_t cbCrate = cCrumbs * (set->crumb_size + 8) + sizeof(struct _um_crate);
    // The crate is itself a lump, so this may grow the heap; _UMFI_CRATE marks its header as a
    // crate, not a user block.
    struct _um_crate *crate = (struct _um_crate *)_um_lump_alloc(h, cbCrate, 8, _UMFI_CRATE);
    if (!crate)
        return nullptr;
    crate->magic = _UM_MAGIC_CRATE;
    crate->parent_crateset = set;
    crate->parent_heap = h;
    crate->crumb_size = set->crumb_size;
    crate->max = cCrumbs;
    crate->init = 0;
    crate->used = 0;
    crate->next = set->crate_head;
    set->crate_head = crate;
    h->n_crates++;
    h->max_crumbs += cCrumbs;
    return crumbAlloc(set, size, align, flags);
}

// Lumps of the request's own class looked at before the classes above,
// where every lump is large enough: a class holding many lumps a little
// too small is then not walked on every request.
constexpr unsigned kOwnClassScan = 8;

// Cuts the block out of the free lump when it fits there; NULL otherwise,
// with nothing changed.
void *lumpTake(struct _uheap *h, int b, struct _um_lump *olump, size_t size, size_t rsize, size_t align,
               unsigned flags)
{
    _UM_ASSERT(_UM_LUMP_STATUS(olump) == _UMS_FREE);
    size_t osize = _um_lump_footprint(olump);
    if (osize < rsize)
        return nullptr;
    // The data address is aligned, not the header. With uData 0x10020 and align 64, uBlock is
    // 0x10040 and the 32 bytes of diff become a free lump in front.
    uintptr_t uData = (uintptr_t)olump + _UM_LUMP_HEADER_SIZE;
    uintptr_t uBlock = _UM_ROUND_UP(uData, align);
    size_t diff = uBlock - uData;
    _UM_ASSERT(diff % _UM_PAGE_SIZE == 0);
    if (osize < rsize + diff)
        return nullptr;
    if (flags & _UMFI_TILED) {
        // The block must end at or below 512 MB; the sum is taken in 64 bits so that it cannot
        // wrap.
        if ((unsigned long long)uBlock + size > 0x20000000ull)
            return nullptr;
        if (!_um_tile_ok((void *)uBlock, size)) {
            // Moves the block to the next 64 KB boundary, for example from 0x1FFC0 to 0x20000, so
            // the room and limit tests must be repeated.
            uBlock = _UM_ROUND_UP(uBlock, 0x10000);
            diff = uBlock - uData;
            if (osize < rsize + diff || (unsigned long long)uBlock + size > 0x20000000ull)
                return nullptr;
        }
        _UM_ASSERT(_um_tile_ok((void *)uBlock, size));
    }
    // Read now, because with diff 0 the new header overwrites this field.
    struct _um_seg *seg = _PTR_FROM_UMINT(olump->parent_seg, struct _um_seg);
    um::unlink(&h->buckets[b], olump);
    struct _um_lump *lump = (struct _um_lump *)((char *)olump + diff);
    lump->parent_seg = (uintptr_t)seg | ((flags & _UMFI_CRATE) ? _UMS_CRATE : _UMS_USER);
    // The size goes into the header and again into the last 4 bytes of the block, so rsize has to
    // cover both ends.
    lump->size = size;
    *(size_t *)((char *)lump + rsize - 4) = size;
    // With osize 256, diff 32 and rsize 96, a tail of 128 bytes becomes free again; an exact fit
    // leaves none.
    size_t cbTail = osize - diff - rsize;
    if (cbTail)
        um::makeFree(h, (struct _um_lump *)((char *)lump + rsize), seg, cbTail);
    if (diff)
        um::makeFree(h, olump, seg, diff);
    void *pv = (void *)uBlock;
    if (flags & _UMFI_ZERO)
        memset(pv, 0, size);
    return pv;
}

}  // namespace

extern "C" {

// Searches without growing the heap. For an rsize of 96 the own class spans 64 to 127 bytes, so a
// lump there may be too small; the next class starts at 128.
void *_um_lump_alloc_noexpand(struct _uheap *h, size_t size, size_t align, unsigned flags)
{
    size_t rsize = _um_lump_rsize(size);
    if (!rsize || rsize >= _UM_MAX_RSIZE)
        return nullptr;
    int b0 = um::bucketOf(rsize);
    struct _um_lump *olump = h->buckets[b0].head;
    void *pv;
    for (unsigned c = 0; olump && c < kOwnClassScan; c++, olump = olump->x.free.next)
        if ((pv = lumpTake(h, b0, olump, size, rsize, align, flags)))
            return pv;
    for (int b = b0 + 1; b < _UM_BUCKETS; b++)
        for (struct _um_lump *p = h->buckets[b].head; p; p = p->x.free.next)
            if ((pv = lumpTake(h, b, p, size, rsize, align, flags)))
                return pv;
    // olump still points where the limited scan stopped, so the rest of the own class is tried
    // before giving up.
    for (; olump; olump = olump->x.free.next)
        if ((pv = lumpTake(h, b0, olump, size, rsize, align, flags)))
            return pv;
    return nullptr;
}

namespace {

// One growth step: 1 when alloc_fun gave at least size bytes, 0 when it
// gave less (and the heap took it), -1 when nothing was added.
int heapExpand2(struct _uheap *h, size_t size)
{
    size_t cb = size;
    int fClean = 0;
    void *pv = h->alloc_fun(h, &cb, &fClean);
    if (!pv)
        return -1;
    if (!_um_addmem_nolock(h, pv, cb, fClean)) {
        _um_give_back(h, pv, cb);
        return -1;
    }
    return cb >= size ? 1 : 0;
}

}  // namespace

int _um_heap_expand(struct _uheap *h, size_t size, size_t align)
{
    if (!h->alloc_fun)
        return 0;
    size_t rsize;
    if (align <= 15)
        rsize = _um_lump_rsize(size);
    else {
        // Adds slack for alignment and rounds down to 32: size 100 with align 64 gives 239, so
        // 224. The 64-bit sum keeps a huge size from wrapping to a small one.
        unsigned long long cb = (unsigned long long)size + align + align / 2 + 12 + 31;
        rsize = cb >= _UM_MAX_RSIZE ? _UM_MAX_RSIZE : (size_t)cb & ~(size_t)31;
    }
    if (!rsize || rsize >= _UM_MAX_RSIZE)
        return 0;
    int rc = heapExpand2(h, rsize + 512);
    // The short first piece has already joined the heap, so one more is requested; after -1 there
    // is no second try.
    if (rc == 0)
        rc = heapExpand2(h, rsize + 512);
    return rc > 0;
}

void *_um_lump_alloc(struct _uheap *h, size_t size, size_t align, unsigned flags)
{
    if (!_um_lump_rsize(size))
        return nullptr;
    void *pv = _um_lump_alloc_noexpand(h, size, align, flags);
    if (pv)
        return pv;
    // A tiled block may have to start on the next 64 KB boundary: ask for
    // enough room to place it there inside fresh memory.
    size_t alignGrow = align;
    if (flags & _UMFI_TILED) {
        // Size 0x5000 with align 16 doubles alignGrow up to 0x8000. align must not be 0, or the
        // loop would never end.
        size_t cbTile = size > 0x10000 ? 0x10000 : size;
        while (alignGrow < cbTile)
            alignGrow <<= 1;
    }
    if (!_um_heap_expand(h, size, alignGrow))
        return nullptr;
    return _um_lump_alloc_noexpand(h, size, align, flags);
}

// Runs with the heap lock held. Sizes 1 to 4 use crate set 0 and 17 to 20 use set 4; size 0 is
// sent to set 0 because size - 1 would wrap.
void *_um_alloc_no_lock(struct _uheap *h, size_t size, size_t align, unsigned flags)
{
    if (size <= 20 && h->n_cratesets) {
        struct _um_crateset *set = &h->cratesets[size ? (size - 1) / 4 : 0];
        void *pv = cratesetAlloc(h, set, size, align, flags);
        if (pv)
            return pv;
    }
    return _um_lump_alloc(h, size, align, flags);
}

namespace {

inline void checkHeap(struct _uheap *h)
{
    if (!h || h->magic != _UM_MAGIC_HEAP)
        _um_assert_failed("h->magic == _UM_MAGIC_HEAP", __FILE__, __LINE__);
}

// These functions leave errno as it was, whatever the growth callbacks
// (sbrk among them) do to it.
struct ErrnoKeeper {
    int iErrNo = errno;
    ~ErrnoKeeper() { errno = iErrNo; }
};

// count * size, or false when it overflows 32 bits.
inline bool product(size_t count, size_t size, size_t *pcb)
{
    return !__builtin_mul_overflow(count, size, pcb);
}

}  // namespace

void *_umalloc(Heap_t h, size_t size)
{
    checkHeap(h);
    void *pv;
    {
        _um_heap_guard guard(h);
        pv = _um_alloc_no_lock(h, size, _um_default_align(size), _um_heap_tiled(h) ? _UMFI_TILED : 0);
    }
    if (!pv)
        errno = ENOMEM;
    return pv;
}

void *_ucalloc(Heap_t h, size_t count, size_t size)
{
    checkHeap(h);
    size_t cb;
    if (!product(count, size, &cb))
        return nullptr;
    // Declared before the guard, so destroyed after it: errno is restored once the lock is
    // released.
    ErrnoKeeper keep;
    _um_heap_guard guard(h);
    return _um_alloc_no_lock(h, cb, _um_default_align(size), _UMFI_ZERO | (_um_heap_tiled(h) ? _UMFI_TILED : 0));
}

void *_utmalloc(Heap_t h, size_t size)
{
    checkHeap(h);
    // A high-memory heap is refused at once, because a tiled block must end within the first 512
    // MB.
    if (h->type & _HEAP_HIGHMEM)
        return nullptr;
    ErrnoKeeper keep;
    _um_heap_guard guard(h);
    return _um_alloc_no_lock(h, size, 4, _UMFI_TILED);
}

void *_utcalloc(Heap_t h, size_t count, size_t size)
{
    checkHeap(h);
    size_t cb;
    if ((h->type & _HEAP_HIGHMEM) || !product(count, size, &cb))
        return nullptr;
    ErrnoKeeper keep;
    _um_heap_guard guard(h);
    return _um_alloc_no_lock(h, cb, 4, _UMFI_TILED | _UMFI_ZERO);
}

}  // extern "C"
