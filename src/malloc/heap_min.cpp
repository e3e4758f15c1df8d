// Trimming a heap: empty segments and the free tail of the newest segment
// go back through the heap's callbacks.
#include "heap.h"

namespace {

// Gives back an empty segment other than the initial one; true when the
// segment is gone from the list.
bool releaseEmptySeg(struct _uheap *h, struct _um_seg *seg, struct _um_lump *lump)
{
    // The record lies inside the memory it describes, so address and size are copied before a
    // callback can take that memory away.
    char *pchMem = seg->mem;
    size_t cbSize = seg->size;
    _um_lump_unlink_heap(h, lump);
    if (!h->shrink_fun) {
        h->release_fun(h, pchMem, cbSize);
        return true;
    }
    size_t cbKept = 0;
    h->shrink_fun(h, pchMem, cbSize, &cbKept);
    if (!cbKept)
        return true;
    if (cbKept > cbSize)
        _um_abort("_uheapmin: shrink_size=%x seg->size=%x\n", (unsigned)cbKept, (unsigned)cbSize);
    // The kept part becomes a segment again, its place in the list unchanged; when it has no whole
    // page it is cleared instead and the segment dropped.
    if (_um_seg_setmem(h, seg, pchMem, cbKept, 0))
        return false;
    memset(pchMem, 0, cbKept);
    return true;
}

void trimNewestSeg(struct _uheap *h)
{
    struct _um_seg *seg = h->seg_head;
    if (!seg)
        return;
    struct _um_lump *lump = _um_seg_last_lump(seg);
    if (_UM_LUMP_STATUS(lump) != _UMS_FREE)
        return;
    // The initial segment does not go below the size it was created with.
    size_t min_size = seg == h->initial_seg ? h->initial_seg_size : 0;
    size_t new_size = (size_t)((char *)lump - seg->mem);
    if (new_size < min_size)
        new_size = min_size;
    // Nothing is done for a gain of 32 bytes or less.
    if (new_size + 32 >= seg->size)
        return;
    _um_lump_unlink_heap(h, lump);
    // The callback sees just the part above min_size. With min_size 0x1000, seg->size 0x4000 and
    // the lump 0x2038 behind mem, it gets 0x3000 bytes and the wish to keep 0x1038; if it keeps
    // 0x1800, seg->size becomes 0x2800.
    size_t shrink_size = new_size - min_size;
    h->shrink_fun(h, seg->mem + min_size, seg->size - min_size, &shrink_size);
    _UM_ASSERT(shrink_size <= seg->size - min_size);
    _UM_ASSERT(shrink_size >= new_size - min_size);
    seg->size = shrink_size + min_size;
    size_t asize = _UM_ROUND_DOWN((size_t)(seg->mem + seg->size - seg->start), _UM_PAGE_SIZE);
    _UM_ASSERT(asize > 0);
    seg->end = seg->start + asize;
    seg->zero_limit = seg->end;
    // If the callback kept more than was asked, whole pages may remain behind the last used lump
    // and become a smaller free lump.
    if ((char *)lump != seg->end) {
        _UM_ASSERT((void *)lump < seg->end);
        size_t fsize = (size_t)(seg->end - (char *)lump);
        _UM_ASSERT(fsize % _UM_PAGE_SIZE == 0);
        _um_lump_make_free(h, lump, seg, fsize);
    }
}

}  // namespace

extern "C" {

int _uheapmin(Heap_t h)
{
    if (!h || h->magic != _UM_MAGIC_HEAP)
        return -1;
    if (!h->release_fun && !h->shrink_fun)
        return 0;
    _um_heap_guard guard(h);
    struct _um_seg **ppSeg = &h->seg_head;
    while (*ppSeg) {
        struct _um_seg *seg = *ppSeg;
        // Read now, since the record may be gone once releaseEmptySeg returns true.
        struct _um_seg *next = seg->next;
        struct _um_lump *first = (struct _um_lump *)seg->start;
        if (seg != h->initial_seg && _UM_LUMP_STATUS(first) == _UMS_FREE && _um_last_lump(seg, first)
            && releaseEmptySeg(h, seg, first)) {
            *ppSeg = next;
            h->n_segments--;
            continue;
        }
        ppSeg = &seg->next;
    }
    if (h->shrink_fun)
        trimNewestSeg(h);
    return 0;
}

}  // extern "C"
