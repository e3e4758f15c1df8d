// Aligned allocation from the regular heap.
#include "heap.h"

extern "C" {

// Checks the alignment, then allocates under the heap's lock; the other two functions pass through
// here. Failure gives -1 with the reason in errno and leaves *memptr null.
int _std_posix_memalign(void **memptr, size_t alignment, size_t size)
{
    *memptr = nullptr;
    // A power of two has one bit set: 8 & 7 is 0, while 12 & 11 is 8 and fails.
    if (alignment < 4 || (alignment & (alignment - 1))) {
        errno = EINVAL;
        return -1;
    }
    struct _uheap *h = _um_regular();
    if (!h || h->magic != _UM_MAGIC_HEAP)
        _um_assert_failed("Heap->magic == _UM_MAGIC_HEAP", __FILE__, __LINE__);
    void *pv;
    {
        _um_heap_guard guard(h);
        pv = _um_alloc_no_lock(h, size, alignment, _um_heap_tiled(h) ? _UMFI_TILED : 0);
    }
    if (!pv) {
        errno = ENOMEM;
        return -1;
    }
    *memptr = pv;
    return 0;
}

void *_std_memalign(size_t alignment, size_t size)
{
    void *pv;
    return _std_posix_memalign(&pv, alignment, size) == 0 ? pv : nullptr;
}

void *_std_valloc(size_t size)
{
    return _std_memalign(4096, size);
}

}  // extern "C"
