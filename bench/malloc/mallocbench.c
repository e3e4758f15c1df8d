/* malloc/free of random sizes (8 B to 4 KB) in one thread, a producer and
   consumer ring across 4 threads, realloc growth of one block to 64 MB,
   and the peak memory of a fixed workload.  Times are the best of three
   runs in nanoseconds; the peak case prints bytes.

   Peak memory: on the host the growth of the resident set (getrusage's
   maximum minus its value before the workload); here the bytes the
   default heaps hold from the system (the segments' provided bytes, which
   only grow while nothing is trimmed), since the committed pages of the
   system layer are not visible to programs. */
#include <stdlib.h>
#include <string.h>
#include "../bench.h"

#ifdef __ZARVO__
#include <os2.h>
#include <umalloc.h>
int _beginthread(void (*pfn)(void *), void *pvStack, unsigned cbStack, void *pvArg) __asm__("_beginthread");
typedef int THREAD;
static THREAD thread_start(void (*pfn)(void *), void *pvArg)
{
    return _beginthread(pfn, NULL, 256 * 1024, pvArg);
}
static void thread_wait(THREAD t)
{
    TID tid = (TID)t;
    DosWaitThread(&tid, DCWW_WAIT);
}
static unsigned long long memory_held(void)
{
    _HEAPSTATS st;
    unsigned long long cb = 0;
    _ustats(_um_regular_heap, &st);
    cb += st._provided;
    if (_um_low_heap && _um_low_heap != _um_regular_heap) {
        _ustats(_um_low_heap, &st);
        cb += st._provided;
    }
    return cb;
}
#else
#include <pthread.h>
#include <sys/resource.h>
typedef pthread_t THREAD;
struct Start {
    void (*pfn)(void *);
    void *pvArg;
};
static void *thread_trampoline(void *pv)
{
    struct Start *p = pv;
    p->pfn(p->pvArg);
    free(p);
    return NULL;
}
static THREAD thread_start(void (*pfn)(void *), void *pvArg)
{
    pthread_t t;
    struct Start *p = malloc(sizeof(*p));
    p->pfn = pfn;
    p->pvArg = pvArg;
    pthread_create(&t, NULL, thread_trampoline, p);
    return t;
}
static void thread_wait(THREAD t)
{
    pthread_join(t, NULL);
}
static unsigned long long memory_held(void)
{
    struct rusage ru;
    getrusage(RUSAGE_SELF, &ru);
    return (unsigned long long)ru.ru_maxrss * 1024;
}
#endif

#define SLOTS 4096
static void *g_apv[SLOTS];

static size_t rnd_size(void)
{
    return 8 + bench_rand() % (4096 - 8 + 1);
}

static double best_of_three(void (*pfn)(void))
{
    double dBest = 0;
    for (int i = 0; i < 3; i++) {
        double d0 = bench_now_ns();
        pfn();
        double d = bench_now_ns() - d0;
        if (!i || d < dBest)
            dBest = d;
    }
    return dBest;
}

static void single_thread(void)
{
    for (long n = 0; n < 2000000; n++) {
        unsigned i = bench_rand() % SLOTS;
        if (g_apv[i]) {
            free(g_apv[i]);
            g_apv[i] = NULL;
        } else {
            g_apv[i] = malloc(rnd_size());
            *(char *)g_apv[i] = 1;
        }
    }
    for (unsigned i = 0; i < SLOTS; i++) {
        free(g_apv[i]);
        g_apv[i] = NULL;
    }
}

/* Thread i fills ring i with new blocks; thread (i + 1) % 4 frees them. */
#define CTHREADS 4
#define RING 256
#define PER_THREAD 250000
static struct {
    void *volatile apv[RING];
    volatile unsigned iHead, iTail;
    char abPad[64];
} g_aRing[CTHREADS];

static void prodcons_worker(void *pvArg)
{
    unsigned iMe = (unsigned)(size_t)pvArg, iFrom = (iMe + CTHREADS - 1) % CTHREADS;
    unsigned long ulSeed = iMe * 7919 + 1;
    long cMade = 0, cFreed = 0;
    while (cMade < PER_THREAD || cFreed < PER_THREAD) {
        unsigned iHead = __atomic_load_n(&g_aRing[iMe].iHead, __ATOMIC_ACQUIRE);
        if (cMade < PER_THREAD && iHead - __atomic_load_n(&g_aRing[iMe].iTail, __ATOMIC_ACQUIRE) < RING) {
            ulSeed = ulSeed * 1103515245UL + 12345UL;
            void *pv = malloc(8 + (ulSeed >> 8) % 4089);
            *(char *)pv = 2;
            g_aRing[iMe].apv[iHead % RING] = pv;
            __atomic_store_n(&g_aRing[iMe].iHead, iHead + 1, __ATOMIC_RELEASE);
            cMade++;
        }
        unsigned iTail = __atomic_load_n(&g_aRing[iFrom].iTail, __ATOMIC_ACQUIRE);
        if (iTail != __atomic_load_n(&g_aRing[iFrom].iHead, __ATOMIC_ACQUIRE)) {
            free(g_aRing[iFrom].apv[iTail % RING]);
            __atomic_store_n(&g_aRing[iFrom].iTail, iTail + 1, __ATOMIC_RELEASE);
            cFreed++;
        }
    }
}

static void producer_consumer(void)
{
    THREAD at[CTHREADS];
    memset(g_aRing, 0, sizeof(g_aRing));
    for (unsigned i = 0; i < CTHREADS; i++)
        at[i] = thread_start(prodcons_worker, (void *)(size_t)i);
    for (unsigned i = 0; i < CTHREADS; i++)
        thread_wait(at[i]);
}

/* A growing buffer, each step an eighth larger plus a page. */
static void realloc_growth(void)
{
    char *p = NULL;
    size_t cb = 0;
    while (cb < (64u << 20)) {
        cb += cb / 8 + 4096;
        if (cb > (64u << 20))
            cb = 64u << 20;
        char *pNew = realloc(p, cb);
        if (!pNew)
            break;
        p = pNew;
        p[cb - 1] = 3;
    }
    free(p);
}

/* 20000 live blocks of 8 B to 4 KB, churned: half freed and replaced three times. */
static void peak_workload(void)
{
    static void *s_apv[20000];
    for (unsigned i = 0; i < 20000; i++)
        memset(s_apv[i] = malloc(rnd_size()), 4, 8);
    for (int iRound = 0; iRound < 3; iRound++)
        for (unsigned i = iRound & 1; i < 20000; i += 2) {
            free(s_apv[i]);
            memset(s_apv[i] = malloc(rnd_size()), 5, 8);
        }
    for (unsigned i = 0; i < 20000; i++)
        free(s_apv[i]);
}

int main(void)
{
    /* First, while the heaps hold nothing of the other cases. */
    unsigned long long cbBefore = memory_held();
    peak_workload();
    bench_report("peak_workload_bytes", (double)(memory_held() - cbBefore));
    bench_report("malloc_free_1thread", best_of_three(single_thread));
    bench_report("producer_consumer_4", best_of_three(producer_consumer));
    bench_report("realloc_grow_64mb", best_of_three(realloc_growth));
    return 0;
}
