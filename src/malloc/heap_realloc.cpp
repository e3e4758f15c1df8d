// Resizing a block: in place where it fits, by growing into the free lump
// behind it (and the heap's newest segment through expand_fun), by moving
// down into a free lump before it, or by allocating anew and copying.
#include "heap.h"

namespace {

bool blockOk(void *pv, size_t size, size_t align, unsigned flags)
{
    return _UM_IS_ALIGNED(pv, align) && (!(flags & _UMFI_TILED) || _um_tile_ok(pv, size));
}

// Moves the block into a new one of the same heap (lock held); NULL when
// nothing is found, the old block then untouched.
void *moveBlock(struct _uheap *h, void *block, size_t cbOld, size_t new_size, size_t align, unsigned flags,
                bool fLumpOnly)
{
    flags &= ~_UMFI_NOMOVE;
    void *pvNew;
    if ((flags & _UMFI_TILED) && (h->type & _HEAP_HIGHMEM)) {
        // A heap above 512 MB has no tiled memory: the thread's tiled heap
        // takes the block (locked after this one, as at fork()).  A high
        // tiled heap, this one included, has none either, and its lock may
        // be held here already or be taken in the other order by another
        // thread: the block then stays where it is and the request fails.
        struct _uheap *hTiled = _um_tiled();
        if (hTiled->type & _HEAP_HIGHMEM)
            return nullptr;
        _um_heap_guard guard(hTiled);
        pvNew = _um_alloc_no_lock(hTiled, new_size, align, flags);
    } else
        pvNew = fLumpOnly ? _um_lump_alloc(h, new_size, align, flags) : _um_alloc_no_lock(h, new_size, align, flags);
    if (!pvNew)
        return nullptr;
    memcpy(pvNew, block, cbOld < new_size ? cbOld : new_size);
    _um_free_maybe_lock(block, 0);
    return pvNew;
}

void *crumbRealloc(struct _um_crate *crate, struct _um_crumb *crumb, size_t new_size, size_t align, unsigned flags)
{
    void *block = crumb->x.used.data;
    struct _uheap *h = crate->parent_heap;
    if (_um_heap_tiled(h))
        flags |= _UMFI_TILED;
    // A tiled request keeps the crumb only when it is tile-valid for the
    // new size; otherwise the block moves.
    if (new_size <= crate->crumb_size && blockOk(block, new_size, 1, flags)) {
        crumb->x.used.size = new_size;
        return block;
    }
    if (flags & _UMFI_NOMOVE)
        return nullptr;
    _um_heap_guard guard(h);
    return moveBlock(h, block, crumb->x.used.size, new_size, align, flags, false);
}

// Merges the free lump behind lump into it when together they reach
// rsize and the block suits; the rest goes back to the free lists.
void *expandUp2(struct _uheap *h, struct _um_seg *seg, struct _um_lump *lump, size_t osize, size_t rsize,
                size_t new_size, size_t align, unsigned flags)
{
    struct _um_lump *next = (struct _um_lump *)((char *)lump + osize);
    size_t nsize = _um_lump_footprint(next);
    void *block = _um_lump_block(lump);
    if (osize + nsize < rsize || !blockOk(block, new_size, align, flags))
        return nullptr;
    _um_lump_unlink_heap(h, next);
    _um_lump_set_size(lump, new_size);
    if (osize + nsize > rsize)
        _um_lump_coalesce_free(h, (struct _um_lump *)((char *)lump + rsize), seg, osize + nsize - rsize);
    return block;
}

// Grows the heap's newest segment so that it covers lump + rsize.
bool expandSeg(struct _uheap *h, struct _um_seg *seg, struct _um_lump *lump, size_t rsize)
{
    if (!h->expand_fun || seg != h->seg_head)
        return false;
    size_t cbNeed = (size_t)((char *)lump + rsize - seg->mem);
    if (seg->size >= cbNeed)
        return false;
    size_t cbNew = cbNeed;
    int fClean = 0;
    if (!h->expand_fun(h, seg->mem, seg->size, &cbNew, &fClean) || cbNew <= seg->size)
        return false;
    _um_seg_addmem(h, seg, seg->mem + seg->size, cbNew - seg->size);
    return cbNew >= cbNeed;
}

void *expandUp(struct _uheap *h, struct _um_seg *seg, struct _um_lump *lump, size_t osize, size_t rsize,
               size_t new_size, size_t align, unsigned flags)
{
    if (!_um_last_lump(seg, lump)) {
        struct _um_lump *next = (struct _um_lump *)((char *)lump + osize);
        if (_UM_LUMP_STATUS(next) != _UMS_FREE)
            return nullptr;
        void *pv = expandUp2(h, seg, lump, osize, rsize, new_size, align, flags);
        if (pv || !_um_last_lump(seg, next))
            return pv;
    }
    if (!blockOk(_um_lump_block(lump), new_size, align, flags) || !expandSeg(h, seg, lump, rsize))
        return nullptr;
    struct _um_lump *next = (struct _um_lump *)((char *)lump + osize);
    _UM_ASSERT(!_um_last_lump(seg, lump));
    _UM_ASSERT(_um_last_lump(seg, next));
    _UM_ASSERT(_UM_LUMP_STATUS(next) == _UMS_FREE);
    void *block = expandUp2(h, seg, lump, osize, rsize, new_size, align, flags);
    _UM_ASSERT(block != nullptr);
    return block;
}

void *expandDown(struct _uheap *h, struct _um_seg *seg, struct _um_lump *lump, size_t osize, size_t rsize,
                 size_t new_size, size_t align, unsigned flags)
{
    if (_um_first_lump(seg, lump))
        return nullptr;
    struct _um_lump *prev = _um_lump_prev(lump);
    if (_UM_LUMP_STATUS(prev) != _UMS_FREE)
        return nullptr;
    size_t psize = _um_lump_footprint(prev);
    void *block = _um_lump_block(prev);
    if (psize + osize < rsize || !blockOk(block, new_size, align, flags))
        return nullptr;
    _um_lump_unlink_heap(h, prev);
    size_t cbOld = lump->size;
    prev->parent_seg = lump->parent_seg;
    memmove(block, _um_lump_block(lump), cbOld);
    _um_lump_set_size(prev, new_size);
    if (psize + osize > rsize)
        _um_lump_coalesce_free(h, (struct _um_lump *)((char *)prev + rsize), seg, psize + osize - rsize);
    return block;
}

void *lumpRealloc(struct _um_seg *seg, struct _um_lump *lump, size_t new_size, size_t align, unsigned flags)
{
    size_t rsize = _um_lump_rsize(new_size);
    if (!rsize)
        return nullptr;
    struct _uheap *h = seg->parent_heap;
    _um_heap_guard guard(h);
    if (_um_heap_tiled(h))
        flags |= _UMFI_TILED;
    size_t osize = _um_lump_footprint(lump);
    void *block = _um_lump_block(lump);
    if (rsize <= osize) {
        // A tiled request keeps the block only when it is tile-valid for
        // the new size.
        if (!blockOk(block, new_size, 1, flags)) {
            if (flags & _UMFI_NOMOVE)
                return nullptr;
            return moveBlock(h, block, lump->size, new_size, align, flags, true);
        }
        if (rsize < osize) {
            _um_lump_set_size(lump, new_size);
            _um_lump_coalesce_free(h, (struct _um_lump *)((char *)lump + rsize), seg, osize - rsize);
        } else if (lump->size != new_size)
            _um_lump_set_size(lump, new_size);
        return block;
    }
    void *pv = expandUp(h, seg, lump, osize, rsize, new_size, align, flags);
    if (pv || (flags & _UMFI_NOMOVE))
        return pv;
    pv = expandDown(h, seg, lump, osize, rsize, new_size, align, flags);
    if (pv)
        return pv;
    return moveBlock(h, block, lump->size, new_size, align, flags, true);
}

}  // namespace

