/* The process break over heap objects in the three models, brk, ulimit's view of it, the dump of the objects, and the low heap's growth callbacks. */
#include <os2.h>
#include <errno.h>
#include <umalloc.h>
#include <malloc.h>
#include <stdio.h>
#include <string.h>
#include "harness.h"

void *sbrk(int incr) __asm__("_std_sbrk");
int brk(void *addr) __asm__("_std_brk");
unsigned _uflags(unsigned mask, unsigned flags) __asm__("_uflags");
long ulimit(int cmd, ...) __asm__("_std_ulimit");
void _sys_dump_heap_objs(void *stream) __asm__("_sys_dump_heap_objs");

#define MB (1024UL * 1024UL)
#define FAILED ((char *)-1)
#define K64 0x10000UL

/* Bytes committed from pv on (within its object). */
static ULONG committed(void *pv)
{
    ULONG cb = ~0UL, fl = 0;
    if (DosQueryMem(pv, &cb, &fl) != NO_ERROR || !(fl & PAG_COMMIT))
        return 0;
    return cb;
}

/* What _sys_dump_heap_objs writes to standard error, caught in a pipe, its
   line ends (CR LF: standard error is in text mode) as '\n'. */
static const char *dump_text(void)
{
    static char s_ach[1024];
    HFILE hfRead, hfWrite, hfSaved = (HFILE)-1, hfErr = 2;
    ULONG cb, cch = 0;
    if (!CHECK_EQ(DosCreatePipe(&hfRead, &hfWrite, sizeof(s_ach)), NO_ERROR)
        || !CHECK_EQ(DosDupHandle(2, &hfSaved), NO_ERROR))
        return "";
    APIRET rcRedirect = DosDupHandle(hfWrite, &hfErr);
    if (rcRedirect == NO_ERROR)
        _sys_dump_heap_objs(stderr);
    hfErr = 2;
    CHECK_EQ(DosDupHandle(hfSaved, &hfErr), NO_ERROR);
    CHECK_EQ(rcRedirect, NO_ERROR);
    DosClose(hfSaved);
    DosClose(hfWrite);
    while (cch < sizeof(s_ach) - 1 && DosRead(hfRead, s_ach + cch, sizeof(s_ach) - 1 - cch, &cb) == NO_ERROR && cb)
        cch += cb;
    s_ach[cch] = '\0';
    DosClose(hfRead);
    char *pchOut = s_ach;
    for (const char *pch = s_ach; *pch; pch++)
        if (pch[0] != '\r' || pch[1] != '\n')
            *pchOut++ = *pch;
    *pchOut = '\0';
    return s_ach;
}

/* Appends one line of the dump: three addresses of 8 hex digits. */
static char *dump_line(char *p, const void *base, const void *brk, const void *end, int fTop)
{
    const void *apv[3] = {base, brk, end};
    for (int i = 0; i < 3; i++) {
        if (i)
            *p++ = ' ';
        for (int iShift = 28; iShift >= 0; iShift -= 4)
            *p++ = "0123456789abcdef"[((unsigned long)apv[i] >> iShift) & 15];
    }
    for (const char *psz = fTop ? " top\n" : "\n"; *psz; psz++)
        *p++ = *psz;
    *p = '\0';
    return p;
}

#define DUMP_HEADER "base     brk      end\n"

/* ulimit's answers, and the dump, while there is no heap object yet. */
static void test_ulimit(void)
{
    static const struct { int cmd; long lArg; long lResult; int iErrNo; } s_a[] = {
        {2, 123, 123, 0},           /* accepted and ignored: command 1 still answers the same */
        {1, 0, 0x200000, 0},
        {4, 0, 40, 0},
        {81, 0, 0, 0},
        {5, 0, -1, EINVAL},
        {0, 0, -1, EINVAL},
    };
    for (unsigned i = 0; i < sizeof(s_a) / sizeof(s_a[0]); i++) {
        errno = 0;
        long l = ulimit(s_a[i].cmd, s_a[i].lArg);
        if (!CHECK_EQ(l, s_a[i].lResult) | !CHECK_EQ(errno, s_a[i].iErrNo))
            test_write_num(i, 0, 10), test_write(" (ulimit case)\n");
    }
    CHECK_STR(dump_text(), DUMP_HEADER);
}

