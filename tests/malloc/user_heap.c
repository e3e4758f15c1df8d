/* User heaps: creation, crumbs and lumps, growth callbacks, freeing with merging, resizing, destroying, trimming and a randomised checked sequence. */
#include <os2.h>
#include <errno.h>
#include <string.h>
#include <stdlib.h>
#include <malloc.h>
#include <umalloc.h>
#include "harness.h"

/* ---- An arena that feeds the growth callbacks -------------------------- */

#define ARENA_SIZE (8u << 20)
static unsigned char g_abArena[ARENA_SIZE] __attribute__((aligned(65536)));
static size_t g_cbArenaUsed;        /* bump pointer */
static size_t g_cbShort;            /* when set, alloc gives only this much */
static unsigned g_cAllocCalls, g_cReleaseCalls, g_cExpandCalls, g_cShrinkCalls;
static size_t g_cbLastWanted, g_cbReleased;

static void arena_reset(void)
{
    g_cbArenaUsed = 0;
    g_cbShort = 0;
    g_cAllocCalls = g_cReleaseCalls = g_cExpandCalls = g_cShrinkCalls = 0;
    g_cbLastWanted = g_cbReleased = 0;
}

static void *t_alloc(Heap_t h, size_t *pcb, int *pfClean)
{
    size_t cb = g_cbShort ? g_cbShort : *pcb;
    g_cAllocCalls++;
    g_cbLastWanted = *pcb;
    if (g_cbArenaUsed + 1024 + cb > ARENA_SIZE)
        return NULL;
    g_cbArenaUsed += 1024;          /* a gap: pieces never join */
    void *pv = g_abArena + g_cbArenaUsed;
    g_cbArenaUsed += cb;
    *pcb = cb;
    *pfClean = 0;
    return pv;
}

static void t_release(Heap_t h, void *pv, size_t cb)
{
    g_cReleaseCalls++;
    g_cbReleased += cb;
}

static int t_expand(Heap_t h, void *pv, size_t cbOld, size_t *pcbNew, int *pfClean)
{
    g_cExpandCalls++;
    if ((unsigned char *)pv + cbOld != g_abArena + g_cbArenaUsed || g_cbArenaUsed + (*pcbNew - cbOld) > ARENA_SIZE)
        return 0;
    g_cbArenaUsed += *pcbNew - cbOld;
    return 1;
}

static void t_shrink(Heap_t h, void *pv, size_t cbOld, size_t *pcbNew)
{
    g_cShrinkCalls++;
    if ((unsigned char *)pv + cbOld == g_abArena + g_cbArenaUsed)
        g_cbArenaUsed -= cbOld - *pcbNew;
    else
        *pcbNew = cbOld;
}

static unsigned char g_abHeap[64 * 1024] __attribute__((aligned(64)));

static Heap_t fresh_heap(size_t cb, unsigned type, int fCallbacks)
{
    arena_reset();
    memset(g_abHeap, 0x5a, sizeof(g_abHeap));
    if (fCallbacks)
        return _ucreate2(g_abHeap, cb, 0, type, t_alloc, t_release, t_expand, t_shrink);
    return _ucreate(g_abHeap, cb, 0, type, NULL, NULL);
}

/* A heap whose memory is the start of the arena, so that expand_fun can
   grow its initial segment. */
static Heap_t arena_heap(size_t cb)
{
    arena_reset();
    g_cbArenaUsed = cb;
    return _ucreate2(g_abArena, cb, 0, _HEAP_REGULAR, t_alloc, t_release, t_expand, t_shrink);
}

/* What growth asks alloc_fun for: the footprint (with room to align above
   15) and 512 bytes. */
static size_t grow_want(size_t cb, size_t align)
{
    size_t cbRoom = align <= 15 ? cb + 12 : cb + align + align / 2 + 12;
    return ((cbRoom + 31) & ~(size_t)31) + 512;
}

/* Footprint of a lump holding cb bytes. */
static size_t footprint(size_t cb)
{
    return (cb + 43) & ~(size_t)31;
}

/* ---- Walk helpers ------------------------------------------------------- */

typedef struct {
    unsigned cFree, cUsed;
    const void *apv[8];
    size_t acb[8];
    int aflag[8];
    unsigned c;
    int iStopAt;
} WALK;
static WALK g_walk;

