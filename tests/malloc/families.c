/* The malloc family and the _h, _l and _t families: memory classes against the addresses, errno rules, aligned variants, block queries and the default heaps. */
#include <os2.h>
#include <errno.h>
#include <string.h>
#include <stdlib.h>
#include <malloc.h>
#include <umalloc.h>
#include "harness.h"

/* Runs the four allocation families side by side, mostly from tables, and compares block addresses
   with the 512 MB line, along with sizes, errno and owning heaps. main turns its argument into
   flags for what the system and the executable offer, and the tests pick the expected address
   range or heap from them. Tests that switch a thread's default heap put the old one back, because
   later tests allocate from the defaults. At the end four threads trade blocks through a shared
   table, and the heap must still check out. */
#define LINE 0x20000000UL

/* The asm labels fix the exact linker symbols, whatever decoration the compiler would otherwise
   give the names. */
int __libc_HeapGetResult(void) __asm__("__libc_HeapGetResult");
void __libc_HeapVote(int fHighOk) __asm__("__libc_HeapVote");
void __libc_HeapEndVoting(void) __asm__("__libc_HeapEndVoting");

static int g_fHigh;     /* the system has memory above 512 MB */
static int g_fVoteHigh; /* the executable was built for high memory */
static int g_fRegHigh;  /* malloc's memory lies above 512 MB */

/* A tiled block ends at or below 512 MB and either starts on a 64 KB boundary or stays within one
   64 KB tile. 40000 bytes at 0x1F000 end at 0x28C3F, in the next tile, and fail; 70000 bytes at
   0x20000 pass because of their start. */
static int tile_ok(const void *pv, size_t cb)
{
    unsigned long u = (unsigned long)pv;
    return u + cb <= LINE && (u % 65536 == 0 || u / 65536 == (u + cb - 1) / 65536 || !cb);
}

enum { LOW, HIGH, TILED, REGULAR };

/* Every family's blocks lie where their class says, for small and large sizes. */
static void test_classes(void)
{
    /* 65536 bytes fill a tile exactly, so from there on a tiled block can only pass by starting on
       a boundary. */
    static const size_t s_acb[] = {0, 8, 20, 21, 100, 4000, 40000, 65536, 70000, 300000, 2u << 20};
    static const struct {
        const char *pszName;
        int enmClass;
        void *(*pfnAlloc)(size_t);
        void *(*pfnRealloc)(void *, size_t);
    } s_a[] = {
        {"malloc", REGULAR, malloc, realloc},
        {"_hmalloc", HIGH, _hmalloc, _hrealloc},
        {"_lmalloc", LOW, _lmalloc, _lrealloc},
        {"_tmalloc", TILED, _tmalloc, _trealloc},
    };
    for (unsigned i = 0; i < sizeof(s_a) / sizeof(s_a[0]); i++)
        for (unsigned j = 0; j < sizeof(s_acb) / sizeof(s_acb[0]); j++) {
            size_t cb = s_acb[j];
            char *p = s_a[i].pfnAlloc(cb);
            int fOk = p != NULL;
            if (fOk) {
                unsigned long u = (unsigned long)p;
                switch (s_a[i].enmClass) {
                case LOW: fOk = u + cb <= LINE; break;
                /* Without high memory the high family has to fall back to addresses below the
                   line. */
                case HIGH: fOk = g_fHigh ? u >= LINE : u + cb <= LINE; break;
                case REGULAR: fOk = g_fRegHigh ? u >= LINE : u + cb <= LINE; break;
                case TILED: fOk = tile_ok(p, cb); break;
                }
                /* _msize must give the size asked for, not a rounded one, and that includes 0. */
                fOk = fOk && _msize(p) == cb;
                memset(p, 0x33, cb);
                /* The realloc variants start new blocks in their own class. */
                char *q = s_a[i].pfnRealloc(NULL, cb + 1);
                /* The class test yields 0 for LOW and 1 for HIGH, so one comparison serves both. q
                   is tested first because NULL lies below the line and would pass as a low block. */
                if (s_a[i].enmClass == LOW || (s_a[i].enmClass == HIGH && g_fHigh))
                    fOk = fOk && q && ((unsigned long)q >= LINE) == (s_a[i].enmClass == HIGH);
                free(q);
                free(p);
            }
            if (!CHECK(fOk)) {
                test_write("    ");
                test_write(s_a[i].pszName);
                test_write(" of ");
                test_write_num(cb, 0, 10);
                test_write("\n");
            }
        }
    /* The calloc variants zero-fill in their class. */
    unsigned char *pl = _lcalloc(1000, 3), *ph = _hcalloc(3, 1000), *pt = _tcalloc(40, 1000), *pr = calloc(3000, 1);
    CHECK(pl && ph && pt && pr);
    CHECK((unsigned long)pl + 3000 <= LINE);
    CHECK(((unsigned long)ph >= LINE) == g_fHigh);
    CHECK(tile_ok(pt, 40000));
    /* At most 49000 bytes of up to 255 are added, which cannot wrap an unsigned, so a sum of 0
       means that each byte is 0. */
    unsigned cNonZero = 0;
    for (unsigned k = 0; k < 3000; k++)
        cNonZero += pl[k] + ph[k] + pr[k];
    for (unsigned k = 0; k < 40000; k++)
        cNonZero += pt[k];
    CHECK_EQ(cNonZero, 0);
    free(pl);
    _tfree(pt);
    free(ph);
    free(pr);
}