static void test_break(void)
{
    /* Nothing has used the break yet: the first sbrk reserves 32 MB. */
    CHECK_EQ(ulimit(3), 0);
    char *base = sbrk(100);
    CHECK(base != FAILED);
    CHECK_EQ((unsigned long)base % 65536, 0);
    CHECK_EQ(ulimit(3), (long)(base + 32 * MB));
    CHECK_EQ(ulimit(81), (long)(32 * MB - 100));
    CHECK_EQ(committed(base), 4096);
    CHECK(sbrk(100) == base + 100);
    CHECK(sbrk(0) == base + 200);
    CHECK_EQ(committed(base), 4096);
    CHECK(sbrk(5000) == base + 200);
    CHECK_EQ(committed(base), 8192);

    /* Contiguous: no second object; nothing changes. */
    errno = 0;
    CHECK(sbrk(40 * MB) == FAILED);
    CHECK_EQ(errno, ENOMEM);
    CHECK(sbrk(0) == base + 5200);
    /* More than the object holds back fails too. */
    errno = 0;
    CHECK(sbrk(-6000) == FAILED);
    CHECK_EQ(errno, ENOMEM);

    /* brk up and down inside the object commits and decommits pages. */
    CHECK_EQ(brk(base + 100000), 0);
    CHECK(sbrk(0) == base + 100000);
    CHECK(committed(base) >= 100000);
    CHECK_EQ(brk(base + 5200), 0);
    CHECK_EQ(committed(base), 8192);
    CHECK_EQ(brk(base + 40 * MB), -1);

    /* Arbitrary: a second object, whose base is the result. */
    CHECK_EQ(_uflags(0xC, 8) & 0xC, 0);
    char *second = sbrk(40 * MB);
    CHECK(second != FAILED && second != base + 5200);
    CHECK_EQ(ulimit(3), (long)(second + 40 * MB));
    CHECK(sbrk(0) == second + 40 * MB);
    /* brk to the second object's base frees it: the first one's break is back. */
    CHECK_EQ(brk(second), 0);
    CHECK(sbrk(0) == base + 5200);
    CHECK_EQ(ulimit(3), (long)(base + 32 * MB));
    ULONG cb = 4096, fl = 0;
    CHECK(DosQueryMem(second, &cb, &fl) != NO_ERROR || (fl & PAG_FREE));
}

/* The low heap's callbacks on the break (contiguous model, room left at the end). */
static void test_callbacks(void)
{
    _uflags(0xC, 0);
    char *end = (char *)ulimit(3);
    CHECK_EQ(brk(end - 6000), 0);
    /* Growth in place when only the exact difference is left: reported as it is. */
    size_t cbNew = 100 + 3000;
    int fClean = 1;
    CHECK_EQ(_um_default_expand(NULL, end - 6100, 100, &cbNew, &fClean), 1);
    CHECK_EQ(cbNew, 3100);
    CHECK_EQ(fClean, 0);
    CHECK(sbrk(0) == end - 3000);
    /* A piece that does not end at the break is not grown, released or shrunk. */
    cbNew = 5000;
    CHECK_EQ(_um_default_expand(NULL, end - 6100, 50, &cbNew, &fClean), 0);
    _um_default_release(NULL, end - 6100, 50);
    CHECK(sbrk(0) == end - 3000);
    cbNew = 10;
    _um_default_shrink(NULL, end - 6100, 50, &cbNew);
    CHECK_EQ(cbNew, 50);
    /* The piece at the break shrinks and is released. */
    cbNew = 1000;
    _um_default_shrink(NULL, end - 6100, 3100, &cbNew);
    CHECK_EQ(cbNew, 1000);
    CHECK(sbrk(0) == end - 5100);
    _um_default_release(NULL, end - 6100, 1000);
    CHECK(sbrk(0) == end - 6100);

    /* Allocation: the room left covers the request: exactly that much. */
    size_t cb = 2000;
    char *p = _um_default_alloc(NULL, &cb, &fClean);
    CHECK(p == end - 6100);
    CHECK_EQ(cb, 2000);
    /* It does not: just the rest of the object. */
    cb = 9000;
    p = _um_default_alloc(NULL, &cb, &fClean);
    CHECK(p == end - 4100);
    CHECK_EQ(cb, 4100);
    CHECK(sbrk(0) == end);
    /* Nothing left and no second object in this model. */
    cb = 100;
    CHECK(_um_default_alloc(NULL, &cb, &fClean) == NULL);
}