extern "C" {

void *_um_realloc(void *block, size_t new_size, size_t align, unsigned flags)
{
    if (!block)
        return nullptr;
    if (!new_size) {
        _um_free_maybe_lock(block, 1);
        return nullptr;
    }
    struct _um_hdr *hdr = (struct _um_hdr *)block - 1;
    if ((hdr->parent & _UMF_MASK) == _UMS_FREE)
        _um_abort("_um_free_maybe_lock: Tried to reallocate freed block - block=%p new_size=%x align=%x flags=%x\n",
                  block, (unsigned)new_size, (unsigned)align, flags);
    void *pvOwner = _UM_PARENT(hdr->parent);
    unsigned uMagic = _um_owner_magic(pvOwner, block);
    void *pv;
    if (uMagic == _UM_MAGIC_CRATE)
        pv = crumbRealloc((struct _um_crate *)pvOwner, (struct _um_crumb *)hdr, new_size, align, flags);
    else if (uMagic == _UM_MAGIC_SEG)
        pv = lumpRealloc((struct _um_seg *)pvOwner, (struct _um_lump *)hdr, new_size, align, flags);
    else
        _um_abort("_um_realloc: bad parent magic %x, parent=%p block=%p new_size=%x align=%x flags=%x\n", uMagic,
                  pvOwner, block, (unsigned)new_size, (unsigned)align, flags);
    if (!pv)
        errno = ENOMEM;
    return pv;
}

}  // extern "C"
