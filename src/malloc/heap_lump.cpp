// Lumps and segments: sizes, the free-lump buckets, merging of free
// neighbours, and adding memory to a heap.  The caller holds the heap's lock.
#include "heap.h"

extern "C" {

void _um_lump_set_size(struct _um_lump *lump, size_t size)
{
    um::setSize(lump, size);
}

int _um_find_bucket(size_t rsize)
{
    return um::bucketOf(rsize);
}

void _um_lump_link_bucket(struct _um_bucket *bucket, struct _um_lump *lump)
{
    um::link(bucket, lump);
}

void _um_lump_unlink_bucket(struct _um_bucket *bucket, struct _um_lump *lump)
{
    um::unlink(bucket, lump);
}

// The bucket follows from the lump's footprint, so unlinking finds the right one only while the
// size is what it was at link time: unlink first, then resize, then link again.
void _um_lump_link_heap(struct _uheap *h, struct _um_lump *lump)
{
    um::link(&h->buckets[um::bucketOf(_um_lump_footprint(lump))], lump);
}

void _um_lump_unlink_heap(struct _uheap *h, struct _um_lump *lump)
{
    um::unlink(&h->buckets[um::bucketOf(_um_lump_footprint(lump))], lump);
}

void _um_lump_make_free(struct _uheap *h, struct _um_lump *lump, struct _um_seg *seg, size_t rsize)
{
    um::makeFree(h, lump, seg, rsize);
}

void _um_lump_coalesce_free(struct _uheap *h, struct _um_lump *lump, struct _um_seg *seg, size_t rsize)
{
    um::coalesceFree(h, lump, seg, rsize);
}

// Lays the segment over the memory with one free lump covering its whole pages. The record's next,
// parent_heap and magic are left alone, so releaseEmptySeg can rebuild a listed segment in place;
// size and mem are written even when NULL comes back.
struct _uheap *_um_seg_setmem(struct _uheap *h, struct _um_seg *seg, void *memory, size_t size, int clean)
{
    char *pchMem = (char *)memory;
    char *pchMemEnd = pchMem + size;
    // The first lump starts 8 bytes below a 32-byte boundary: seg at 0x1000 gives 0x1047, masked
    // to 0x1040, so 0x1038. walkSeg repeats this formula and must change with it.
    char *pchStart = (char *)((((uintptr_t)seg + 32 + 39) & ~(uintptr_t)31) - 8);
    seg->size = size;
    seg->mem = pchMem;
    if (pchStart >= pchMemEnd || pchMemEnd < pchMem)
        return nullptr;
    size_t cb = _UM_ROUND_DOWN((size_t)(pchMemEnd - pchStart), _UM_PAGE_SIZE);
    if (!cb)
        return nullptr;
    seg->start = pchStart;
    seg->end = pchStart + cb;
    // Memory from zero_limit up to end counts as still zero: all of it for clean memory, none
    // otherwise.
    seg->zero_limit = clean ? seg->start : seg->end;
    _um_lump_make_free(h, (struct _um_lump *)pchStart, seg, cb);
    return h;
}

struct _uheap *_um_seg_addmem(struct _uheap *h, struct _um_seg *seg, void *memory, size_t size)
{
    size_t cbOld = (size_t)(seg->end - seg->start);
    // Measured from start to the new end of the memory, so bytes once too few for a page now count
    // towards one.
    size_t cbNew = _UM_ROUND_DOWN((size_t)(seg->mem + seg->size + size - seg->start), _UM_PAGE_SIZE);
    if (cbNew > cbOld) {
        size_t cbMore = cbNew - cbOld;
        struct _um_lump *last = _um_seg_last_lump(seg);
        if (_UM_LUMP_STATUS(last) == _UMS_FREE) {
            _um_lump_unlink_heap(h, last);
            _um_lump_set_size(last, last->size + cbMore);
            _um_lump_link_heap(h, last);
            seg->end += cbMore;
        } else {
            struct _um_lump *lump = (struct _um_lump *)seg->end;
            seg->end += cbMore;
            _um_lump_make_free(h, lump, seg, cbMore);
        }
    }
    seg->size += size;
    return h;
}

struct _uheap *_um_addmem_nolock(struct _uheap *h, void *memory, size_t size, int clean)
{
    for (struct _um_seg *seg = h->seg_head; seg; seg = seg->next)
        if (seg->mem + seg->size == (char *)memory)
            return _um_seg_addmem(h, seg, memory, size);
    // The minimum holds for a new segment; an adjoining piece of any size was already taken above.
    if (size < _UM_MIN_SEG_SIZE)
        return nullptr;
    struct _um_seg *seg = (struct _um_seg *)_UM_ROUND_UP((uintptr_t)memory, _UM_PARENT_ALIGN);
    if (!_um_seg_setmem(h, seg, memory, size, clean))
        return nullptr;
    seg->parent_heap = h;
    seg->next = h->seg_head;
    // The head of the list is the newest segment, the one expandSeg and trimNewestSeg work on.
    h->seg_head = seg;
    h->n_segments++;
    seg->magic = _UM_MAGIC_SEG;
    return h;
}

// release_fun wins when both callbacks exist; shrink_fun is asked to keep nothing.
void _um_give_back(struct _uheap *h, void *memory, size_t size)
{
    if (h->release_fun)
        h->release_fun(h, memory, size);
    else if (h->shrink_fun) {
        size_t cbNew = 0;
        h->shrink_fun(h, memory, size, &cbNew);
    }
}

}  // extern "C"