/* The low heap grows over the break and _uheapmin gives the growth back. */
static void test_low_heap(void)
{
    char *p = _lmalloc(3 * MB);
    CHECK(p != NULL && _um_low_heap != NULL);
    char *base = (char *)_um_low_heap;
    CHECK((char *)sbrk(0) >= p + 3 * MB);
    free(p);
    CHECK_EQ(_uheapmin(_um_low_heap), 0);
    CHECK((char *)sbrk(0) == base + 0x10000);
    CHECK_EQ(_uheapchk(_um_low_heap), _HEAPOK);
    /* It grows again after that. */
    p = _lmalloc(200000);
    CHECK(p != NULL);
    free(p);
    CHECK_EQ(_uheapchk(_um_low_heap), _HEAPOK);
}

/* A first request larger than 32 MB gets an object of its own size. */
static void test_big_first(void)
{
    CHECK_EQ(ulimit(3), 0);
    char *base = sbrk(40 * MB + 1);
    CHECK(base != FAILED);
    CHECK_EQ(ulimit(3), (long)(base + 40 * MB + K64));
    CHECK(sbrk(0) == base + 40 * MB + 1);
    /* Back to the base: the contiguous model keeps object 0. */
    CHECK(sbrk(-(int)(40 * MB + 1)) == base + 40 * MB + 1);
    CHECK(sbrk(0) == base);
    CHECK_EQ(committed(base), 0);
}

/* The 17th object is never created, though the system still has room:
   the low address space is cut into 1 MB holes, so every new object
   halves down to 1 MB and 15 of them fill the table behind object 0. */
static void test_object_limit(void)
{
    static PVOID s_apv[128];
    unsigned c = 0, i;
    _uflags(0xC, 8);
    CHECK(sbrk(0) != FAILED);
    CHECK(sbrk((int)ulimit(81)) != FAILED);
    CHECK_EQ(ulimit(81), 0);
    while (c < 128 && DosAllocMem(&s_apv[c], MB, PAG_READ | PAG_WRITE) == NO_ERROR)
        c++;
    CHECK(c > 40 && c < 128);
    for (i = 0; i < c; i += 2)
        CHECK_EQ(DosFreeMem(s_apv[i]), NO_ERROR);

    for (i = 1; i < 16; i++) {
        char *p = sbrk(4096);
        CHECK(p != FAILED);
        CHECK_EQ(ulimit(3), (long)(p + MB));
        CHECK(sbrk((int)ulimit(81)) == p + 4096);
    }
    char *brk0 = sbrk(0);
    errno = 0;
    CHECK(sbrk(4096) == FAILED);
    CHECK_EQ(errno, ENOMEM);
    CHECK(sbrk(0) == brk0);
    PVOID pv;
    CHECK_EQ(DosAllocMem(&pv, MB, PAG_READ | PAG_WRITE), NO_ERROR);
}

/* A low address space without 32 MB left (capped): the first object is
   smaller, and the break and the low heap fail cleanly at its end. */
static void test_small_space(void)
{
    void *p = _lmalloc(100);
    char *end = (char *)ulimit(3);
    char *base = (char *)_um_low_heap;
    CHECK(p != NULL && base != NULL);
    CHECK(end > base && end - base < 32 * (long)MB);
    CHECK_EQ((unsigned long)(end - base) % K64, 0);
    errno = 0;
    CHECK(sbrk(32 * MB) == FAILED);
    CHECK_EQ(errno, ENOMEM);
    errno = 0;
    CHECK(_lmalloc(32 * MB) == NULL);
    CHECK_EQ(errno, ENOMEM);
    free(p);
    p = _lmalloc(MB);
    CHECK(p != NULL);
    free(p);
    CHECK_EQ(_uheapchk(_um_low_heap), _HEAPOK);
}

/* Where a new object goes: above the top object's end in the monotonous
   model, in the first room that fits in the arbitrary one.  A hole below
   the first object tells the two apart. */