static int walk_record(const void *pv, size_t cb, int flag, int status, const char *pszFile, size_t line)
{
    if (g_walk.c < 8) {
        g_walk.apv[g_walk.c] = pv;
        g_walk.acb[g_walk.c] = cb;
        g_walk.aflag[g_walk.c] = flag;
    }
    g_walk.c++;
    if (flag == _FREEENTRY)
        g_walk.cFree++;
    else
        g_walk.cUsed++;
    return g_walk.iStopAt && (int)g_walk.c == g_walk.iStopAt ? 5 : 0;
}

static void walk(Heap_t h, int iStopAt)
{
    memset(&g_walk, 0, sizeof(g_walk));
    g_walk.iStopAt = iStopAt;
}

/* ---- Tests ---------------------------------------------------------------- */

static void test_create(void)
{
    static const struct {
        unsigned off;       /* start offset into the buffer */
        size_t cb;
        unsigned type;
        int fOk;
    } s_a[] = {
        {0, 512, _HEAP_REGULAR, 1},
        {1, 515, _HEAP_REGULAR, 1},         /* 3 bytes skipped: 512 left... */
        {1, 514, _HEAP_REGULAR, 0},         /* ...511 left */
        {0, 511, _HEAP_REGULAR, 0},
        {0, 4096, 0, 0},
        {0, 4096, 3, 0},
        {0, 4096, _HEAP_TILED | _HEAP_HIGHMEM, 0},
        {0, 4096, 16, 0},
        {0, 4096, _HEAP_REGULAR | _HEAP_SHARED, 1},
        {0, 4096, _HEAP_REGULAR | _HEAP_HIGHMEM, 1},
        {0, 4096, _HEAP_TILED, 1},
    };
    for (unsigned i = 0; i < sizeof(s_a) / sizeof(s_a[0]); i++) {
        Heap_t h = _ucreate(g_abHeap + s_a[i].off, s_a[i].cb, 0, s_a[i].type, NULL, NULL);
        if (!CHECK_EQ(h != NULL, s_a[i].fOk))
            test_write_num(i, 0, 10), test_write(" <- create case\n");
        if (h) {
            _HEAPSTATS st;
            CHECK_EQ(_uheapchk(h), _HEAPOK);
            CHECK_EQ(_ustats(h, &st), 0);
            CHECK_EQ(st._segments, 1);
            CHECK_EQ(st._used, 0);
            CHECK_EQ(_uheap_type(h), s_a[i].type);
            CHECK_EQ(_udestroy(h, 1), 0);
        }
    }
    /* 512 bytes at a 4-aligned address: one segment, one free lump. */
    Heap_t h = _ucreate(g_abHeap, 512, 0, _HEAP_REGULAR, NULL, NULL);
    walk(h, 0);
    CHECK_EQ(_uheap_walk(h, walk_record), 0);
    CHECK_EQ(g_walk.c, 1);
    CHECK_EQ(g_walk.aflag[0], _FREEENTRY);
    CHECK_EQ((unsigned long)g_walk.apv[0] % 32, 0);
}

static void test_sizes(void)
{
    Heap_t h = fresh_heap(sizeof(g_abHeap), _HEAP_REGULAR, 0);
    _HEAPSTATS st;
    /* Size 0 and 20 come from crumbs (a crate appears), 21 from a lump. */
    void *p0 = _umalloc(h, 0);
    CHECK(p0 != NULL);
    CHECK_EQ(_msize(p0), 0);
    _ustats(h, &st);
    CHECK_EQ(st._crates, 1);
    void *p20 = _umalloc(h, 20);
    _ustats(h, &st);
    CHECK_EQ(st._crates, 2);
    void *p21 = _umalloc(h, 21);
    void *p21b = _umalloc(h, 21);
    _ustats(h, &st);
    CHECK_EQ(st._crates, 2);
    CHECK_EQ((unsigned long)p21 % 32, 0);
    CHECK_EQ((char *)p21b - (char *)p21, 64);     /* a lump of 21 bytes occupies 64 */
    CHECK_EQ(st._used, 0 + 20 + 21 + 21);
    CHECK(_mheap(p0) == h);
    CHECK(_mheap(p21) == h);
    CHECK(_mheap(NULL) == NULL);
    /* Alignment: 4 up to 31 bytes, 16 above; every lump is 32-aligned. */
    for (size_t cb = 0; cb < 200; cb += 7) {
        void *p = _umalloc(h, cb);
        CHECK(p != NULL);
        CHECK_EQ((unsigned long)p % (cb > 31 ? 16 : 4), 0);
        if (cb > 20)
            CHECK_EQ((unsigned long)p % 32, 0);
        CHECK_EQ(_msize(p), cb);
        free(p);
    }
    free(p0);
    free(p20);
    free(p21);
    free(p21b);
    CHECK_EQ(_uheapchk(h), 0);
    _ustats(h, &st);
    CHECK_EQ(st._crates, 0);       /* the last crumb took its crate along */
    CHECK_EQ(st._used, 0);
    walk(h, 0);
    _uheap_walk(h, walk_record);
    CHECK_EQ(g_walk.c, 1);         /* everything merged back */
}

