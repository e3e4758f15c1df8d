// Filling the free blocks of a heap with a byte, and its statistics.
#include "heap.h"

namespace {

// Fills a free block but for its list links: a free lump keeps its next
// and prev words and its trailer (the walk's size stops before it), a free
// crumb its next word.
int fillFree(Heap_t h, const void *obj, size_t size, int flag, int status, const char *fname, size_t lineno,
             void *arg)
{
    if (flag != _FREEENTRY)
        return 0;
    const struct _um_hdr *hdr = (const struct _um_hdr *)obj - 1;
    bool fCrumb = *(const unsigned *)_UM_PARENT(hdr->parent) == _UM_MAGIC_CRATE;
    size_t cbLinks = fCrumb ? sizeof(void *) : 2 * sizeof(void *);
    if (size > cbLinks)
        memset((char *)obj + cbLinks, (int)(uintptr_t)arg, size - cbLinks);
    return 0;
}

int addStats(Heap_t h, const void *obj, size_t size, int flag, int status, const char *fname, size_t lineno,
             void *arg)
{
    _HEAPSTATS *p = (_HEAPSTATS *)arg;
    if (flag == _USEDENTRY)
        p->_used += size;
    else if (size > p->_max_free)
        p->_max_free = size;
    return 0;
}

}  // namespace

extern "C" {

int _uheapset(Heap_t h, unsigned fill)
{
    if (!h)
        return _HEAPEMPTY;
    if (h->magic != _UM_MAGIC_HEAP)
        return _HEAPBADBEGIN;
    _um_heap_guard guard(h);
    if (fill & 0xff)
        for (struct _um_seg *seg = h->seg_head; seg; seg = seg->next)
            seg->zero_limit = seg->end;
    return _um_walk_no_lock(h, fillFree, (void *)(uintptr_t)(fill & 0xff));
}

int _ustats(Heap_t h, _HEAPSTATS *stats)
{
    memset(stats, 0, sizeof(*stats));
    if (!h)
        return 0;
    _um_heap_guard guard(h);
    stats->_segments = h->n_segments;
    stats->_crates = h->n_crates;
    stats->_tiled = (h->type & _HEAP_TILED) != 0;
    stats->_shared = (h->type & _HEAP_SHARED) != 0;
    for (struct _um_seg *seg = h->seg_head; seg; seg = seg->next)
        stats->_provided += (size_t)(seg->end - seg->start);
    return _um_walk_no_lock(h, addStats, stats);
}

}  // extern "C"
