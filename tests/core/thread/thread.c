/* Threads: creation and stack sizes, thread ids and stores, termination callbacks, sleeping. */
#include <os2.h>
#include <errno.h>
#include "harness.h"
#include "../spawn_self.h"

/* Starts threads with _beginthread, checks their stacks, ids, stores and termination callbacks,
   and then times sleeps. run_probe passes an INFO to probe on a new thread, waits for that thread
   and returns the filled record to its caller for comparison. The callbacks stay registered once
   test_term_callbacks has run, so threads started later call term_cb too. main ends by running the
   program again with a larger minimum stack, and that run does check_stacks alone. */
typedef struct TERMREC {
    struct TERMREC *pNext;
    unsigned fFlags;
    void (*pfnCallback)(struct TERMREC *pRec, unsigned fFlags);
} TERMREC;

int    _beginthread(void (*pfnStart)(void *), void *pvStack, unsigned cbStack, void *pvArg);
void   _endthread(void);
int    _gettid(void);
int   *__threadid(void);
void **_threadstore(void);
int    __libc_ThreadRegisterTermCallback(TERMREC *pRec);
int    __libc_Back_threadSleep(unsigned long long cNanos, unsigned long long *pcNanosLeft);

typedef struct {
    ULONG cbStack;
    int tid, tidTib, *ptid;
    void **ppvStore, *pvStoreFirst;
    int fEnd;
    int fAfterEnd;
} INFO;

static void probe(void *pv)
{
    INFO *p = (INFO *)pv;
    PTIB ptib;
    PPIB ppib;
    DosGetInfoBlocks(&ptib, &ppib);
    p->cbStack = (ULONG)ptib->tib_pstacklimit - (ULONG)ptib->tib_pstack;
    p->tid = _gettid();
    p->tidTib = (int)ptib->tib_ptib2->tib2_ultid;
    p->ptid = __threadid();
    p->ppvStore = _threadstore();
    /* Read before the write below: the first value shows whether a new thread starts with an empty
       store, and the write would show up in the main thread's store if the two were shared. */
    p->pvStoreFirst = *p->ppvStore;
    *p->ppvStore = p;
    if (p->fEnd)
        _endthread();
    p->fAfterEnd = 1;
}

static INFO run_probe(unsigned cbStack, int fEnd)
{
    INFO info = {0};
    TID tid;
    info.fEnd = fEnd;
    tid = (TID)_beginthread(probe, 0, cbStack, &info);
    /* The new thread writes to info in this stack frame, so the wait must come before the return.
       If the start fails, info goes back with zeros apart from fEnd. */
    if (CHECK((int)tid > 0)) {
        APIRET rc = DosWaitThread(&tid, DCWW_WAIT);
        CHECK(rc == NO_ERROR || rc == ERROR_INVALID_THREADID);  /* or gone already */
    }
    return info;
}

static void check_stacks(ULONG cbMin)
{
    static const struct {
        unsigned cbAsk;
        ULONG cbGot;
    } aCases[] = {{0, 0x80000}, {65536, 65536}, {0x100000, 0x100000}};
    unsigned i;
    for (i = 0; i < sizeof(aCases) / sizeof(aCases[0]); i++) {
        /* The system may add a reserve of its own, below 128 KB. */
        INFO info = run_probe(aCases[i].cbAsk, 0);
        /* A request below the minimum is raised to it: with cbMin 0x100000 the 65536 case expects
           0x100000, with cbMin 4096 it expects 65536. */
        ULONG cbWant = aCases[i].cbGot < cbMin ? cbMin : aCases[i].cbGot;
        if (!CHECK(info.cbStack >= cbWant) | !CHECK(info.cbStack < cbWant + 0x20000)) {
            test_write("    stack asked: ");
            test_write_num(aCases[i].cbAsk, 0, 16);
            test_write(", got ");
            test_write_num(info.cbStack, 0, 16);
            test_write("\n");
        }
    }
}

static void test_ids(void)
{
    INFO a = run_probe(0, 0), b = run_probe(0, 1);
    CHECK(a.tid > 1);
    CHECK_EQ(a.tid, a.tidTib);
    /* a.ptid belongs to a thread that has ended, so only the address is compared; it must not be
       read through. */
    CHECK(a.ptid != __threadid());
    CHECK_EQ(*__threadid(), 1);
    CHECK_EQ(_gettid(), 1);
    CHECK(a.ppvStore != _threadstore());
    CHECK(a.pvStoreFirst == 0);
    CHECK(*_threadstore() == 0);
    CHECK(a.fAfterEnd);
    /* _endthread does not return. */
    CHECK(b.tid > 1);
    CHECK(!b.fAfterEnd);
}