static void test_crates(void)
{
    static const struct { size_t cb; unsigned cPerCrate; } s_a[] = {
        {4, 666}, {8, 500}, {12, 400}, {16, 333}, {20, 285},
    };
    static void *s_apv[700];
    for (unsigned i = 0; i < sizeof(s_a) / sizeof(s_a[0]); i++) {
        Heap_t h = fresh_heap(sizeof(g_abHeap), _HEAP_REGULAR, 1);
        _HEAPSTATS st;
        for (unsigned j = 0; j <= s_a[i].cPerCrate; j++) {
            s_apv[j] = _umalloc(h, s_a[i].cb);
            _ustats(h, &st);
            if (!CHECK_EQ(st._crates, j < s_a[i].cPerCrate ? 1 : 2))
                break;
        }
        CHECK_EQ(_uheapchk(h), 0);
        /* Freed crumbs come back first, the most recently freed first. */
        free(s_apv[3]);
        free(s_apv[5]);
        CHECK(_umalloc(h, s_a[i].cb) == s_apv[5]);
        CHECK(_umalloc(h, s_a[i].cb) == s_apv[3]);
        for (unsigned j = 0; j <= s_a[i].cPerCrate; j++)
            free(s_apv[j]);
        _ustats(h, &st);
        CHECK_EQ(st._crates, 0);
        CHECK_EQ(_uheapchk(h), 0);
    }
}

static void test_calloc(void)
{
    Heap_t h = fresh_heap(sizeof(g_abHeap), _HEAP_REGULAR, 1);
    unsigned char *p = _umalloc(h, 300);
    memset(p, 0xee, 300);
    free(p);
    p = _ucalloc(h, 3, 100);
    CHECK(p != NULL);
    CHECK_EQ((unsigned long)p % 16, 0);
    for (unsigned i = 0; i < 300; i++)
        if (!CHECK_EQ(p[i], 0))
            break;
    CHECK_EQ(_msize(p), 300);
    unsigned char *p4 = _ucalloc(h, 100, 4);
    CHECK_EQ(_msize(p4), 400);
    unsigned cAlloc = g_cAllocCalls;
    errno = 1234;
    CHECK(_ucalloc(h, 0x10000, 0x10001) == NULL);
    CHECK(_utcalloc(h, 0x10000, 0x10001) == NULL);
    CHECK_EQ(errno, 1234);
    CHECK_EQ(g_cAllocCalls, cAlloc);
    /* A footprint of 1 GB or more fails without growth, _umalloc with ENOMEM. */
    CHECK(_umalloc(h, 0x3FFFFFD5) == NULL);
    CHECK_EQ(errno, ENOMEM);
    CHECK(_umalloc(h, 0xFFFFFFF0u) == NULL);
    CHECK_EQ(g_cAllocCalls, cAlloc);
    free(p);
    free(p4);
    CHECK_EQ(_uheapchk(h), 0);
}