/* _trealloc makes any block tiled, also when it shrinks or stays within its size. */
static void test_trealloc(void)
{
    static const struct { size_t cbFrom, cbTo; } s_a[] = {
        {10, 12},           /* within its crumb */
        {100, 90},          /* same footprint */
        {5000, 100},        /* shrinking */
        {100, 70000},       /* growing past 64 KB */
        {70000, 40000},
    };
    for (unsigned i = 0; i < sizeof(s_a) / sizeof(s_a[0]); i++) {
        /* The source comes from the high family, so with high memory present even a resize that
           would fit in place has to move the block. */
        char *p = _hmalloc(s_a[i].cbFrom);
        memset(p, 'q', s_a[i].cbFrom);
        char *q = _trealloc(p, s_a[i].cbTo);
        /* Only the smaller of the two sizes is preserved: 100 bytes for 100 to 70000 as well as
           for 5000 to 100. */
        size_t cbKeep = s_a[i].cbFrom < s_a[i].cbTo ? s_a[i].cbFrom : s_a[i].cbTo;
        if (!CHECK(q && tile_ok(q, s_a[i].cbTo) && q[0] == 'q' && q[cbKeep - 1] == 'q'))
            test_write_num(i, 0, 10), test_write(" <- _trealloc case\n");
        free(q);
    }
    /* A tiled block of 40000 bytes never crosses 64 KB, however many. */
    void *ap[40];
    /* All 40 blocks are held at once. Two of 40000 bytes do not fit in 65536, so each needs a tile
       of its own. */
    for (unsigned i = 0; i < 40; i++) {
        ap[i] = _tmalloc(40000);
        CHECK(ap[i] && tile_ok(ap[i], 40000));
    }
    for (unsigned i = 0; i < 40; i++)
        free(ap[i]);
    CHECK_EQ(_heapchk(), _HEAPOK);
}

/* A high block has no tiled memory to move to while the thread's tiled heap
   is a high heap (its own or another): _trealloc then gives NULL with
   ENOMEM and keeps the block.  Without high memory the block just becomes
   tiled. */
static void test_trealloc_high_tiled_heap(void)
{
    static const struct { size_t cbFrom, cbTo; } s_a[] = {
        {10, 12},           /* a crumb */
        {100, 10},          /* shrinking */
        {100, 200000},      /* growing */
    };
    PVOID pvMem = NULL;
    /* OBJ_ANY lets the system place this memory above 512 MB; the heap made in it has no growth
       callbacks and stays at 64 KB. */
    CHECK_EQ(DosAllocMem(&pvMem, 65536, PAG_READ | PAG_WRITE | PAG_COMMIT | OBJ_ANY), NO_ERROR);
    Heap_t hOther = _ucreate(pvMem, 65536, 0, _HEAP_REGULAR | _HEAP_HIGHMEM, NULL, NULL);
    CHECK(hOther != NULL);
    /* Passing NULL only asks for the current tiled heap, which is kept so that it can be restored. */
    Heap_t hTiled = _utdefault(NULL);
    for (unsigned iHeap = 0; iHeap < 2; iHeap++)
        for (unsigned i = 0; i < sizeof(s_a) / sizeof(s_a[0]); i++) {
            char *p = _hmalloc(s_a[i].cbFrom);
            memset(p, 'h', s_a[i].cbFrom);
            /* The first round makes the block's own heap the tiled heap, the second a different
               high heap. */
            _utdefault(iHeap ? hOther : _mheap(p));
            errno = 0;
            char *q = _trealloc(p, s_a[i].cbTo);
            int fOk;
            if (g_fHigh)
                fOk = !q && errno == ENOMEM && _msize(p) == s_a[i].cbFrom && p[0] == 'h'
                   && p[s_a[i].cbFrom - 1] == 'h';
            else
                fOk = q && tile_ok(q, s_a[i].cbTo) && q[0] == 'h';
            /* Restored before the result is reported, so a failed case does not leave the thread
               on the wrong heap. */
            _utdefault(hTiled);
            if (!CHECK(fOk)) {
                test_write_num(i, 0, 10);
                test_write(iHeap ? " <- case, another high heap\n" : " <- case, the block's own heap\n");
            }
            /* A successful resize has used up p, while a failed one leaves it with the caller, so
               exactly one of the two is freed. */
            free(q ? q : p);
        }
    CHECK_EQ(_uheapchk(hOther), _HEAPOK);
    /* The heap's own data lies in pvMem, so the heap has to be destroyed before that memory is
       freed. */
    CHECK_EQ(_udestroy(hOther, 1), 0);
    DosFreeMem(pvMem);
    CHECK_EQ(_heapchk(), _HEAPOK);
}

