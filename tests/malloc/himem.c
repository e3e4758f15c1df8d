/* The high heap's growth callbacks: chunks above 512 MB reserved in 16 MB units, committed in 64 KB steps, decommitted and freed when given back, and the smaller retry when the system has no room. */
#include <malloc.h>
#include <os2.h>
#include <string.h>
#include <umalloc.h>
#include "harness.h"

#define LINE 0x20000000UL
#define K64 0x10000UL
#define MB (1024UL * 1024UL)

/* 1 when the page at pv is committed, 0 when reserved only, -1 when free. */
static int page_state(const char *pv)
{
    ULONG cb = 4096, fl = 0;
    if (DosQueryMem((PVOID)pv, &cb, &fl) != NO_ERROR || (fl & PAG_FREE))
        return -1;
    return (fl & PAG_COMMIT) != 0;
}

static char *grow(size_t cbWant, size_t *pcb, int *pfClean)
{
    *pcb = cbWant;
    *pfClean = 7;
    return __libc_HimemDefaultAlloc(NULL, pcb, pfClean);
}

static void test_chunks(void)
{
    size_t cb;
    int fClean;
    /* The high heap's own chunk has room: served from it, nothing said about cleanliness. */
    free(_hmalloc(10));
    char *p1 = grow(K64, &cb, &fClean);
    CHECK(p1 != NULL && (unsigned long)p1 >= LINE);
    CHECK_EQ(cb, K64);
    CHECK_EQ(fClean, 7);
    char *p2 = grow(100 * 1024, &cb, &fClean);
    CHECK(p2 == p1 + K64);
    CHECK_EQ(cb, 2 * K64);
    CHECK_EQ(page_state(p2 + 2 * K64 - 4096), 1);
    CHECK_EQ(page_state(p2 + 2 * K64), 0);

    /* Given back from the committed end: decommitted, in either order of ends. */
    __libc_HimemDefaultRelease(NULL, p1, K64);     /* does not end at the committed end: ignored */
    CHECK_EQ(page_state(p1), 1);
    __libc_HimemDefaultRelease(NULL, p2, 2 * K64);
    CHECK_EQ(page_state(p2), 0);
    __libc_HimemDefaultRelease(NULL, p1, K64);
    CHECK_EQ(page_state(p1), 0);
    /* Committed again, the pages read zero. */
    char *p3 = grow(K64, &cb, &fClean);
    CHECK(p3 == p1);
    CHECK_EQ(p3[0] | p3[K64 - 1], 0);
    __libc_HimemDefaultRelease(NULL, p3, K64);

    /* Growth in place at the committed end; anywhere else refused. */
    char *pE = grow(K64, &cb, &fClean);
    size_t cbNew = K64 + 100;
    CHECK_EQ(__libc_HimemDefaultExpand(NULL, pE, K64, &cbNew, &fClean), 1);
    CHECK_EQ(cbNew, 2 * K64);
    CHECK_EQ(page_state(pE + 2 * K64 - 4096), 1);
    cbNew = 3 * K64;
    CHECK_EQ(__libc_HimemDefaultExpand(NULL, pE, K64, &cbNew, &fClean), 0);
    __libc_HimemDefaultRelease(NULL, pE, 2 * K64);
    CHECK_EQ(page_state(pE), 0);

    /* A block grown step by step to 64 MB grows in place inside its chunk
       instead of leaving a copy behind at every step. */
    char *p = NULL;
    size_t cbBlock = 0;
    unsigned cMoves = 0, cSteps = 0;
    while (cbBlock < 64 * MB) {
        cbBlock += cbBlock / 8 + 4096;
        char *q = _hrealloc(p, cbBlock);
        if (!q)
            break;
        cMoves += q != p;
        cSteps++;
        p = q;
        p[cbBlock - 1] = 1;
    }
    CHECK(cbBlock >= 64 * MB && cSteps > 50 && cMoves < 10);
    free(p);

    /* A request no chunk can hold: a new reservation in 16 MB units, clean. */
    char *pNew = grow(20 * MB, &cb, &fClean);
    CHECK(pNew != NULL && (unsigned long)pNew >= LINE);
    CHECK_EQ(cb, 20 * MB);
    CHECK_EQ(fClean, 1);
    CHECK_EQ(page_state(pNew + 20 * MB), 0);
    CHECK_EQ(page_state(pNew + 32 * MB - 4096), 0);
    /* The chunk is used up to its end before another is reserved. */
    char *pA = grow(12 * MB - 2 * K64, &cb, &fClean);
    CHECK(pA == pNew + 20 * MB);
    char *pB = grow(100 * 1024, &cb, &fClean);
    CHECK(pB == pNew + 32 * MB - 2 * K64);
    CHECK_EQ(cb, 2 * K64);
    CHECK_EQ(page_state(pNew + 32 * MB - 4096), 1);
    /* A piece from the chunk's start to its committed end frees the chunk. */
    __libc_HimemDefaultRelease(NULL, pNew, 32 * MB);
    CHECK_EQ(page_state(pNew), -1);
    /* Its record is used again for the next chunk. */
    char *pAgain = grow(20 * MB, &cb, &fClean);
    CHECK(pAgain != NULL);
    CHECK_EQ(fClean, 1);
    __libc_HimemDefaultRelease(NULL, pAgain, 20 * MB);
    CHECK_EQ(page_state(pAgain), -1);

    /* A rest that would drop below 64 KB goes with the request: 100 KB
       left, 64 KB asked, all 100 KB given. */
    char *pRest = grow(20 * MB, &cb, &fClean);
    CHECK(pRest != NULL && cb == 20 * MB);
    __libc_HimemDefaultRelease(NULL, pRest + 20 * MB - 100 * 1024, 100 * 1024);
    char *pBig = grow(12 * MB, &cb, &fClean);
    CHECK(pBig == pRest + 20 * MB - 100 * 1024);
    CHECK_EQ(cb, 12 * MB);
    char *pSmall = grow(K64, &cb, &fClean);
    CHECK(pSmall == pBig + 12 * MB);
    CHECK_EQ(cb, 100 * 1024);
    CHECK_EQ(page_state(pSmall + 100 * 1024 - 4096), 1);
    __libc_HimemDefaultRelease(NULL, pRest, 32 * MB);
    CHECK_EQ(page_state(pRest), -1);
    CHECK_EQ(_heapchk(), _HEAPOK);
}

/* Little room left: the 16 MB reservation fails and the request + 16 bytes,
   rounded up to 64 KB, is reserved instead. */
static void test_retry(void)
{
    size_t cb;
    int fClean = 0;
    char *pPrev = NULL, *p = NULL;
    for (unsigned i = 0; i < 100; i++) {
        p = grow(256 * 1024, &cb, &fClean);
        if (!p || fClean == 1)
            break;
        pPrev = p;
    }
    CHECK(p != NULL && pPrev != NULL && p != pPrev + 256 * 1024);
    CHECK_EQ(fClean, 1);
    CHECK_EQ(cb, 256 * 1024);
    CHECK_EQ(page_state(p + 256 * 1024), 0);
    CHECK_EQ(page_state(p + 256 * 1024 + K64), -1);
    /* And when even that fails: NULL. */
    CHECK(grow(4 * MB, &cb, &fClean) == NULL);
}

int main(int argc, char **argv)
{
    CHECK_EQ(__libc_HasHighMem(), 1);
    if (argc > 1 && !strcmp(argv[1], "retry"))
        test_retry();
    else
        test_chunks();
    return test_done();
}
