// Walking a heap block by block.  The walk verifies every segment, lump
// and crate it passes, so that a damaged heap gives a code instead of
// being followed blindly.
#include "heap.h"

namespace {

// A crate inside the walk: its header, its place on its set's list, then
// its slots that were ever handed out.
int walkCrate(struct _uheap *h, struct _um_lump *lump, _um_walk2_fn callback, void *arg)
{
    struct _um_crate *crate = (struct _um_crate *)_um_lump_block(lump);
    if (crate->magic != _UM_MAGIC_CRATE || crate->parent_heap != h)
        return _um_walk_error(_HEAPBADBEGIN);
    h->scratch1++;
    struct _um_crateset *set = nullptr;
    for (unsigned i = 0; i < _UM_CRATESETS; i++)
        if (h->cratesets[i].crumb_size == crate->crumb_size)
            set = &h->cratesets[i];
    if (!set || crate->parent_crateset != set)
        return _um_walk_error(_HEAPBADBEGIN);
    // n_crates bounds the search, so a list that loops ends in an error: with 3 crates, passing a
    // fourth other one gives _HEAPBADEND.
    unsigned c = 0;
    struct _um_crate *p = set->crate_head;
    for (; p && p != crate; p = p->next)
        if (++c > h->n_crates)
            return _um_walk_error(_HEAPBADEND);
    if (!p)
        return _um_walk_error(_HEAPBADBEGIN);
    // Each slot takes crumb_size plus 8 bytes: 10 slots of 12 bytes make 200, and with the crate
    // record that must be the lump's exact size.
    if (crate->max < crate->used || crate->max < crate->init
        || lump->size != crate->max * (crate->crumb_size + 8) + sizeof(struct _um_crate))
        return _um_walk_error(_HEAPBADBEGIN);
    unsigned cUsed = 0;
    for (unsigned i = 0; i < crate->init; i++) {
        struct _um_crumb *crumb = _um_crate_slot(crate, i);
        if (_PTR_FROM_UMINT(crumb->x.used.parent_crate, struct _um_crate) != crate)
            return _um_walk_error(_HEAPBADNODE);
        int rc;
        // A free crumb is reported with the full crumb_size, a used one with the size requested.
        if (_UM_CRUMB_STATUS(crumb) == _UMS_FREE)
            rc = callback(h, crumb->x.used.data, crate->crumb_size, _FREEENTRY, 0, nullptr, 0, arg);
        else {
            cUsed++;
            rc = callback(h, crumb->x.used.data, crumb->x.used.size, _USEDENTRY, 0, nullptr, 0, arg);
        }
        // A nonzero result ends the whole walk and reaches the caller unchanged.
        if (rc)
            return rc;
    }
    if (cUsed != crate->used)
        return _um_walk_error(_HEAPBADEND);
    return 0;
}

// Checks the segment record, then steps from lump to lump by footprint. Each header is verified
// before the callback sees the block, and crates are opened instead of being reported as one
// block.
int walkSeg(struct _uheap *h, struct _um_seg *seg, _um_walk2_fn callback, void *arg)
{
    if (seg->magic != _UM_MAGIC_SEG || seg->parent_heap != h)
        return _um_walk_error(_HEAPBADBEGIN);
    char *pchStart = (char *)((((uintptr_t)seg + 32 + 39) & ~(uintptr_t)31) - 8);
    // start and end enclose whole pages inside the memory given, which may have an unused rest
    // behind end; zero_limit sits on a page step between them.
    if (seg->start != pchStart || seg->end < seg->start || (size_t)(seg->end - seg->start) % _UM_PAGE_SIZE
        || seg->start < seg->mem || (size_t)(seg->end - seg->mem) > seg->size
        || seg->zero_limit < seg->start || seg->zero_limit > seg->end
        || (size_t)(seg->zero_limit - seg->start) % _UM_PAGE_SIZE)
        return _um_walk_error(_HEAPBADBEGIN);
    bool fPrevFree = false;
    struct _um_lump *lump = (struct _um_lump *)seg->start;
    while ((char *)lump < seg->end) {
        if (_PTR_FROM_UMINT(lump->parent_seg, struct _um_seg) != seg)
            return _um_walk_error(_HEAPBADNODE);
        size_t rsize = _um_lump_footprint(lump);
        // A zero footprint would keep the loop on one lump, and one past end would lead out of the
        // segment.
        if (!rsize || rsize > (size_t)(seg->end - (char *)lump))
            return _um_walk_error(_HEAPBADEND);
        if (_um_lump_trailer(lump) != lump->size)
            return _um_walk_error(_HEAPBADNODE);
        bool fFree = _UM_LUMP_STATUS(lump) == _UMS_FREE;
        // Freeing merges neighbours, so two free lumps in a row mean damage.
        if (fFree && fPrevFree)
            return _um_walk_error(_HEAPBADNODE);
        fPrevFree = fFree;
        int rc;
        if (_UM_LUMP_STATUS(lump) == _UMS_CRATE)
            rc = walkCrate(h, lump, callback, arg);
        else
            rc = callback(h, _um_lump_block(lump), lump->size, fFree ? _FREEENTRY : _USEDENTRY, 0, nullptr, 0, arg);
        if (rc)
            return rc;
        lump = (struct _um_lump *)((char *)lump + rsize);
    }
    if ((char *)lump != seg->end)
        return _um_walk_error(_HEAPBADEND);
    return 0;
}

// Carries the callback without a heap parameter through the walk's arg pointer; it lives on
// _uheap_walk's stack for the length of the walk.
struct Walk1Arg {
    _um_walk1_fn callback;
};

int walkWalk1(Heap_t h, const void *obj, size_t size, int flag, int status, const char *fname, size_t lineno,
              void *arg)
{
    return ((Walk1Arg *)arg)->callback(obj, size, flag, status, fname, lineno);
}

}  // namespace

extern "C" {

int _um_walk_error(int code)
{
    return code;
}

// The caller holds the lock, as _uheapset and _ustats do. A return of 0 means the heap was walked
// whole and no check failed.
int _um_walk_no_lock(struct _uheap *h, _um_walk2_fn callback, void *arg)
{
    h->scratch1 = 0;
    unsigned cSegs = 0, cInitial = 0;
    for (struct _um_seg *seg = h->seg_head; seg; seg = seg->next) {
        // A list longer than n_segments, looped or not, is cut off here; a shorter one is caught
        // after the loop.
        if (++cSegs > h->n_segments)
            return _um_walk_error(_HEAPBADEND);
        if (seg == h->initial_seg)
            cInitial++;
        int rc = walkSeg(h, seg, callback, arg);
        if (rc)
            return rc;
    }
    if (cSegs != h->n_segments)
        return _um_walk_error(_HEAPBADEND);
    if (cInitial != 1)
        return _um_walk_error(_HEAPBADBEGIN);
    return 0;
}

int _uheap_walk2(Heap_t h, _um_walk2_fn callback, void *arg)
{
    // Checked before the guard, since the mutex is part of the record.
    if (!h || h->magic != _UM_MAGIC_HEAP)
        return _HEAPBADBEGIN;
    _um_heap_guard guard(h);
    return _um_walk_no_lock(h, callback, arg);
}

int _uheap_walk(Heap_t h, _um_walk1_fn callback)
{
    Walk1Arg a = {callback};
    return _uheap_walk2(h, walkWalk1, &a);
}

}  // extern "C"