static void test_growth(void)
{
    /* A heap without alloc_fun fails once its free lumps are used up. */
    Heap_t h = fresh_heap(4096, _HEAP_REGULAR, 0);
    errno = 0;
    CHECK(_umalloc(h, 8192) == NULL);
    CHECK_EQ(errno, ENOMEM);
    CHECK(_umalloc(h, 1000) != NULL);

    /* Growth asks for the footprint + 512 bytes; a short answer is asked
       a second time for the same amount. */
    h = fresh_heap(4096, _HEAP_REGULAR, 1);
    void *p = _umalloc(h, 10000);
    CHECK(p != NULL);
    CHECK_EQ(g_cAllocCalls, 1);
    CHECK_EQ(g_cbLastWanted, grow_want(10000, 16));
    g_cbShort = 4000;
    g_cAllocCalls = 0;
    CHECK(_umalloc(h, 20000) == NULL);
    CHECK_EQ(g_cAllocCalls, 2);
    CHECK_EQ(g_cbLastWanted, grow_want(20000, 16));
    CHECK_EQ(_uheapchk(h), 0);
    /* Memory under 96 bytes cannot be added: given straight back. */
    g_cbShort = 64;
    g_cAllocCalls = g_cReleaseCalls = 0;
    CHECK(_umalloc(h, 30000) == NULL);
    CHECK_EQ(g_cAllocCalls, 1);
    CHECK_EQ(g_cReleaseCalls, 1);
    g_cbShort = 0;
    CHECK_EQ(_uheapchk(h), 0);
    /* No answer at all is not asked again. */
    g_cAllocCalls = 0;
    CHECK(_umalloc(h, ARENA_SIZE) == NULL);
    CHECK_EQ(g_cAllocCalls, 1);
    CHECK(_utmalloc(h, 40000) != NULL);     /* tiled: asks for room to reach a 64 KB boundary */
    CHECK_EQ(g_cbLastWanted, grow_want(40000, 65536));

    /* _uaddmem: memory right behind a segment extends it, small pieces elsewhere are refused. */
    h = fresh_heap(8192, _HEAP_REGULAR, 0);
    _HEAPSTATS st;
    CHECK(_uaddmem(h, g_abHeap + 8192, 4096, 0) == h);
    _ustats(h, &st);
    CHECK_EQ(st._segments, 1);
    CHECK(_uaddmem(h, g_abHeap + 20000, 95, 0) == NULL);
    CHECK(_uaddmem(h, g_abHeap + 20000, 4096, 0) == h);
    _ustats(h, &st);
    CHECK_EQ(st._segments, 2);
    CHECK(_umalloc(h, 11000) != NULL);  /* only the extended segment holds that */
    CHECK_EQ(_uheapchk(h), 0);
}

static void test_alignment(void)
{
    /* Tiled blocks never cross a 64 KB boundary unless they start on one. */
    Heap_t h = fresh_heap(sizeof(g_abHeap), _HEAP_REGULAR, 1);
    static const size_t s_acb[] = {1, 20, 100, 4000, 30000, 40000, 65536, 70000, 200000};
    for (unsigned i = 0; i < sizeof(s_acb) / sizeof(s_acb[0]); i++) {
        char *p = _utmalloc(h, s_acb[i]);
        if (!CHECK(p != NULL))
            continue;
        unsigned long u = (unsigned long)p;
        CHECK(u % 65536 == 0 || u / 65536 == (u + s_acb[i] - 1) / 65536);
        if (s_acb[i] > 65536)
            CHECK_EQ(u % 65536, 0);
    }
    CHECK_EQ(_uheapchk(h), 0);
    Heap_t hHigh = _ucreate(g_abHeap, 4096, 0, _HEAP_REGULAR | _HEAP_HIGHMEM, NULL, NULL);
    CHECK(_utmalloc(hHigh, 10) == NULL);
    /* A tiled heap checks tiling of its blocks. */
    h = fresh_heap(sizeof(g_abHeap), _HEAP_TILED, 1);
    for (unsigned i = 0; i < 50; i++) {
        char *p = _umalloc(h, 3000 + i * 1000);
        unsigned long u = (unsigned long)p;
        CHECK(u % 65536 == 0 || u / 65536 == (u + 3000 + i * 1000 - 1) / 65536);
    }
    CHECK_EQ(_uheapchk(h), 0);
}

static void test_free_merge(void)
{
    Heap_t h = fresh_heap(sizeof(g_abHeap), _HEAP_REGULAR, 0);
    char *a = _umalloc(h, 100), *b = _umalloc(h, 100), *c = _umalloc(h, 100), *d = _umalloc(h, 100);
    free(a);
    free(c);
    free(b);
    walk(h, 0);
    _uheap_walk(h, walk_record);
    CHECK_EQ(g_walk.c, 3);                  /* free(a+b+c), d, the rest */
    CHECK(g_walk.apv[0] == a);
    CHECK_EQ(g_walk.acb[0], 3 * footprint(100) - 12);
    CHECK_EQ(g_walk.aflag[0], _FREEENTRY);
    CHECK(g_walk.apv[1] == d);
    CHECK_EQ(g_walk.acb[1], 100);
    CHECK_EQ(_uheapchk(h), 0);
    /* The walk stops at a callback's non-zero result. */
    walk(h, 2);
    CHECK_EQ(_uheap_walk(h, walk_record), 5);
    CHECK_EQ(g_walk.c, 2);
}

