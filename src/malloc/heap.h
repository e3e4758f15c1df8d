// The heap allocator: records, layout constants and the internal steps that
// the files of this area share.
//
// A heap's records may live in memory shared between processes, so their
// layout is fixed and asserted below.  Everything a heap owns is reached
// from its record; every block carries its owner in its header, which is
// how free and realloc find the heap without being told.
#pragma once

#include "libc.h"
#include <stdint.h>
#include <string.h>
#include <assert.h>
#include <errno.h>
#include <sys/fmutex.h>
#include <sys/smutex.h>
#include <vaq/umalloc.h>

extern "C" {

#define _UM_MAGIC_HEAP      0xdd68eeedu
#define _UM_MAGIC_SEG       0xdd73eeedu
#define _UM_MAGIC_CRATE     0xdd63eeedu

#define _UM_PAGE_SIZE       32u         // lump granularity
#define _UM_LUMP_HEADER_SIZE 8u
#define _UM_PARENT_ALIGN    8u
#define _UM_BUCKETS         23
#define _UM_CRATESETS       5
#define _UM_MAX_RSIZE       0x40000000u // footprints of 1 GB and more are refused
#define _UM_MIN_SEG_SIZE    96u         // smallest piece that becomes a segment: any such piece holds one lump

#define _UMS_FREE           0u
#define _UMS_USER           1u
#define _UMS_CRATE          2u
#define _UMF_MASK           7u

// Flags of the internal allocation steps.
#define _UMFI_TILED         1u
#define _UMFI_ZERO          2u
#define _UMFI_CRATE         4u
#define _UMFI_NOMOVE        8u

struct _um_seg;
struct _um_crate;

struct _um_lump {
    size_t    size;         // in use: the size asked for; free: footprint - 12
    uintptr_t parent_seg;   // segment | status
    union {
        struct {
            char data[1];
        } used;
        struct {
            struct _um_lump *next;
            struct _um_lump *prev;
        } free;
    } x;
};

struct _um_hdr {
    size_t    size;
    uintptr_t parent;
};

struct _um_seg {
    unsigned         magic;
    struct _uheap   *parent_heap;
    struct _um_seg  *next;
    size_t           size;
    char            *zero_limit;
    char            *start;
    char            *end;
    char            *mem;
};

struct _um_bucket {
    struct _um_lump *head;
    struct _um_lump *tail;
};

struct _um_crumb {
    union {
        struct {
            size_t    size;
            uintptr_t parent_crate;
            char      data[1];
        } used;
        struct {
            struct _um_crumb *prev;
            uintptr_t         parent_crate;
            struct _um_crumb *next;
        } free;
    } x;
};

struct _um_crateset {
    size_t            crumb_size;
    struct _um_crate *crate_head;
    struct _um_crumb *crumb_head;
    struct _um_crumb *crumb_tail;
};

struct _um_crate {
    unsigned             magic;
    struct _um_crateset *parent_crateset;
    struct _uheap       *parent_heap;
    struct _um_crate    *next;
    size_t               crumb_size;
    unsigned             max;
    unsigned             init;
    unsigned             used;
};

struct _uheap {
    unsigned            magic;
    unsigned            type;
    _um_alloc_fn        alloc_fun;
    _um_release_fn      release_fun;
    _um_expand_fn       expand_fun;
    _um_shrink_fn       shrink_fun;
    struct _um_seg     *seg_head;
    struct _um_seg     *initial_seg;
    size_t              initial_seg_size;
    unsigned            n_segments;
    unsigned            n_crates;
    unsigned            max_crumbs;
    struct _um_bucket   buckets[_UM_BUCKETS];
    unsigned            n_cratesets;
    struct _um_crateset cratesets[_UM_CRATESETS];
    _fmutex             fsem;
    unsigned            scratch1;
};

static_assert(sizeof(struct _uheap) == 336);
static_assert(__builtin_offsetof(struct _uheap, buckets) == 48);
static_assert(__builtin_offsetof(struct _uheap, n_cratesets) == 232);
static_assert(__builtin_offsetof(struct _uheap, cratesets) == 236);
static_assert(__builtin_offsetof(struct _uheap, fsem) == 316);
static_assert(__builtin_offsetof(struct _uheap, scratch1) == 332);
static_assert(sizeof(struct _um_seg) == 32);
static_assert(sizeof(struct _um_crate) == 32);
static_assert(sizeof(struct _um_crateset) == 16);
static_assert(__builtin_offsetof(struct _um_lump, x) == 8);
static_assert(__builtin_offsetof(struct _um_crumb, x.used.data) == 8);
static_assert(__builtin_offsetof(struct _um_crumb, x.free.next) == 8);

// ---- Small helpers ---------------------------------------------------------
#define _UM_ROUND_DOWN(x, a) ((x) & ~((a) - 1))
#define _UM_ROUND_UP(x, a)   (((x) + (a) - 1) & ~((a) - 1))
#define _UM_IS_ALIGNED(p, a) (((uintptr_t)(p) & ((a) - 1)) == 0)
#define _UM_ASSERT(e)        ((e) ? (void)0 : _um_assert_failed(#e, __FILE__, __LINE__))

#define _UM_LUMP_STATUS(l)   ((l)->parent_seg & _UMF_MASK)
#define _UM_CRUMB_STATUS(c)  ((c)->x.used.parent_crate & _UMF_MASK)
#define _UM_PARENT(w)        ((void *)((w) & ~(uintptr_t)_UMF_MASK))
#define _PTR_FROM_UMINT(w, T) ((T *)_UM_PARENT(w))

// Footprint of a lump holding size bytes; 0 when that wraps around.
static inline size_t _um_lump_rsize(size_t size)
{
    size_t cb = size + 43;
    return cb < size ? 0 : cb & ~(size_t)31;
}

static inline struct _um_lump *_um_lump_from_block(void *pv)
{
    return (struct _um_lump *)((char *)pv - _UM_LUMP_HEADER_SIZE);
}

static inline void *_um_lump_block(struct _um_lump *lump)
{
    return (char *)lump + _UM_LUMP_HEADER_SIZE;
}

static inline size_t _um_lump_footprint(const struct _um_lump *lump)
{
    return _um_lump_rsize(lump->size);
}

static inline struct _um_lump *_um_lump_next(struct _um_lump *lump)
{
    return (struct _um_lump *)((char *)lump + _um_lump_footprint(lump));
}

static inline size_t _um_lump_trailer(const struct _um_lump *lump)
{
    return *(const size_t *)((const char *)lump + _um_lump_footprint(lump) - 4);
}

static inline bool _um_first_lump(const struct _um_seg *seg, const struct _um_lump *lump)
{
    return (const char *)lump == seg->start;
}

static inline bool _um_last_lump(const struct _um_seg *seg, struct _um_lump *lump)
{
    return (char *)_um_lump_next(lump) == seg->end;
}

static inline struct _um_lump *_um_lump_prev(struct _um_lump *lump)
{
    size_t cbPrev = _um_lump_rsize(*(const size_t *)((char *)lump - 4));
    return (struct _um_lump *)((char *)lump - cbPrev);
}

static inline struct _um_lump *_um_seg_last_lump(struct _um_seg *seg)
{
    return _um_lump_prev((struct _um_lump *)seg->end);
}

static inline struct _um_crumb *_um_crate_slot(struct _um_crate *crate, unsigned i)
{
    return (struct _um_crumb *)((char *)crate + sizeof(struct _um_crate) + i * (crate->crumb_size + 8));
}

// The tiling rule: below 512 MB, and within one 64 KB unit unless the
// block starts on one.
static inline bool _um_tile_ok(const void *pv, size_t size)
{
    uintptr_t u = (uintptr_t)pv;
    if ((unsigned long long)u + size > 0x20000000ull)
        return false;
    return ((u + size) & 0xffff) >= size || (u & 0xffff) == 0;
}

// The magic word at a block's owner.  An owner always lies below its
// blocks and within a segment's reach; a header that says otherwise is
// damaged, and its owner is only read when that cannot fault (0 then).
// Nothing is ever mapped in the first 64 KB, where a header holding a
// small number points, so such an owner has no magic and is not read.
static inline unsigned _um_owner_magic(const void *pvOwner, const void *block)
{
    uintptr_t uOwner = (uintptr_t)pvOwner, uBlock = (uintptr_t)block;
    if (uOwner < 0x10000u
        || ((uOwner >= uBlock || uBlock - uOwner > 0x40000200u) && !__libc_StrictMemoryR(pvOwner, 4)))
        return 0;
    return *(const unsigned *)pvOwner;
}

static inline bool _um_heap_tiled(const struct _uheap *h)
{
    return (h->type & _HEAP_TILED) != 0;
}

// ---- The heap record (heap_record.cpp, heap_lump.cpp) --------------------
[[noreturn]] void _um_assert_failed(const char *pszExpr, const char *pszFile, unsigned uLine);
[[noreturn]] void _um_abort(const char *pszFormat, ...);
void _um_heap_lock(struct _uheap *h);
void _um_heap_unlock(struct _uheap *h);
void _um_lump_set_size(struct _um_lump *lump, size_t size);
int  _um_find_bucket(size_t rsize);
void _um_lump_link_bucket(struct _um_bucket *bucket, struct _um_lump *lump);
void _um_lump_unlink_bucket(struct _um_bucket *bucket, struct _um_lump *lump);
void _um_lump_link_heap(struct _uheap *h, struct _um_lump *lump);
void _um_lump_unlink_heap(struct _uheap *h, struct _um_lump *lump);
void _um_lump_make_free(struct _uheap *h, struct _um_lump *lump, struct _um_seg *seg, size_t rsize);
void _um_lump_coalesce_free(struct _uheap *h, struct _um_lump *lump, struct _um_seg *seg, size_t rsize);
struct _uheap *_um_addmem_nolock(struct _uheap *h, void *memory, size_t size, int clean);
struct _uheap *_um_seg_setmem(struct _uheap *h, struct _um_seg *seg, void *memory, size_t size, int clean);
struct _uheap *_um_seg_addmem(struct _uheap *h, struct _um_seg *seg, void *memory, size_t size);
// Hands a piece back through release_fun, or shrink_fun with new size 0.
void _um_give_back(struct _uheap *h, void *memory, size_t size);

// _um_heap_lock and _um_heap_unlock, inline for the library's own paths.
//
// The heap's lock keeps the fast mutex's protocol, so every module that
// takes it the ordinary way still agrees with these, but does less on the
// paths every allocation runs: one locked operation per request and one per
// release (the owner word is a plain store, which the exchanges on fs
// order), and a short spin while another thread holds the lock before the
// request sleeps on the semaphore.  Heap work under the lock is short, so
// a holder usually lets go within the spin, and the mutex is not left in
// the state that makes every later release post and yield.
constexpr unsigned kUmLockSpins = 8000;      // pauses in all, some 200 us
constexpr unsigned kUmLockMaxPauses = 256;   // longest wait between looks

static inline bool _um_lock_try(_fmutex *sem)
{
    signed char fs = _FMS_AVAILABLE;
    return __atomic_compare_exchange_n(&sem->fs, &fs, (signed char)_FMS_OWNED_SIMPLE, false, __ATOMIC_ACQUIRE,
                                       __ATOMIC_RELAXED);
}

static inline void _um_lock(struct _uheap *h)
{
    _fmutex *sem = &h->fsem;
    if (!(sem->flags & _FMC_MUST_COMPLETE)) {
        if (__builtin_expect(_um_lock_try(sem), 1)) {
            __atomic_store_n(&sem->Owner, __fmutex_self(), __ATOMIC_RELAXED);
            return;
        }
        // Spin only while the lock is merely held: the other states
        // (never created, not yet created) are the slow path's business.
        // Each failed look waits twice as long as the one before, up to a
        // limit, so the spinners keep off the lock's cache line and the
        // holder finishes (and often takes the lock again) undisturbed.
        unsigned cPauses = 1;
        for (unsigned c = 0; c < kUmLockSpins; c += cPauses) {
            signed char fs = sem->fs;
            if (fs == _FMS_AVAILABLE) {
                if (_um_lock_try(sem)) {
                    __atomic_store_n(&sem->Owner, __fmutex_self(), __ATOMIC_RELAXED);
                    return;
                }
            } else if (fs != _FMS_OWNED_SIMPLE && fs != _FMS_OWNED_HARD)
                break;
            for (unsigned i = 0; i < cPauses; i++)
                __builtin_ia32_pause();
            if (cPauses < kUmLockMaxPauses)
                cPauses <<= 1;
        }
    }
    _fmutex_checked_request(sem, _FMR_IGNINT);
}

static inline void _um_unlock(struct _uheap *h)
{
    _fmutex *sem = &h->fsem;
    if (sem->flags & _FMC_MUST_COMPLETE) {
        _fmutex_checked_release(sem);
        return;
    }
    if (sem->Owner != __fmutex_self())
        _fmutex_abort(sem, "release not owner");
    __atomic_store_n(&sem->Owner, 0, __ATOMIC_RELEASE);
    if (__cxchg(&sem->fs, _FMS_AVAILABLE) == _FMS_OWNED_HARD && __fmutex_release_internal(sem) != 0)
        _fmutex_abort(sem, "release");
}

// RAII holder of a heap's lock.
struct _um_heap_guard {
    struct _uheap *h;
    explicit _um_heap_guard(struct _uheap *hHeap) : h(hHeap) { _um_lock(h); }
    ~_um_heap_guard() { _um_unlock(h); }
    _um_heap_guard(const _um_heap_guard &) = delete;
    _um_heap_guard &operator=(const _um_heap_guard &) = delete;
};

// ---- Allocation, freeing, resizing (heap_alloc.cpp, heap_free.cpp, heap_realloc.cpp)
void *_um_alloc_no_lock(struct _uheap *h, size_t size, size_t align, unsigned flags);
void *_um_lump_alloc(struct _uheap *h, size_t size, size_t align, unsigned flags);
void *_um_lump_alloc_noexpand(struct _uheap *h, size_t size, size_t align, unsigned flags);
int  _um_heap_expand(struct _uheap *h, size_t size, size_t align);
void _um_free_maybe_lock(void *block, int lock);
void *_um_realloc(void *block, size_t new_size, size_t align, unsigned flags);
int  _um_walk_no_lock(struct _uheap *h, _um_walk2_fn callback, void *arg);
int  _um_walk_error(int code);

// Alignment for a request of size bytes: 16 above 31 bytes, else 4.
static inline size_t _um_default_align(size_t size)
{
    return size > 31 ? 16 : 4;
}

// ---- Default heaps (heap_default.cpp) --------------------------------------
extern struct _uheap *_um_low_heap;
extern struct _uheap *_um_high_heap;
extern struct _uheap *_um_regular_heap;
extern struct _uheap *_um_tiled_heap;
struct _uheap *_linitheap(void);
struct _uheap *_hinitheap(void);
struct _uheap *_um_init_default_regular_heap(void);
struct _uheap *_um_init_default_tiled_heap(void);
int  __libc_HeapGetResult(void);
struct _uheap *_um_regular(void);
struct _uheap *_um_tiled(void);

static inline struct _uheap *_um_high(void)
{
    struct _uheap *h = _um_high_heap;
    return h ? h : _hinitheap();
}

static inline struct _uheap *_um_low(void)
{
    struct _uheap *h = _um_low_heap;
    return h ? h : _linitheap();
}

// ---- Process memory and high memory (sbrk.cpp, himem.cpp) -----------------
extern struct heap_obj _sys_heap_objs[16];
extern unsigned _sys_heap_obj_count;
extern struct heap_obj *_sys_top_heap_obj;
extern size_t _sys_heap_size;
extern unsigned _sys_uflags;
extern _fmutex _sys_heap_fmutex;
extern _fmutex _sys_gmtxHimem;
void *_std_sbrk(int incr);
int  _std_brk(void *addr);
unsigned _uflags(unsigned mask, unsigned flags);
void *_sys_expand_heap_by(size_t incr, unsigned sbrk_model);
void *_sys_shrink_heap_by(size_t decr, unsigned sbrk_model);
void *_sys_shrink_heap_to(void *new_brk);
void *_sys_expand_heap_obj_by(size_t incr);
void *_sys_shrink_heap_obj_by(size_t decr);
void _sys_dump_heap_objs(void *stream);
void *_um_default_alloc(struct _uheap *h, size_t *psize, int *pclean);
void _um_default_release(struct _uheap *h, void *base, size_t size);
int  _um_default_expand(struct _uheap *h, void *base, size_t old_size, size_t *pnew_size, int *pclean);
void _um_default_shrink(struct _uheap *h, void *base, size_t old_size, size_t *pnew_size);
long __ulimit(int cmd);

int  __libc_HasHighMem(void);
void *__libc_HimemDefaultAlloc(struct _uheap *h, size_t *pcb, int *pfClean);
void __libc_HimemDefaultRelease(struct _uheap *h, void *pv, size_t cb);
int  __libc_HimemDefaultExpand(struct _uheap *h, void *base, size_t old_size, size_t *pnew_size, int *pclean);

}  // extern "C"

