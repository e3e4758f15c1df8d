// The consistency check: a walk of the blocks, then the free lists, whose
// counts must agree with what the walk met.
#include "heap.h"

namespace {

// Travels through the walk as its void pointer; cFree becomes the total that the list checks are
// held against.
struct CheckArg {
    unsigned cFree;
    bool     fTiled;
};

// Free blocks skip the tile test, since lumpTake and blockFits test a place when it is handed out.
int checkBlock(Heap_t h, const void *obj, size_t size, int flag, int status, const char *fname, size_t lineno,
               void *arg)
{
    CheckArg *p = (CheckArg *)arg;
    if (flag == _FREEENTRY)
        p->cFree++;
    else if (p->fTiled && !_um_tile_ok(obj, size))
        return _um_walk_error(_HEAPBADNODE);
    return 0;
}

// Compares pointers before reading anything through pvSeg, so a damaged header is not followed to
// an arbitrary address.
bool segOfHeap(struct _uheap *h, const void *pvSeg)
{
    for (struct _um_seg *seg = h->seg_head; seg; seg = seg->next)
        if (seg == pvSeg)
            return seg->magic == _UM_MAGIC_SEG;
    return false;
}

int checkBuckets(struct _uheap *h, unsigned cMax, unsigned *pcFree)
{
    for (int b = 0; b < _UM_BUCKETS; b++) {
        // Bucket 0 holds 32 to 63 bytes and bucket 1 holds 64 to 127; the last one instead reaches
        // up to 0x40000000.
        size_t cbMin = (size_t)32 << b;
        size_t cbMax = b == _UM_BUCKETS - 1 ? 0x40000000u : ((size_t)64 << b) - 1;
        unsigned c = 0;
        struct _um_lump *prev = nullptr;
        for (struct _um_lump *lump = h->buckets[b].head; lump; lump = lump->x.free.next) {
            // A list longer than the walk's count of free blocks is wrong, and this bound also
            // ends a list that loops.
            if (++c > cMax)
                return _um_walk_error(_HEAPBADEND);
            size_t rsize = _um_lump_footprint(lump);
            if (_UM_LUMP_STATUS(lump) != _UMS_FREE || !segOfHeap(h, _UM_PARENT(lump->parent_seg))
                || lump->x.free.prev != prev || rsize < cbMin || rsize > cbMax)
                return _um_walk_error(_HEAPBADNODE);
            prev = lump;
        }
        // prev is now the last lump met, or NULL for an empty bucket, and the tail must match it.
        if (h->buckets[b].tail != prev)
            return _um_walk_error(_HEAPBADNODE);
        *pcFree += c;
    }
    return 0;
}

int checkCratesets(struct _uheap *h, unsigned *pcFree, unsigned *pcCrates)
{
    for (unsigned i = 0; i < _UM_CRATESETS; i++) {
        struct _um_crateset *set = &h->cratesets[i];
        unsigned c = 0;
        struct _um_crumb *prev = nullptr;
        for (struct _um_crumb *crumb = set->crumb_head; crumb; crumb = crumb->x.free.next) {
            if (++c > h->max_crumbs)
                return _um_walk_error(_HEAPBADEND);
            struct _um_crate *crate = _PTR_FROM_UMINT(crumb->x.free.parent_crate, struct _um_crate);
            if (_UM_CRUMB_STATUS(crumb) != _UMS_FREE || crate->magic != _UM_MAGIC_CRATE
                || crate->parent_crateset != set || crumb->x.free.prev != prev)
                return _um_walk_error(_HEAPBADNODE);
            prev = crumb;
        }
        if (set->crumb_tail != prev)
            return _um_walk_error(_HEAPBADNODE);
        *pcFree += c;
        unsigned cCrates = 0;
        for (struct _um_crate *crate = set->crate_head; crate; crate = crate->next) {
            if (++cCrates > h->n_crates)
                return _um_walk_error(_HEAPBADEND);
            // Only the head crate may have unopened slots, because crumbAlloc opens them nowhere
            // else.
            if (crate != set->crate_head && crate->init != crate->max)
                return _um_walk_error(_HEAPBADNODE);
        }
        *pcCrates += cCrates;
    }
    return 0;
}

}  // namespace

extern "C" {

// The walk comes first because its counts bound and verify the list checks. A NULL handle or wrong
// magic is answered before the lock is touched.
int _uheapchk(Heap_t h)
{
    if (!h)
        return _HEAPEMPTY;
    if (h->magic != _UM_MAGIC_HEAP)
        return _HEAPBADBEGIN;
    _um_heap_guard guard(h);
    CheckArg a = {0, _um_heap_tiled(h)};
    int rc = _um_walk_no_lock(h, checkBlock, &a);
    if (rc)
        return rc;
    // Picks up the walk's crate count before the next line reuses scratch1.
    unsigned cCratesWalked = h->scratch1;
    h->scratch1 = a.cFree;
    unsigned cFreeLists = 0, cCratesListed = 0;
    rc = checkBuckets(h, a.cFree, &cFreeLists);
    if (!rc)
        rc = checkCratesets(h, &cFreeLists, &cCratesListed);
    if (rc)
        return rc;
    // If the walk met 3 free lumps and 5 free crumbs, the two list checks together must also reach
    // 8.
    if (cFreeLists != a.cFree)
        return _um_walk_error(_HEAPBADNODE);
    if (cCratesWalked != h->n_crates || cCratesListed != h->n_crates)
        return _um_walk_error(_HEAPBADEND);
    return 0;
}

}  // extern "C"