static void test_realloc(void)
{
    Heap_t h = fresh_heap(sizeof(g_abHeap), _HEAP_REGULAR, 0);
    /* Crumbs: within the crumb size the block stays, beyond it moves. */
    char *p = _umalloc(h, 3);
    memcpy(p, "ab", 3);
    CHECK(realloc(p, 4) == p);
    char *q = realloc(p, 5);
    CHECK(q != p);
    CHECK_STR(q, "ab");
    CHECK_EQ(_msize(q), 5);
    free(q);

    /* A 3-byte block resized to 5 bytes moves into the 8-byte set's free
       crumb; the crumb it leaves was its crate's last, so the crate goes. */
    h = fresh_heap(sizeof(g_abHeap), _HEAP_REGULAR, 0);
    _HEAPSTATS st;
    char *k8 = _umalloc(h, 8), *f8 = _umalloc(h, 8);
    free(f8);
    p = _umalloc(h, 3);
    memcpy(p, "cd", 3);
    _ustats(h, &st);
    CHECK_EQ(st._crates, 2);
    q = realloc(p, 5);
    CHECK(q == f8);
    CHECK_STR(q, "cd");
    CHECK_EQ(_msize(q), 5);
    _ustats(h, &st);
    CHECK_EQ(st._crates, 1);
    CHECK_EQ(_uheapchk(h), 0);
    free(q);
    free(k8);
    h = fresh_heap(sizeof(g_abHeap), _HEAP_REGULAR, 0);

    /* Shrinking a lump frees its tail. */
    char *a = _umalloc(h, 100), *b = _umalloc(h, 100);
    CHECK(realloc(a, 10) == a);
    CHECK_EQ(_msize(a), 10);
    char *c = _umalloc(h, 50);
    CHECK(c == a + 32);                    /* into the 96 bytes given back */
    free(c);
    /* Same footprint: stays; growing into a free neighbour: stays. */
    CHECK(realloc(b, 110) == b);
    memset(b, 'b', 110);
    char *d = _umalloc(h, 100);
    free(d);                                /* d's lump (and the rest) is free */
    CHECK(realloc(b, 300) == b);
    CHECK_EQ(b[109], 'b');
    CHECK_EQ(_uheapchk(h), 0);

    /* Moving down: followed by a block in use, preceded by a free lump. */
    free(a);
    h = fresh_heap(sizeof(g_abHeap), _HEAP_REGULAR, 0);
    char *e = _umalloc(h, 100), *f = _umalloc(h, 100), *g = _umalloc(h, 100);
    memset(f, 'f', 100);
    free(e);
    char *f2 = realloc(f, 150);
    CHECK(f2 == e);
    CHECK_EQ(f2[0], 'f');
    CHECK_EQ(f2[99], 'f');
    CHECK_EQ(_uheapchk(h), 0);

    /* In place only: a block followed by one in use cannot grow. */
    char *x = _umalloc(h, 100), *y = _umalloc(h, 100);
    errno = 0;
    CHECK(_expand(x, 110) == x);
    CHECK(_expand(x, 200) == NULL);
    CHECK_EQ(errno, ENOMEM);
    CHECK_EQ(_msize(x), 110);
    CHECK(_umalloc(h, 10) != NULL);
    CHECK_EQ(_uheapchk(h), 0);
    /* In place, successfully: into a free lump behind the block... */
    char *x2 = _umalloc(h, 100), *y2 = _umalloc(h, 300), *z2 = _umalloc(h, 100);
    memset(x2, 'x', 100);
    free(y2);
    CHECK(_expand(x2, 200) == x2);
    CHECK_EQ(_msize(x2), 200);
    CHECK_EQ(x2[99], 'x');
    CHECK(_umalloc(h, 200) == x2 + footprint(200));   /* the rest of y2's lump stayed free */
    CHECK_EQ(_uheapchk(h), 0);
    free(z2);

    /* Size 0 frees and leaves errno alone. */
    errno = 77;
    CHECK(realloc(y, 0) == NULL);
    CHECK_EQ(errno, 77);
    free(g);
    CHECK_EQ(_uheapchk(h), 0);

    /* The newest segment grows in place through expand_fun. */
    h = fresh_heap(4096, _HEAP_REGULAR, 1);
    char *big = _umalloc(h, 10000);
    memset(big, 'z', 10000);
    unsigned cExpand = g_cExpandCalls;
    char *big2 = realloc(big, 40000);
    CHECK(big2 == big);
    CHECK(g_cExpandCalls > cExpand);
    CHECK_EQ(big2[9999], 'z');
    CHECK_EQ(_uheapchk(h), 0);
    /* ...and so does _expand, which never moves a block. */
    cExpand = g_cExpandCalls;
    CHECK(_expand(big2, 100000) == big2);
    CHECK(g_cExpandCalls > cExpand);
    CHECK_EQ(_msize(big2), 100000);
    CHECK_EQ(big2[9999], 'z');
    CHECK_EQ(_uheapchk(h), 0);
}