/* Termination callbacks, in the order they ran. */
static TERMREC g_recA, g_recB, g_recLate;
static TERMREC *g_apCalled[16];
static volatile int g_cCalled;

static void term_cb(TERMREC *pRec, unsigned fFlags)
{
    /* The bound keeps later threads from writing past the array, since g_cCalled is set back only
       once, in test_term_callbacks. */
    if (g_cCalled < 16)
        g_apCalled[g_cCalled++] = pRec;
    /* Registered while a thread ends: not called for that thread. */
    if (pRec == &g_recA && !g_recLate.pfnCallback) {
        /* Set before registration, which refuses a record without a callback. It also marks
           g_recLate as used, so later calls do not register it again. */
        g_recLate.pfnCallback = term_cb;
        __libc_ThreadRegisterTermCallback(&g_recLate);
    }
}

static void test_term_callbacks(void)
{
    static const struct {
        TERMREC rec;
        int iErrNo;
    } aBad[] = {
        {{0, 0, 0}, EINVAL},
        {{0, 1, term_cb}, EINVAL},
        {{&g_recB, 0, term_cb}, EINVAL},
    };
    unsigned i;
    for (i = 0; i < sizeof(aBad) / sizeof(aBad[0]); i++) {
        TERMREC rec = aBad[i].rec;
        errno = 0;
        CHECK_EQ(__libc_ThreadRegisterTermCallback(&rec), -1);
        CHECK_EQ(errno, aBad[i].iErrNo);
    }
    g_recA.pfnCallback = term_cb;
    g_recB.pfnCallback = term_cb;
    CHECK_EQ(__libc_ThreadRegisterTermCallback(&g_recA), 0);
    CHECK_EQ(__libc_ThreadRegisterTermCallback(&g_recB), 0);
    errno = 0;
    /* Both records are tried again, as the last one in a linked list can have a null pNext, just
       like a record that was never registered. */
    CHECK_EQ(__libc_ThreadRegisterTermCallback(&g_recA), -1);
    CHECK_EQ(errno, EEXIST);
    errno = 0;
    CHECK_EQ(__libc_ThreadRegisterTermCallback(&g_recB), -1);
    CHECK_EQ(errno, EEXIST);

    run_probe(0, 0);
    CHECK_EQ(g_cCalled, 2);
    CHECK(g_apCalled[0] == &g_recA);
    CHECK(g_apCalled[1] == &g_recB);
    /* The next thread (ended with _endthread) sees all three. */
    g_cCalled = 0;
    run_probe(0, 1);
    CHECK_EQ(g_cCalled, 3);
    CHECK(g_apCalled[2] == &g_recLate);
}

/* Milliseconds since *pq0, rounded down. Multiplying before dividing keeps the part below a
   second: 1,500,999 ticks at 1,000,000 a second give 1500, where dividing first would give 1000. */
static ULONG ms_since(QWORD *pq0)
{
    QWORD q;
    ULONG ulFreq;
    DosTmrQueryFreq(&ulFreq);
    DosTmrQueryTime(&q);
    return (ULONG)(((((unsigned long long)q.ulHi << 32) | q.ulLo) - (((unsigned long long)pq0->ulHi << 32) | pq0->ulLo))
                   * 1000 / ulFreq);
}

static void test_sleep(void)
{
    /* cMsMin is the shortest time accepted, in milliseconds. A started millisecond counts in full,
       so 1 ns needs 1 ms and 1000001 ns needs 2; 30000000 ns must take 33. */
    static const struct {
        unsigned long long cNanos;
        ULONG cMsMin;
    } aCases[] = {{0, 0}, {1, 1}, {999999, 1}, {1000001, 2}, {30000000, 33}, {32000000, 33}, {64000000, 64}, {100000000, 100}};
    unsigned i;
    PTIB ptib;
    PPIB ppib;
    DosGetInfoBlocks(&ptib, &ppib);
    for (i = 0; i < sizeof(aCases) / sizeof(aCases[0]); i++) {
        QWORD q0;
        ULONG ulPri = ptib->tib_ptib2->tib2_ulpri, cMs;
        /* A marker value: a sleep that runs to its end must leave it unwritten. */
        unsigned long long cLeft = 12345;
        DosTmrQueryTime(&q0);
        CHECK_EQ(__libc_Back_threadSleep(aCases[i].cNanos, &cLeft), 0);
        cMs = ms_since(&q0);
        if (!CHECK(cMs >= aCases[i].cMsMin) | !CHECK(cMs < aCases[i].cMsMin + 1000)) {
            test_write("    nanoseconds: ");
            test_write_num(aCases[i].cNanos, 0, 10);
            test_write("\n");
        }
        /* Short sleeps run at time-critical priority and give it back. */
        CHECK_EQ(ptib->tib_ptib2->tib2_ulpri, ulPri);
        CHECK_EQ(cLeft, 12345);
    }
}

