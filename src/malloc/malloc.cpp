// The standard allocation functions on the calling thread's regular heap,
// and the queries of a block.
#include "heap.h"

extern "C" {

// Allocates from the calling thread's regular heap, while resizing and freeing take only the block
// and name no heap. The two queries read the header that lies directly before the block.
void *_std_malloc(size_t size)
{
    return _umalloc(_um_regular(), size);
}

void *_std_calloc(size_t count, size_t size)
{
    return _ucalloc(_um_regular(), count, size);
}

void *_std_realloc(void *block, size_t size)
{
    if (!block)
        return _std_malloc(size);
    return _um_realloc(block, size, _um_default_align(size), 0);
}

void _std_free(void *block)
{
    _um_free_maybe_lock(block, 1);
}

void *_std_expand(void *block, size_t size)
{
    return _um_realloc(block, size, 4, _UMFI_NOMOVE);
}

size_t _msize(const void *block)
{
    return block ? ((const struct _um_hdr *)block - 1)->size : 0;
}

Heap_t _mheap(const void *block)
{
    if (!block)
        return nullptr;
    const struct _um_hdr *hdr = (const struct _um_hdr *)block - 1;
    // A free block has no owner to report, so it is answered before the parent pointer is
    // followed.
    if ((hdr->parent & _UMF_MASK) == _UMS_FREE)
        return nullptr;
    const void *pvOwner = _UM_PARENT(hdr->parent);
    // The parent is a crate or a segment; either one records the heap.
    switch (_um_owner_magic(pvOwner, block)) {
    case _UM_MAGIC_CRATE:
        return ((const struct _um_crate *)pvOwner)->parent_heap;
    case _UM_MAGIC_SEG:
        return ((const struct _um_seg *)pvOwner)->parent_heap;
    default:
        return nullptr;
    }
}

}  // extern "C"