static void test_errno(void)
{
    static const struct {
        const char *pszName;
        void *(*pfn)(size_t);
        int fSetsErrno;
    } s_a[] = {
        {"malloc", malloc, 1}, {"_hmalloc", _hmalloc, 1}, {"_lmalloc", _lmalloc, 1}, {"_tmalloc", _tmalloc, 0},
    };
    for (unsigned i = 0; i < sizeof(s_a) / sizeof(s_a[0]); i++) {
        /* An arbitrary marker: _tmalloc must leave it alone, the other three must replace it with
           ENOMEM. */
        errno = 4321;
        void *p = s_a[i].pfn(0xF0000000u);
        if (!CHECK(p == NULL && errno == (s_a[i].fSetsErrno ? ENOMEM : 4321)))
            test_write("    "), test_write(s_a[i].pszName), test_write("\n");
    }
    static void *(*const s_apfnCalloc[])(size_t, size_t) = {calloc, _hcalloc, _lcalloc, _tcalloc};
    for (unsigned i = 0; i < 4; i++) {
        errno = 4321;
        /* The product is 0x100010000, which wraps to 0x10000 in 32 bits. Without an overflow check
           the call would succeed with a block of just 65536 bytes. */
        CHECK(s_apfnCalloc[i](0x10000, 0x10001) == NULL);
        CHECK(s_apfnCalloc[i](1, 0xF0000000u) == NULL);
        /* None of the calloc variants touches errno, not even those whose malloc counterpart sets
           ENOMEM. */
        CHECK_EQ(errno, 4321);
    }
    /* The resizers set ENOMEM and keep the block. */
    char *p = malloc(100);
    strcpy(p, "kept");
    static void *(*const s_apfnRealloc[])(void *, size_t) = {realloc, _hrealloc, _lrealloc, _trealloc};
    for (unsigned i = 0; i < 4; i++) {
        errno = 0;
        CHECK(s_apfnRealloc[i](p, 0xF0000000u) == NULL);
        CHECK_EQ(errno, ENOMEM);
    }
    CHECK_STR(p, "kept");
    free(p);
}

static void test_aligned(void)
{
    static const size_t s_aAlign[] = {4, 8, 16, 32, 64, 256, 4096, 65536};
    static const size_t s_acb[] = {1, 8, 20, 100, 5000};
    for (unsigned i = 0; i < sizeof(s_aAlign) / sizeof(s_aAlign[0]); i++)
        for (unsigned j = 0; j < sizeof(s_acb) / sizeof(s_acb[0]); j++) {
            /* Starts as a non-NULL value that is no block, so a call that fails to store its
               result is noticed. */
            void *pv = (void *)1;
            int rc = posix_memalign(&pv, s_aAlign[i], s_acb[j]);
            void *pm = memalign(s_aAlign[i], s_acb[j]);
            if (!CHECK(rc == 0 && pv && (unsigned long)pv % s_aAlign[i] == 0 && pm
                       && (unsigned long)pm % s_aAlign[i] == 0 && _msize(pv) == s_acb[j])) {
                test_write_num(s_aAlign[i], 0, 10);
                test_write(" <- alignment\n");
            }
            free(pv);
            free(pm);
        }
    /* 0, 3, 24 and 100 are not powers of two; 1 and 2 are, but lie below 4, the smallest alignment
       used above. posix_memalign reports them as -1 with EINVAL in errno and clears the pointer. */
    static const size_t s_aBad[] = {0, 1, 2, 3, 24, 100};
    for (unsigned i = 0; i < sizeof(s_aBad) / sizeof(s_aBad[0]); i++) {
        void *pv = (void *)1;
        errno = 0;
        CHECK_EQ(posix_memalign(&pv, s_aBad[i], 10), -1);
        CHECK_EQ(errno, EINVAL);
        CHECK(pv == NULL);
        CHECK(memalign(s_aBad[i], 10) == NULL);
    }
    void *pv = valloc(1);
    CHECK(pv && (unsigned long)pv % 4096 == 0);
    free(pv);
    CHECK_EQ(_heapchk(), _HEAPOK);
}