static void test_destroy(void)
{
    Heap_t h = fresh_heap(sizeof(g_abHeap), _HEAP_REGULAR, 0);
    void *p = _umalloc(h, 100);
    CHECK_EQ(_uopen(h), 0);
    CHECK_EQ(_uclose(h), 0);
    /* Still in use: refused, and the heap stays usable. */
    CHECK_EQ(_udestroy(h, 0), -1);
    CHECK(_umalloc(h, 100) != NULL);
    CHECK_EQ(_uheapchk(h), 0);
    CHECK_EQ(_udestroy(h, 1), 0);
    CHECK_EQ(_uopen(h), -1);
    CHECK_EQ(_uclose(h), -1);
    CHECK_EQ(_udestroy(h, 1), -1);
    CHECK_EQ(_uheapchk(h), _HEAPBADBEGIN);
    CHECK_EQ(_uheapchk(NULL), _HEAPEMPTY);
    CHECK(_udefault(h) == NULL);
    (void)p;

    /* An empty heap is destroyed with force 0. */
    h = fresh_heap(sizeof(g_abHeap), _HEAP_REGULAR, 0);
    free(_umalloc(h, 100));
    CHECK_EQ(_udestroy(h, 0), 0);

    /* Only the grown part of the initial segment and the added segments go back. */
    h = arena_heap(4096);
    char *a = _umalloc(h, 1000);
    char *b = realloc(a, 10000);           /* grows the initial segment in place */
    CHECK(a == b);
    g_cbShort = 0;
    (void)_umalloc(h, 100000);             /* a second segment */
    size_t cbGrown = g_cbArenaUsed;
    CHECK_EQ(_udestroy(h, 1), 0);
    CHECK_EQ(g_cReleaseCalls, 2);
    /* All the arena holds but the initial 4096 bytes and the gap before
       the second segment. */
    CHECK_EQ(g_cbReleased, cbGrown - 4096 - 1024);
}

static void test_heapmin(void)
{
    /* Without callbacks nothing changes, not even an empty added segment
       or a free tail. */
    Heap_t h = fresh_heap(sizeof(g_abHeap), _HEAP_REGULAR, 0);
    CHECK_EQ(_uheapmin(h), 0);
    CHECK_EQ(_uheapmin(NULL), -1);
    h = fresh_heap(16384, _HEAP_REGULAR, 0);
    void *pKeep = _umalloc(h, 100);
    CHECK(_uaddmem(h, g_abHeap + 32768, 8192, 0) == h);
    free(_umalloc(h, 5000));
    _HEAPSTATS stBefore, stAfter;
    CHECK_EQ(_ustats(h, &stBefore), 0);
    CHECK_EQ(stBefore._segments, 2);
    CHECK_EQ(_uheapmin(h), 0);
    CHECK_EQ(_ustats(h, &stAfter), 0);
    CHECK_MEM(&stAfter, &stBefore, sizeof(stBefore));
    CHECK_EQ(_uheapchk(h), 0);
    free(pKeep);
    /* Empty segments go back; the newest segment's free tail is shrunk. */
    h = fresh_heap(4096, _HEAP_REGULAR, 1);
    void *p = _umalloc(h, 50000);
    free(p);
    _HEAPSTATS st;
    _ustats(h, &st);
    CHECK_EQ(st._segments, 2);
    CHECK_EQ(_uheapmin(h), 0);
    _ustats(h, &st);
    CHECK_EQ(st._segments, 1);
    CHECK_EQ(g_cbArenaUsed, 1024);          /* the shrink gave all of it back */
    CHECK_EQ(_uheapchk(h), 0);
    /* The initial segment grown in place is shrunk back to its first size. */
    h = arena_heap(4096);
    p = _umalloc(h, 1000);
    void *q = realloc(p, 20000);
    CHECK(p == q);
    CHECK(g_cbArenaUsed > 20000);
    free(q);
    CHECK_EQ(_uheapmin(h), 0);
    CHECK_EQ(g_cbArenaUsed, 4096);
    CHECK_EQ(_uheapchk(h), 0);
    CHECK(_umalloc(h, 100) != NULL);
    CHECK_EQ(_uheapchk(h), 0);
}