/* During a sleep below 65 ms the thread runs at time-critical priority;
   a longer one keeps its class.  Another thread watches the sleeper's
   priority for as long as the sleep lasts.  A loaded machine may not run
   the watcher at all during one sleep, so a sleep that should be seen at
   time-critical priority gets a few tries; one sighting in a longer sleep
   fails at once. */
static PTIB2 volatile g_ptib2Sleeper;
static volatile int g_fWatching, g_fSleepDone, g_fSawTimeCritical;
/* Tells the sleeper through g_fWatching that it is running, then samples until g_fSleepDone. It
   never clears g_fSawTimeCritical, so one sighting is kept however many samples miss it. */
static void watchPriority(void *pv)
{
    g_fWatching = 1;
    while (!g_fSleepDone) {
        /* The priority class is in the byte above the delta: 0x031F >> 8 is 3, PRTYC_TIMECRITICAL. */
        if ((g_ptib2Sleeper->tib2_ulpri >> 8) == PRTYC_TIMECRITICAL)
            g_fSawTimeCritical = 1;
        DosSleep(1);
    }
}

static void test_sleep_priority(void)
{
    static const struct {
        unsigned long long cNanos;
        int fTimeCritical;
    } aCases[] = {{50000000, 1}, {64000000, 1}, {65000000, 0}, {100000000, 0}};
    PTIB ptib;
    PPIB ppib;
    DosGetInfoBlocks(&ptib, &ppib);
    g_ptib2Sleeper = ptib->tib_ptib2;
    for (unsigned i = 0; i < sizeof(aCases) / sizeof(aCases[0]); i++) {
        ULONG ulBefore = ptib->tib_ptib2->tib2_ulpri;
        g_fSawTimeCritical = 0;
        for (int iTry = 0; iTry < (aCases[i].fTimeCritical ? 20 : 1) && !g_fSawTimeCritical; iTry++) {
            /* Cleared before the watcher starts; a g_fSleepDone left at 1 from the last try would
               end its loop at once. */
            g_fWatching = g_fSleepDone = 0;
            int tid = _beginthread(watchPriority, 0, 65536, 0);
            CHECK(tid > 0);
            /* The sleep must not begin before the watcher runs, or a short one could pass
               unobserved. */
            while (!g_fWatching)
                DosSleep(0);
            CHECK_EQ(__libc_Back_threadSleep(aCases[i].cNanos, 0), 0);
            g_fSleepDone = 1;
            CHECK_EQ(test_join((TID)tid), NO_ERROR);
            CHECK_EQ(ptib->tib_ptib2->tib2_ulpri, ulBefore);
        }
        if (!CHECK_EQ(g_fSawTimeCritical, aCases[i].fTimeCritical))
            test_write_num(aCases[i].cNanos, 0, 10), test_write(" ns\n");
    }
}

int main(void)
{
    /* The child run returns from this branch and so does not start a child of its own. */
    if (self_arg_is("minstack")) {
        /* LIBC_THREAD_MIN_STACK_SIZE=1M */
        check_stacks(0x100000);
        return test_done();
    }
    check_stacks(4096);
    test_ids();
    test_term_callbacks();
    test_sleep();
    test_sleep_priority();
    {
        RESULTCODES res = {0, 0};
        CHECK_EQ(spawn_self("minstack", "LIBC_THREAD_MIN_STACK_SIZE=1M\0", 0, &res, 0), NO_ERROR);
        CHECK_EQ(res.codeTerminate, TC_EXIT);
        CHECK_EQ(res.codeResult, 0);
    }
    return test_done();
}
