// Creating, opening, closing, extending and destroying heaps; the heap
// lock and the heap panic.
#include "heap.h"

extern "C" {

void _um_assert_failed(const char *pszExpr, const char *pszFile, unsigned uLine)
{
    _assert(pszExpr, pszFile, uLine);
}

void _um_abort(const char *pszFormat, ...)
{
    __builtin_va_list args;
    __builtin_va_start(args, pszFormat);
    __libc_Back_panicV(0, nullptr, pszFormat, args);
}

void _um_heap_lock(struct _uheap *h)
{
    _um_lock(h);
}

void _um_heap_unlock(struct _uheap *h)
{
    _um_unlock(h);
}

// Builds the heap record at the start of the caller's memory and turns the rest into the first
// segment. NULL for a bad type, an unsuitable size, a failed mutex, or a rest too small for a
// segment.
Heap_t _ucreate2(void *memory, size_t size, int clean, unsigned type, _um_alloc_fn alloc_fun,
                 _um_release_fn release_fun, _um_expand_fn expand_fun, _um_shrink_fn shrink_fun)
{
    // The low two bits must equal either regular or tiled, and tiled cannot go with high memory,
    // which lies above 512 MB.
    if (type > 15 || ((type & 3) != _HEAP_REGULAR && (type & 3) != _HEAP_TILED)
        || (type & (_HEAP_TILED | _HEAP_HIGHMEM)) == (_HEAP_TILED | _HEAP_HIGHMEM))
        return nullptr;
    if (!memory || size < _HEAP_MIN_SIZE || size > 0x40000200u)
        return nullptr;
    uintptr_t uMem = (uintptr_t)memory;
    uintptr_t uAligned = _UM_ROUND_UP(uMem, 4);
    // Rounding up may wrap at the top of the address space; otherwise at least 512 bytes must be
    // left. An address ending in 2 loses two bytes here.
    if (uAligned < uMem || size - (uAligned - uMem) <= 511)
        return nullptr;
    size -= uAligned - uMem;

    struct _uheap *h = (struct _uheap *)uAligned;
    // Stays zero until the mutex exists, so calls that check the magic refuse a half-built heap.
    h->magic = 0;
    h->type = type;
    h->alloc_fun = alloc_fun;
    h->release_fun = release_fun;
    h->expand_fun = expand_fun;
    h->shrink_fun = shrink_fun;
    h->seg_head = nullptr;
    h->initial_seg = nullptr;
    h->initial_seg_size = 0;
    h->n_segments = 0;
    h->n_crates = 0;
    h->max_crumbs = 0;
    for (struct _um_bucket &b : h->buckets)
        b.head = b.tail = nullptr;
    h->n_cratesets = _UM_CRATESETS;
    for (unsigned i = 0; i < _UM_CRATESETS; i++) {
        // Sizes run 4, 8, 12 and so on, one per set; walkCrate finds a crate's set by this value.
        h->cratesets[i].crumb_size = 4 * (i + 1);
        h->cratesets[i].crate_head = nullptr;
        h->cratesets[i].crumb_head = nullptr;
        h->cratesets[i].crumb_tail = nullptr;
    }
    h->scratch1 = 0;
    if (_fmutex_create2(&h->fsem, (type & _HEAP_SHARED) ? _FMC_SHARED : 0, "LIBC Heap") != 0)
        return nullptr;
    h->magic = _UM_MAGIC_HEAP;
    if (!_um_addmem_nolock(h, (char *)h + sizeof(struct _uheap), size - sizeof(struct _uheap), clean)) {
        h->magic = 0;
        return nullptr;
    }
    // This segment's size is recorded as its floor: _uheapmin does not trim below it, and
    // _udestroy hands back just what was added beyond it.
    h->initial_seg = h->seg_head;
    h->initial_seg_size = h->seg_head->size;
    return h;
}

Heap_t _ucreate(void *memory, size_t size, int clean, unsigned type, _um_alloc_fn alloc_fun,
                _um_release_fn release_fun)
{
    return _ucreate2(memory, size, clean, type, alloc_fun, release_fun, nullptr, nullptr);
}

namespace {

// The default regular and tiled heaps are not opened, closed or destroyed
// through the user interface.
bool userHeap(struct _uheap *h)
{
    return h && h->magic == _UM_MAGIC_HEAP && h != _um_regular_heap && h != _um_tiled_heap;
}

}  // namespace

int _uopen(Heap_t h)
{
    if (!userHeap(h) || _fmutex_open(&h->fsem) != 0)
        return -1;
    return 0;
}

int _uclose(Heap_t h)
{
    if (!userHeap(h))
        return -1;
    _fmutex_close(&h->fsem);
    return 0;
}

// Without force, fails while anything is allocated. Afterwards the initial memory still belongs to
// the caller; other segments go to the callbacks, if there are any.
int _udestroy(Heap_t h, int force)
{
    if (!userHeap(h))
        return -1;
    _um_heap_lock(h);
    if (!force)
        for (struct _um_seg *seg = h->seg_head; seg; seg = seg->next) {
            struct _um_lump *first = (struct _um_lump *)seg->start;
            if (_UM_LUMP_STATUS(first) != _UMS_FREE || !_um_last_lump(seg, first)) {
                // Still in use: the heap stays as it was, and the caller
                // must not take its memory back.
                _um_heap_unlock(h);
                return -1;
            }
        }
    // Cleared under the lock, so a later call that checks the magic fails instead of using a dying
    // heap.
    h->magic = 0;
    _um_heap_unlock(h);

    struct _um_seg *initial = h->initial_seg;
    if (h->release_fun || h->shrink_fun) {
        struct _um_seg *seg = h->seg_head;
        while (seg) {
            // Taken first, since the record is part of the memory given back.
            struct _um_seg *next = seg->next;
            if (seg != initial)
                _um_give_back(h, seg->mem, seg->size);
            seg = next;
        }
    }
    initial->next = nullptr;
    h->seg_head = initial;
    h->n_segments = 1;
    // Memory added right behind the initial segment was merged into it: with 0x10000 at creation
    // and 0x18000 now, the 0x8000 bytes from mem + 0x10000 go back.
    if (initial->size != h->initial_seg_size) {
        _UM_ASSERT(initial->size > h->initial_seg_size);
        if (h->release_fun || h->shrink_fun)
            _um_give_back(h, initial->mem + h->initial_seg_size, initial->size - h->initial_seg_size);
    }
    _fmutex_close(&h->fsem);
    return 0;
}

// NULL also when the memory neither adjoins a segment nor suffices for a new one.
Heap_t _uaddmem(Heap_t h, void *memory, size_t size, int clean)
{
    if (!h || !memory)
        return nullptr;
    _um_heap_guard guard(h);
    return _um_addmem_nolock(h, memory, size, clean);
}

unsigned _uheap_type(Heap_t h)
{
    return h ? h->type : 0;
}

}  // extern "C"