// ---- The lump steps every allocation and free runs, inline ----------------
// The exported _um_lump_* functions are these; the area's own hot paths
// call them directly, with the footprints and classes they already know.
namespace um {

inline void setSize(struct _um_lump *lump, size_t size)
{
    lump->size = size;
    *(size_t *)((char *)lump + _um_lump_rsize(size) - 4) = size;
}

// Class of a footprint: floor(log2(rsize)) - 5, the last class taking all
// footprints above.  A footprint below 32 is a damaged header.
inline int bucketOf(size_t rsize)
{
    if (__builtin_expect(rsize < 32, 0))
        _um_abort("_um_find_bucked: rsize=%x\n", (unsigned)rsize);
    int b = 26 - __builtin_clz(rsize);
    return b < _UM_BUCKETS - 1 ? b : _UM_BUCKETS - 1;
}

// Newest first: allocation meets the most recently freed lumps first.
inline void link(struct _um_bucket *bucket, struct _um_lump *lump)
{
    struct _um_lump *head = bucket->head;
    lump->x.free.prev = nullptr;
    lump->x.free.next = head;
    if (head)
        head->x.free.prev = lump;
    else
        bucket->tail = lump;
    bucket->head = lump;
}

inline void unlink(struct _um_bucket *bucket, struct _um_lump *lump)
{
    struct _um_lump *next = lump->x.free.next, *prev = lump->x.free.prev;
    if (prev)
        prev->x.free.next = next;
    else
        bucket->head = next;
    if (next)
        next->x.free.prev = prev;
    else
        bucket->tail = prev;
}

// Takes a free crumb off its crate set's free list.
inline void crumbUnlink(struct _um_crateset *set, struct _um_crumb *crumb)
{
    struct _um_crumb *prev = crumb->x.free.prev, *next = crumb->x.free.next;
    if (prev)
        prev->x.free.next = next;
    else
        set->crumb_head = next;
    if (next)
        next->x.free.prev = prev;
    else
        set->crumb_tail = prev;
}

// A free lump of footprint rsize, linked into its class.
inline void makeFree(struct _uheap *h, struct _um_lump *lump, struct _um_seg *seg, size_t rsize)
{
    _UM_ASSERT(_UM_IS_ALIGNED(seg, _UM_PARENT_ALIGN));
    _UM_ASSERT(rsize % _UM_PAGE_SIZE == 0);
    lump->parent_seg = (uintptr_t)seg | _UMS_FREE;
    lump->size = rsize - 12;
    *(size_t *)((char *)lump + rsize - 4) = rsize - 12;
    link(&h->buckets[bucketOf(rsize)], lump);
}

// Frees the rsize bytes at lump, merged with free neighbours.
inline void coalesceFree(struct _uheap *h, struct _um_lump *lump, struct _um_seg *seg, size_t rsize)
{
    _UM_ASSERT(_UM_IS_ALIGNED(seg, _UM_PARENT_ALIGN));
    _UM_ASSERT(rsize % _UM_PAGE_SIZE == 0);
    if (!_um_first_lump(seg, lump)) {
        struct _um_lump *prev = _um_lump_prev(lump);
        if (_UM_LUMP_STATUS(prev) == _UMS_FREE) {
            size_t cbPrev = _um_lump_footprint(prev);
            unlink(&h->buckets[bucketOf(cbPrev)], prev);
            rsize += cbPrev;
            lump = prev;
        }
    }
    char *pchEnd = (char *)lump + rsize;
    if (pchEnd != seg->end) {
        struct _um_lump *next = (struct _um_lump *)pchEnd;
        if (_UM_LUMP_STATUS(next) == _UMS_FREE) {
            size_t cbNext = _um_lump_footprint(next);
            unlink(&h->buckets[bucketOf(cbNext)], next);
            rsize += cbNext;
        }
    }
    makeFree(h, lump, seg, rsize);
}

}  // namespace um