static void test_heapset_stats(void)
{
    Heap_t h = fresh_heap(sizeof(g_abHeap), _HEAP_REGULAR, 0);
    void *a = _umalloc(h, 10), *b = _umalloc(h, 100), *c = _umalloc(h, 8), *d = _umalloc(h, 8), *e = _umalloc(h, 500);
    free(c);
    free(e);
    _HEAPSTATS st;
    CHECK_EQ(_ustats(h, &st), 0);
    CHECK_EQ(st._used, 10 + 100 + 8);
    CHECK_EQ(st._crates, 2);
    CHECK_EQ(st._provided, (size_t)(sizeof(g_abHeap) - 376) & ~(size_t)31);
    CHECK_EQ(_uheapset(h, 0xAA), 0);
    CHECK_EQ(_uheapchk(h), 0);
    static const size_t s_acb[] = {4, 8, 20, 100, 1000};
    for (unsigned i = 0; i < sizeof(s_acb) / sizeof(s_acb[0]); i++)
        free(_umalloc(h, s_acb[i]));
    CHECK_EQ(_uheapchk(h), 0);
    /* The walk reports a freed crumb with its crumb size, the live one by
       its block address with its size, and nothing else of the crate. */
    walk(h, 0);
    _uheap_walk(h, walk_record);
    unsigned cAt = 0;
    for (unsigned i = 0; i < g_walk.c && i < 8; i++)
        if (g_walk.apv[i] == d && g_walk.acb[i] == 8 && g_walk.aflag[i] == _USEDENTRY)
            cAt++;
    CHECK_EQ(cAt, 1);
    free(a);
    free(b);
    free(d);
    CHECK_EQ(_uheapset(NULL, 0), _HEAPEMPTY);
}

/* Two crumbs of one crate, the first freed: the walk gives exactly the freed
   crumb with its crumb size, the live one with its size, and the free lump
   behind the crate; nothing for the crate's lump or its unused slots. */
static void test_walk_crumbs(void)
{
    Heap_t h = fresh_heap(sizeof(g_abHeap), _HEAP_REGULAR, 0);
    char *a = _umalloc(h, 5), *b = _umalloc(h, 7);
    free(a);
    _HEAPSTATS st;
    _ustats(h, &st);
    CHECK_EQ(st._crates, 1);
    walk(h, 0);
    CHECK_EQ(_uheap_walk(h, walk_record), 0);
    CHECK_EQ(g_walk.c, 3);
    CHECK(g_walk.apv[0] == a);
    CHECK_EQ(g_walk.acb[0], 8);
    CHECK_EQ(g_walk.aflag[0], _FREEENTRY);
    CHECK(g_walk.apv[1] == b);
    CHECK_EQ(g_walk.acb[1], 7);
    CHECK_EQ(g_walk.aflag[1], _USEDENTRY);
    CHECK_EQ(g_walk.aflag[2], _FREEENTRY);
    /* The free lump and the crate's lump (500 slots of 8 bytes) fill the segment. */
    size_t cbCrate = footprint(32 + 500 * (8 + 8));
    CHECK_EQ(g_walk.acb[2] + 12 + cbCrate, st._provided);
    CHECK_EQ(_uheapchk(h), 0);
    free(b);
}

/* Damage of the heap gives the walk's codes. */
static void test_damage(void)
{
    static const struct {
        const char *pszWhat;
        int iExpected;
    } s_a[] = {
        {"trailer", _HEAPBADNODE},
        {"prev link", _HEAPBADNODE},
        {"segment magic", _HEAPBADBEGIN},
        {"adjacent free", _HEAPBADNODE},
        {"lump size", _HEAPBADEND},
        {"crate used", _HEAPBADEND},
        {"segment size", _HEAPBADBEGIN},
    };
    for (unsigned i = 0; i < sizeof(s_a) / sizeof(s_a[0]); i++) {
        Heap_t h = fresh_heap(sizeof(g_abHeap), _HEAP_REGULAR, 0);
        char *a = _umalloc(h, 100), *b = _umalloc(h, 100), *c = _umalloc(h, 100), *d = _umalloc(h, 100);
        char *s = _umalloc(h, 8);
        free(b);
        free(d);
        CHECK_EQ(_uheapchk(h), 0);
        size_t *pHdrA = (size_t *)(a - 8), *pHdrB = (size_t *)(b - 8), *pHdrC = (size_t *)(c - 8);
        switch (i) {
        case 0: *(size_t *)(a - 8 + footprint(100) - 4) = 99; break;
        case 1: pHdrB[3] = (size_t)a; break;                    /* prev of a free lump */
        case 2: *(unsigned *)((unsigned long)pHdrA[1] & ~7ul) = 0x12345678; break;
        case 3: pHdrC[1] &= ~7ul; break;                        /* c looks free between two free lumps */
        case 4: pHdrA[0] = 0x10000000; break;              /* reaches past the segment */
        case 5: ((unsigned *)((unsigned long)((size_t *)(s - 8))[1] & ~7ul))[7] = 9; break;
        case 6: ((size_t *)((unsigned long)pHdrA[1] & ~7ul))[3] = 0; break;    /* smaller than the segment record */
        }
        if (!CHECK_EQ(_uheapchk(h), s_a[i].iExpected)) {
            test_write("    damage: ");
            test_write(s_a[i].pszWhat);
            test_write("\n");
        }
    }
}