static void test_queries(void)
{
    void *p0 = malloc(0);
    CHECK(p0 != NULL);
    CHECK_EQ(_msize(p0), 0);
    free(p0);
    CHECK_EQ(_msize(NULL), 0);
    char *p = malloc(100);
    CHECK_EQ(_msize(p), 100);
    p = realloc(p, 150);
    CHECK_EQ(_msize(p), 150);
    /* _expand does not move a block, so success means the same pointer with the new size recorded. */
    CHECK(_expand(p, 155) == p);
    CHECK_EQ(_msize(p), 155);
    free(p);
    p = realloc(NULL, 10);
    CHECK(p && _msize(p) == 10);
    /* Resizing to 0 gives NULL, unlike malloc(0) above, which gives a real block of size 0. */
    CHECK(realloc(p, 0) == NULL);

    void *pl = _lmalloc(10), *pr = malloc(8), *ph = _hmalloc(50);
    CHECK(_mheap(pl) == _um_low_heap);
    CHECK(_mheap(pr) == _um_regular_heap);
    CHECK(_mheap(ph) == _um_high_heap);
    CHECK(_mheap(NULL) == NULL);
    free(pl);
    free(pr);
    free(ph);

    char *ps = _hstrdup("");
    /* The one byte is the terminator. */
    CHECK(ps && ps[0] == '\0' && _msize(ps) == 1);
    free(ps);
    ps = _hstrdup("high copy");
    CHECK_STR(ps, "high copy");
    CHECK(((unsigned long)ps >= LINE) == g_fHigh);
    free(ps);
    CHECK(_hstrdup(NULL) == NULL);
}

static void test_default_heaps(void)
{
    /* The executable's vote decided. */
    CHECK_EQ(__libc_HeapGetResult(), g_fVoteHigh);
    /* Votes after the end change nothing. */
    __libc_HeapVote(!g_fVoteHigh);
    __libc_HeapEndVoting();
    CHECK_EQ(__libc_HeapGetResult(), g_fVoteHigh);
    /* Each family is used once before the heap variables are compared, so the checks hold whether
       the heaps are set up at startup or on first use. */
    free(malloc(1));
    free(_tmalloc(1));
    free(_hmalloc(1));
    CHECK(_um_regular_heap == (g_fRegHigh ? _um_high_heap : _um_low_heap));
    CHECK(_um_high_heap == (g_fHigh ? _um_high_heap : _um_low_heap));
    CHECK(_um_tiled_heap == _um_low_heap);
    CHECK_EQ(_uheap_type(_um_low_heap), _HEAP_REGULAR);
    CHECK_EQ(_uheap_type(_um_high_heap), g_fHigh ? _HEAP_REGULAR | _HEAP_HIGHMEM : _HEAP_REGULAR);
    /* The default regular and tiled heaps cannot be opened, closed or destroyed. */
    CHECK_EQ(_uopen(_um_regular_heap), -1);
    CHECK_EQ(_uclose(_um_tiled_heap), -1);
    CHECK_EQ(_udestroy(_um_regular_heap, 1), -1);

    /* A thread's own regular heap. */
    static unsigned char s_ab[8192];
    Heap_t h = _ucreate(s_ab, sizeof(s_ab), 0, _HEAP_REGULAR, NULL, NULL);
    CHECK(_udefault(NULL) == _um_regular_heap);
    /* Setting a default returns the previous one, so this still gives the regular heap, and the
       call that switches back gives h. */
    CHECK(_udefault(h) == _um_regular_heap);
    void *p = malloc(100);
    CHECK(_mheap(p) == h);
    CHECK(_udefault(_um_regular_heap) == h);
    /* h is no longer the default here: free finds the heap from the block, not from the thread's
       setting. */
    free(p);
    p = malloc(100);
    CHECK(_mheap(p) == _um_regular_heap);
    free(p);
    /* An address inside a heap is not a heap handle and is refused with NULL. */
    CHECK(_udefault((Heap_t)(s_ab + 4)) == NULL);
    CHECK(_utdefault(NULL) == _um_tiled_heap);

    CHECK_EQ(_heapchk(), _HEAPOK);
    CHECK_EQ(_heapset(0x55), _HEAPOK);
    CHECK_EQ(_heapchk(), _HEAPOK);
    CHECK_EQ(_heapmin(), 0);
    CHECK_EQ(_theapmin(), 0);
    CHECK_EQ(_heapchk(), _HEAPOK);
}