static void test_models(void)
{
    PVOID pvHole;
    CHECK_EQ(DosAllocMem(&pvHole, 48 * MB, PAG_READ | PAG_WRITE), NO_ERROR);
    char *hole = pvHole;
    _uflags(0xC, 4);
    char *base = sbrk(0);
    CHECK(base >= hole + 48 * MB);
    CHECK_EQ(DosFreeMem(pvHole), NO_ERROR);
    CHECK(sbrk((int)ulimit(81)) == base);
    char *end0 = (char *)ulimit(3);

    /* Monotonous: not in the hole, but right behind the full first object. */
    char *second = sbrk(100);
    CHECK(second == end0);
    CHECK_EQ(ulimit(3), (long)(end0 + 32 * MB));
    /* Back down to the second object's base, which is also the first
       one's break: the old break is the second object's. */
    CHECK(sbrk(-100) == second + 100);
    CHECK(sbrk(0) == end0);
    CHECK_EQ(ulimit(3), (long)end0);

    /* Arbitrary: the hole takes the next object. */
    _uflags(0xC, 8);
    char *third = sbrk(100);
    CHECK(third == hole);
    CHECK_EQ(ulimit(3), (long)(hole + 32 * MB));
    static char s_achWant[256];
    char *p = s_achWant;
    for (const char *psz = DUMP_HEADER; *psz; psz++)
        *p++ = *psz;
    p = dump_line(p, base, end0, end0, 0);
    dump_line(p, hole, hole + 100, hole + 32 * MB, 1);
    CHECK_STR(dump_text(), s_achWant);
}

/* The program's own sbrk leaves the top object a rest too small for a
   segment: the low heap's growth goes to a new object instead of being
   refused for good. */
static void test_low_rest(void)
{
    void *p = _lmalloc(100);
    CHECK(p != NULL);
    CHECK(sbrk((int)ulimit(81) - 50) != FAILED);
    CHECK_EQ(ulimit(81), 50);
    long lEnd0 = ulimit(3);
    for (int i = 0; i < 3; i++) {
        errno = 0;
        void *q = _lmalloc(MB);
        if (!CHECK(q != NULL))
            test_write("    errno "), test_write_num(errno, 0, 10), test_write("\n");
    }
    CHECK(ulimit(3) != lEnd0);
    CHECK_EQ(_uheapchk(_um_low_heap), _HEAPOK);

    /* The smallest rest handed out is one the heap takes as a segment of
       its own; one byte less starts a new object. */
    static const struct { long cbRest; size_t cbGot; int fSameObject; } s_a[] = {
        {95, K64, 0},
        {96, 96, 1},
    };
    for (unsigned i = 0; i < sizeof(s_a) / sizeof(s_a[0]); i++) {
        CHECK(sbrk((int)(ulimit(81) - s_a[i].cbRest)) != FAILED);
        char *brk0 = sbrk(0);
        long lEnd = ulimit(3);
        size_t cb = 1000;
        int fClean = 1;
        char *pRest = _um_default_alloc(NULL, &cb, &fClean);
        if (!CHECK_EQ(cb, s_a[i].cbGot) | !CHECK_EQ(pRest == brk0, s_a[i].fSameObject)
            | !CHECK_EQ(ulimit(3) == lEnd, s_a[i].fSameObject))
            test_write_num(i, 0, 10), test_write(" (rest case)\n");
        if (s_a[i].fSameObject)
            CHECK(_uaddmem(_um_low_heap, pRest, cb, 0) == _um_low_heap);
    }
    CHECK_EQ(_uheapchk(_um_low_heap), _HEAPOK);
}

/* Without an argument the break itself; otherwise the mode named. */
static void test_default(void)
{
    test_ulimit();
    test_break();
    test_callbacks();
}

int main(int argc, char **argv)
{
    static const struct {
        const char *pszMode;
        void (*pfn)(void);
    } s_aModes[] = {
        {"models", test_models},        {"rest", test_low_rest},     {"objects", test_object_limit},
        {"small", test_small_space},    {"lowheap", test_low_heap},  {"big", test_big_first},
    };
    void (*pfn)(void) = test_default;
    for (unsigned i = 0; argc > 1 && i < sizeof(s_aModes) / sizeof(s_aModes[0]); i++)
        if (!strcmp(argv[1], s_aModes[i].pszMode))
            pfn = s_aModes[i].pfn;
    if (argc > 1 && pfn == test_default)
        CHECK(!"unknown mode");
    pfn();
    return test_done();
}
