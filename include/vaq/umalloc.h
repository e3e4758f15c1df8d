/*
 * User heaps: self-contained allocators over memory the caller hands over,
 * grown and shrunk through the caller's callbacks, and the default heaps
 * behind malloc (regular), _tmalloc (tiled), _lmalloc (low) and _hmalloc
 * (high).
 */
#ifndef _VAQ_UMALLOC_H_
#define _VAQ_UMALLOC_H_

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

struct _uheap;
typedef struct _uheap *Heap_t;

/* Heap types, a sum: regular or tiled, optionally shared and/or high. */
#define _HEAP_REGULAR   1
#define _HEAP_TILED     2
#define _HEAP_SHARED    4
#define _HEAP_HIGHMEM   8

/* The smallest piece of memory a heap can be made over. */
#define _HEAP_MIN_SIZE  512
/* The clean argument: the memory is known to be all zero. */
#define _BLOCK_CLEAN    1

/* Results of the walk and the check. */
#define _HEAPOK         0
#define _HEAPEMPTY      1   /* NULL heap */
#define _HEAPBADBEGIN   2   /* a heap, segment or crate header is wrong */
#define _HEAPBADNODE    3   /* a block or a free list is wrong */
#define _HEAPBADEND     4   /* a chain is too long or ends wrongly */

/* The flag a walk callback receives. */
#define _FREEENTRY      6
#define _USEDENTRY      7

/*
 * Growth callbacks, called with the heap locked:
 *   alloc:   *psize holds the bytes wanted, on return the bytes given;
 *            *pclean non-zero when they are all zero.
 *   release: takes back a piece the heap no longer uses.
 *   expand:  grows [base, base + old_size) in place to *pnew_size; non-zero
 *            on success with *pnew_size the size obtained.
 *   shrink:  shrinks the piece to *pnew_size (0: give it all back); stores
 *            the size actually kept.
 */
typedef void *(*_um_alloc_fn)(Heap_t __h, size_t *__psize, int *__pclean);
typedef void (*_um_release_fn)(Heap_t __h, void *__mem, size_t __size);
typedef int (*_um_expand_fn)(Heap_t __h, void *__base, size_t __old_size, size_t *__pnew_size, int *__pclean);
typedef void (*_um_shrink_fn)(Heap_t __h, void *__base, size_t __old_size, size_t *__pnew_size);

typedef int (*_um_walk1_fn)(const void *__obj, size_t __size, int __flag, int __status,
                            const char *__fname, size_t __lineno);
typedef int (*_um_walk2_fn)(Heap_t __h, const void *__obj, size_t __size, int __flag, int __status,
                            const char *__fname, size_t __lineno, void *__arg);

/* Statistics of a heap (_ustats). */
typedef struct _HEAPSTATS {
    size_t _provided;       /* bytes of all segments */
    size_t _used;           /* sum of the sizes of the blocks in use */
    int    _tiled;
    int    _shared;
    size_t _max_free;       /* the largest free block */
    unsigned _segments;
    unsigned _crates;
    unsigned _reserved1, _reserved2, _reserved3, _reserved4, _reserved5;
    unsigned _reserved6, _reserved7, _reserved8, _reserved9;
} _HEAPSTATS;

/* Creating and destroying heaps.  None of these sets errno. */
Heap_t _ucreate(void *__memory, size_t __size, int __clean, unsigned __type,
                _um_alloc_fn __alloc_fun, _um_release_fn __release_fun) __asm__("_ucreate");
Heap_t _ucreate2(void *__memory, size_t __size, int __clean, unsigned __type,
                 _um_alloc_fn __alloc_fun, _um_release_fn __release_fun,
                 _um_expand_fn __expand_fun, _um_shrink_fn __shrink_fun) __asm__("_ucreate2");
int _uopen(Heap_t __h) __asm__("_uopen");
int _uclose(Heap_t __h) __asm__("_uclose");
/* 0 when destroyed; -1 for a bad heap, a default heap, or (force 0) a heap
   that still holds blocks, which is then left as it was. */
int _udestroy(Heap_t __h, int __force) __asm__("_udestroy");
Heap_t _uaddmem(Heap_t __h, void *__memory, size_t __size, int __clean) __asm__("_uaddmem");
unsigned _uheap_type(Heap_t __h) __asm__("_uheap_type");

/* Allocation from a given heap.  _umalloc sets ENOMEM on failure; the
   others leave errno alone.  Blocks are freed and resized with free and
   realloc whatever their heap. */
void *_umalloc(Heap_t __h, size_t __size) __asm__("_umalloc");
void *_ucalloc(Heap_t __h, size_t __count, size_t __size) __asm__("_ucalloc");
void *_utmalloc(Heap_t __h, size_t __size) __asm__("_utmalloc");
void *_utcalloc(Heap_t __h, size_t __count, size_t __size) __asm__("_utcalloc");

/* The calling thread's default heaps: the old one; h (when not NULL)
   becomes the new one.  NULL for an h that is not a heap. */
Heap_t _udefault(Heap_t __h) __asm__("_udefault");
Heap_t _utdefault(Heap_t __h) __asm__("_utdefault");
/* The heap owning a block, NULL for NULL or a free block. */
Heap_t _mheap(const void *__block) __asm__("_mheap");

/* Checking, walking, filling, statistics, trimming. */
int _uheapchk(Heap_t __h) __asm__("_uheapchk");
int _uheapset(Heap_t __h, unsigned __fill) __asm__("_uheapset");
int _uheap_walk(Heap_t __h, _um_walk1_fn __callback) __asm__("_uheap_walk");
int _uheap_walk2(Heap_t __h, _um_walk2_fn __callback, void *__arg) __asm__("_uheap_walk2");
int _ustats(Heap_t __h, _HEAPSTATS *__stats) __asm__("_ustats");
int _uheapmin(Heap_t __h) __asm__("_uheapmin");

/* The process's default heaps (created on first use). */
extern Heap_t _um_regular_heap __asm__("_um_regular_heap");
extern Heap_t _um_tiled_heap __asm__("_um_tiled_heap");
extern Heap_t _um_low_heap __asm__("_um_low_heap");
extern Heap_t _um_high_heap __asm__("_um_high_heap");

/* The growth callbacks of the low heap (over the process break) and of
   the high heap (over memory above 512 MB). */
void *_um_default_alloc(Heap_t __h, size_t *__psize, int *__pclean) __asm__("_um_default_alloc");
void _um_default_release(Heap_t __h, void *__mem, size_t __size) __asm__("_um_default_release");
int _um_default_expand(Heap_t __h, void *__base, size_t __old_size, size_t *__pnew_size,
                       int *__pclean) __asm__("_um_default_expand");
void _um_default_shrink(Heap_t __h, void *__base, size_t __old_size, size_t *__pnew_size)
    __asm__("_um_default_shrink");
void *__libc_HimemDefaultAlloc(Heap_t __h, size_t *__pcb, int *__pfClean) __asm__("__libc_HimemDefaultAlloc");
void __libc_HimemDefaultRelease(Heap_t __h, void *__pv, size_t __cb) __asm__("__libc_HimemDefaultRelease");
/* Grows a piece in place when it ends where its chunk's committed part ends. */
int __libc_HimemDefaultExpand(Heap_t __h, void *__base, size_t __old_size, size_t *__pnew_size, int *__pclean)
    __asm__("__libc_HimemDefaultExpand");
/* 1 when the system has memory above 512 MB. */
int __libc_HasHighMem(void) __asm__("__libc_HasHighMem");

#ifdef __cplusplus
}
#endif

#endif /* _VAQ_UMALLOC_H_ */