/* Threads allocating and freeing each other's blocks. */
#define CTHREADS 4
static void *volatile g_apvShared[CTHREADS][64];
static volatile unsigned g_cDone;

/* Takes a block from a random slot of any thread's row and frees it, or, when the slot was empty,
   allocates one and puts it in its own row. The atomic exchange hands each pointer to a single
   thread, and that thread alone may free it. */
static void worker(ULONG ulArg)
{
    /* Different seeds give the threads different sequences of slots and sizes. */
    unsigned long ulSeed = ulArg + 1;
    for (unsigned n = 0; n < 20000; n++) {
        ulSeed = ulSeed * 1103515245UL + 12345UL;
        unsigned i = (ulSeed >> 8) % 64, iThr = (ulSeed >> 16) % CTHREADS;
        void *pv = __atomic_exchange_n(&g_apvShared[iThr][i], NULL, __ATOMIC_ACQ_REL);
        if (pv)
            free(pv);
        else {
            /* Sizes run from 0 to 599, so empty blocks take part too. */
            size_t cb = (ulSeed >> 20) % 600;
            pv = (ulSeed & 1) ? malloc(cb) : _tmalloc(cb);
            if (pv) {
                memset(pv, (int)ulArg, cb);
                /* The slot may have been filled already; the exchange returns the former block, or
                   NULL, and free accepts both. */
                pv = __atomic_exchange_n(&g_apvShared[ulArg][i], pv, __ATOMIC_ACQ_REL);
                free(pv);
            }
        }
    }
    __atomic_add_fetch(&g_cDone, 1, __ATOMIC_ACQ_REL);
}

static void test_threads(void)
{
    TID atid[CTHREADS];
    /* i serves as both the seed and the row of g_apvShared that the thread fills, so it must stay
       below CTHREADS. */
    for (ULONG i = 0; i < CTHREADS; i++)
        CHECK_EQ(DosCreateThread(&atid[i], worker, i, STACK_COMMITTED, 65536), NO_ERROR);
    for (unsigned i = 0; i < CTHREADS; i++)
        DosWaitThread(&atid[i], DCWW_WAIT);
    CHECK_EQ(g_cDone, CTHREADS);
    CHECK_EQ(_heapchk(), _HEAPOK);
    /* The threads have ended, so plain reads are enough here; empty slots pass NULL to free. */
    for (unsigned i = 0; i < CTHREADS; i++)
        for (unsigned j = 0; j < 64; j++)
            free(g_apvShared[i][j]);
    CHECK_EQ(_heapchk(), _HEAPOK);
}

int main(int argc, char **argv)
{
    /* high: built for high memory; lowvote: built without; nohigh: built
       for it on a system without it */
    const char *pszCase = argc > 1 ? argv[1] : "";
    g_fHigh = strcmp(pszCase, "nohigh") != 0;
    g_fVoteHigh = strcmp(pszCase, "lowvote") != 0;
    /* malloc goes high only if both hold: "lowvote" gives 1, 0, 0 for the three flags, "nohigh"
       gives 0, 1, 0, and any other argument, or none, gives 1, 1, 1. */
    g_fRegHigh = g_fHigh && g_fVoteHigh;
    CHECK_EQ(__libc_HasHighMem(), g_fHigh);
    test_default_heaps();
    test_classes();
    test_trealloc();
    test_trealloc_high_tiled_heap();
    test_errno();
    test_aligned();
    test_queries();
    test_threads();
    return test_done();
}
