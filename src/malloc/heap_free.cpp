// Freeing a block of any heap: the header leads to the owning crate or
// segment, and from there to the heap and its lock.
#include "heap.h"

namespace {

// Free crumbs live inside the crate's memory, so they must all leave the set's list before that
// memory is freed. Slots from init upward were never on it.
void crateFree(struct _uheap *h, struct _um_crateset *set, struct _um_crate *crate)
{
    h->n_crates--;
    h->max_crumbs -= crate->max;
    for (unsigned i = 0; i < crate->init; i++) {
        struct _um_crumb *crumb = _um_crate_slot(crate, i);
        _UM_ASSERT(_UM_CRUMB_STATUS(crumb) == _UMS_FREE);
        _UM_ASSERT(_PTR_FROM_UMINT(crumb->x.free.parent_crate, struct _um_crate) == crate);
        um::crumbUnlink(set, crumb);
    }
    // pp points at the link itself, so the head and later crates are removed the same way.
    struct _um_crate **pp = &set->crate_head;
    while (*pp && *pp != crate)
        pp = &(*pp)->next;
    if (!*pp)
        _um_abort("_um_crate_free: patch not found! patch=%p crate=%p crateset=%p\n", (void *)crate, (void *)crate,
                  (void *)set);
    *pp = crate->next;
    crate->magic = 0;
    // The crate goes back as the lump it is; lock is 0 because crumbFree or its caller has dealt
    // with locking.
    _um_free_maybe_lock(crate, 0);
}

void crumbFree(struct _um_crate *crate, struct _um_crumb *crumb, int lock)
{
    // Kept in a local because the crate may be gone by the time the heap is unlocked.
    struct _uheap *h = crate->parent_heap;
    if (lock)
        _um_lock(h);
    struct _um_crateset *set = crate->parent_crateset;
    _UM_ASSERT(_UM_CRUMB_STATUS(crumb) != _UMS_FREE);
    _UM_ASSERT(set->crumb_size == crate->crumb_size);
    _UM_ASSERT(crumb->x.used.size <= crate->crumb_size);
    _UM_ASSERT(crate->used != 0);
    crumb->x.free.parent_crate = (uintptr_t)crate | _UMS_FREE;
    crumb->x.free.prev = nullptr;
    crumb->x.free.next = set->crumb_head;
    if (set->crumb_head)
        set->crumb_head->x.free.prev = crumb;
    else
        set->crumb_tail = crumb;
    set->crumb_head = crumb;
    // The crumb must already be on the free list, as crateFree unlinks every opened slot including
    // this one.
    if (--crate->used == 0)
        crateFree(h, set, crate);
    if (lock)
        _um_unlock(h);
}

void lumpFree(struct _um_seg *seg, struct _um_lump *lump, int lock)
{
    struct _uheap *h = seg->parent_heap;
    if (lock)
        _um_lock(h);
    _UM_ASSERT(_UM_LUMP_STATUS(lump) != _UMS_FREE);
    um::coalesceFree(h, lump, seg, _um_lump_footprint(lump));
    if (lock)
        _um_unlock(h);
}

}  // namespace

extern "C" {

// NULL is ignored. Crumbs and lumps both have a header right before the block, so one status test
// catches a second free before any lock is taken.
void _um_free_maybe_lock(void *block, int lock)
{
    if (!block)
        return;
    struct _um_hdr *hdr = (struct _um_hdr *)block - 1;
    if ((hdr->parent & _UMF_MASK) == _UMS_FREE)
        _um_abort("_um_free_maybe_lock: Tried to free block twice - block=%p lock=%d\n", block, lock);
    void *pvOwner = _UM_PARENT(hdr->parent);
    // The magic tells a crate from a segment; a crate's own lump has a segment as parent and takes
    // the lump path.
    unsigned uMagic = _um_owner_magic(pvOwner, block);
    if (uMagic == _UM_MAGIC_CRATE)
        crumbFree((struct _um_crate *)pvOwner, (struct _um_crumb *)hdr, lock);
    else if (uMagic == _UM_MAGIC_SEG)
        lumpFree((struct _um_seg *)pvOwner, (struct _um_lump *)hdr, lock);
    else
        _um_abort("_um_free_maybe_lock: bad parent magic %x, parent=%p block=%p lock=%d\n", uMagic, pvOwner, block,
                  lock);
}

}  // extern "C"
