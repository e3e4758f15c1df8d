/* The heap lock between threads: exclusion while a holder sleeps, waiters woken promptly at release, and heavy contention on one user heap. */
#include <os2.h>
#include <string.h>
#include <stdlib.h>
#include <malloc.h>
#include <umalloc.h>
#include "harness.h"

static double now_ms(void)
{
    static ULONG s_ulFreq;
    QWORD qw;
    if (!s_ulFreq)
        DosTmrQueryFreq(&s_ulFreq);
    DosTmrQueryTime(&qw);
    return ((double)qw.ulHi * 4294967296.0 + (double)qw.ulLo) * 1000.0 / (double)s_ulFreq;
}

/* ---- A growth callback that holds the heap's lock for a while ---------- */

#define ARENA_SIZE (4u << 20)
static unsigned char g_abArena[ARENA_SIZE] __attribute__((aligned(4096)));
static size_t g_cbArenaUsed;
static unsigned char g_abHeap[64 * 1024] __attribute__((aligned(64)));

#define HOLD_MS 300
static volatile int g_fInGrowth;        /* the holder is inside alloc_fun */
static volatile double g_dGrowthEnd;    /* when alloc_fun returned */

static void *slow_alloc(Heap_t h, size_t *pcb, int *pfClean)
{
    (void)h;
    g_fInGrowth = 1;
    DosSleep(HOLD_MS);
    void *pv = NULL;
    if (g_cbArenaUsed + *pcb <= ARENA_SIZE) {
        pv = g_abArena + g_cbArenaUsed;
        g_cbArenaUsed += *pcb;
    }
    *pfClean = 0;
    g_dGrowthEnd = now_ms();
    g_fInGrowth = 0;
    return pv;
}

static Heap_t g_hSlow;

struct Waiter {
    size_t cb;
    void *pv;
    double dDone;
};

static void grower(ULONG ulArg)
{
    void **ppv = (void **)ulArg;
    *ppv = _umalloc(g_hSlow, 100000);    /* more than the heap holds: grows */
}

static void waiter(ULONG ulArg)
{
    struct Waiter *p = (struct Waiter *)ulArg;
    p->pv = _umalloc(g_hSlow, p->cb);
    p->dDone = now_ms();
}

/* Two threads wait for the lock while its holder sleeps in the growth
   callback: neither gets in before the holder is done, and both get in
   soon after it is.  "Soon" is bounded by what only a waiter that sleeps
   through slices of seconds, or a lock not given back, exceeds: a loaded
   machine may leave a woken thread unrun for a good part of a second. */
#define PROMPT_MS 3000.0
static void test_waiters_woken(void)
{
    g_hSlow = _ucreate(g_abHeap, sizeof(g_abHeap), 0, _HEAP_REGULAR, slow_alloc, NULL);
    CHECK(g_hSlow != NULL);
    if (!g_hSlow)
        return;
    void *pvBig = NULL;
    struct Waiter aw[2] = {{200, NULL, 0}, {3000, NULL, 0}};
    TID tidGrower, atid[2];
    CHECK_EQ(DosCreateThread(&tidGrower, grower, (ULONG)&pvBig, STACK_COMMITTED, 65536), NO_ERROR);
    for (int i = 0; i < 30000 && !g_fInGrowth; i++)
        DosSleep(1);
    CHECK(g_fInGrowth);
    for (int i = 0; i < 2; i++)
        CHECK_EQ(DosCreateThread(&atid[i], waiter, (ULONG)&aw[i], STACK_COMMITTED, 65536), NO_ERROR);
    DosWaitThread(&tidGrower, DCWW_WAIT);
    for (int i = 0; i < 2; i++)
        DosWaitThread(&atid[i], DCWW_WAIT);

    CHECK(pvBig != NULL);
    for (int i = 0; i < 2; i++) {
        CHECK(aw[i].pv != NULL);
        CHECK(aw[i].dDone >= g_dGrowthEnd);
        CHECK(aw[i].dDone - g_dGrowthEnd < PROMPT_MS);
        CHECK(aw[i].pv != pvBig);
    }
    CHECK(aw[0].pv != aw[1].pv);
    CHECK_EQ(_uheapchk(g_hSlow), _HEAPOK);

    /* The lock is free again: an uncontended request gets it at once. */
    double d0 = now_ms();
    void *pv = _umalloc(g_hSlow, 64);
    CHECK(pv != NULL);
    CHECK(now_ms() - d0 < PROMPT_MS);
    free(pv);
    free(pvBig);
    free(aw[0].pv);
    free(aw[1].pv);
    CHECK_EQ(_uheapchk(g_hSlow), _HEAPOK);
}

/* ---- Many threads on one heap ------------------------------------------ */

#define CTHREADS 6
#define SLOTS 32
static unsigned char g_abBusy[1024 * 1024] __attribute__((aligned(64)));
static Heap_t g_hBusy;
static void *volatile g_apv[CTHREADS][SLOTS];
static volatile unsigned g_cBad;

/* Each thread fills blocks with its own pattern and frees blocks that any
   thread made, after checking their pattern: a block handed out twice, or
   changed while in use, shows up as a wrong pattern. */
static void busy_worker(ULONG ulArg)
{
    unsigned long ulSeed = ulArg * 7919 + 1;
    for (unsigned n = 0; n < 30000; n++) {
        ulSeed = ulSeed * 1103515245UL + 12345UL;
        unsigned i = (ulSeed >> 8) % SLOTS, iThr = (ulSeed >> 14) % CTHREADS;
        unsigned char *pb = __atomic_exchange_n((unsigned char **)&g_apv[iThr][i], NULL, __ATOMIC_ACQ_REL);
        if (pb) {
            size_t cb = _msize(pb);
            for (size_t j = 0; j < cb; j++)
                if (pb[j] != (unsigned char)(cb + iThr)) {
                    __atomic_add_fetch(&g_cBad, 1, __ATOMIC_ACQ_REL);
                    break;
                }
            free(pb);
            continue;
        }
        size_t cb = 1 + (ulSeed >> 18) % 700;
        pb = _umalloc(g_hBusy, cb);
        if (!pb)
            continue;                   /* full for the moment */
        memset(pb, (unsigned char)(cb + ulArg), cb);
        pb = __atomic_exchange_n((unsigned char **)&g_apv[ulArg][i], pb, __ATOMIC_ACQ_REL);
        if (pb)
            free(pb);
    }
}

static void test_contention(void)
{
    g_hBusy = _ucreate(g_abBusy, sizeof(g_abBusy), 0, _HEAP_REGULAR, NULL, NULL);
    CHECK(g_hBusy != NULL);
    if (!g_hBusy)
        return;
    TID atid[CTHREADS];
    for (ULONG i = 0; i < CTHREADS; i++)
        CHECK_EQ(DosCreateThread(&atid[i], busy_worker, i, STACK_COMMITTED, 65536), NO_ERROR);
    for (unsigned i = 0; i < CTHREADS; i++)
        DosWaitThread(&atid[i], DCWW_WAIT);
    CHECK_EQ(g_cBad, 0);
    CHECK_EQ(_uheapchk(g_hBusy), _HEAPOK);
    for (unsigned i = 0; i < CTHREADS; i++)
        for (unsigned j = 0; j < SLOTS; j++)
            free(g_apv[i][j]);
    _HEAPSTATS st;
    CHECK_EQ(_ustats(g_hBusy, &st), 0);
    CHECK_EQ(st._used, 0);
    CHECK_EQ(_uheapchk(g_hBusy), _HEAPOK);
}

int main(void)
{
    test_waiters_woken();
    test_contention();
    return test_done();
}