/* ---- The randomised sequence ------------------------------------------- */

static unsigned long g_ulSeed = 12345;
static unsigned rnd(unsigned n)
{
    g_ulSeed = g_ulSeed * 1103515245UL + 12345UL;
    return (unsigned)((g_ulSeed >> 8) % n);
}

#define SLOTS 128
static struct {
    unsigned char *p;
    size_t cb;
    unsigned char b;
} g_aSlot[SLOTS];

static int slot_intact(unsigned i)
{
    for (size_t j = 0; j < g_aSlot[i].cb; j++)
        if (g_aSlot[i].p[j] != g_aSlot[i].b)
            return 0;
    return 1;
}

static size_t rnd_size(void)
{
    switch (rnd(8)) {
    case 0: return rnd(21);
    case 1: return 21 + rnd(100);
    case 7: return 4096 + rnd(100000);
    default: return rnd(3000);
    }
}

static void test_random(unsigned type)
{
    Heap_t h = fresh_heap(16384, type, 1);
    memset(g_aSlot, 0, sizeof(g_aSlot));
    unsigned cBad = 0, cCorrupt = 0;
    for (unsigned n = 0; n < 4000 && cBad + cCorrupt < 5; n++) {
        unsigned i = rnd(SLOTS), op = rnd(10);
        if (g_aSlot[i].p && !slot_intact(i))
            cCorrupt++;
        if (!g_aSlot[i].p) {
            size_t cb = rnd_size();
            unsigned char *p = op < 2 ? _ucalloc(h, 1, cb) : op < 4 ? _utmalloc(h, cb) : _umalloc(h, cb);
            if (!p)
                continue;
            if (op < 2)
                for (size_t j = 0; j < cb; j++)
                    if (p[j])
                        cCorrupt++, j = cb;
            if (op >= 2 && op < 4 && !(((unsigned long)p % 65536) == 0 || (unsigned long)p / 65536 == ((unsigned long)p + cb - 1) / 65536) && cb)
                cBad++;
            g_aSlot[i].p = p;
            g_aSlot[i].cb = cb;
            g_aSlot[i].b = (unsigned char)(n | 1);
            memset(p, g_aSlot[i].b, cb);
        } else if (op < 5) {
            free(g_aSlot[i].p);
            g_aSlot[i].p = NULL;
        } else {
            size_t cb = rnd_size();
            unsigned char *p = op == 9 ? _expand(g_aSlot[i].p, cb) : realloc(g_aSlot[i].p, cb);
            if (!cb) {
                g_aSlot[i].p = NULL;        /* both free the block */
                continue;
            }
            if (!p)
                continue;
            size_t cbKeep = cb < g_aSlot[i].cb ? cb : g_aSlot[i].cb;
            for (size_t j = 0; j < cbKeep; j++)
                if (p[j] != g_aSlot[i].b)
                    cCorrupt++, j = cbKeep;
            if (op == 9 && p != g_aSlot[i].p)
                cBad++;
            g_aSlot[i].p = p;
            g_aSlot[i].cb = cb;
            memset(p, g_aSlot[i].b, cb);
        }
        if (_msize(g_aSlot[i].p) != g_aSlot[i].cb && g_aSlot[i].p)
            cBad++;
        int rc = _uheapchk(h);
        if (rc) {
            CHECK_EQ(rc, 0);
            test_write("    at step ");
            test_write_num(n, 0, 10);
            test_write("\n");
            break;
        }
        if (n % 500 == 499)
            _uheapmin(h);
    }
    CHECK_EQ(cBad, 0);
    CHECK_EQ(cCorrupt, 0);
    for (unsigned i = 0; i < SLOTS; i++)
        free(g_aSlot[i].p);
    CHECK_EQ(_uheapchk(h), 0);
    CHECK_EQ(_udestroy(h, 0), 0);
}

int main(void)
{
    test_create();
    test_sizes();
    test_crates();
    test_calloc();
    test_growth();
    test_alignment();
    test_free_merge();
    test_realloc();
    test_destroy();
    test_heapmin();
    test_heapset_stats();
    test_walk_crumbs();
    test_damage();
    test_random(_HEAP_REGULAR);
    test_random(_HEAP_TILED);
    return test_done();
}
