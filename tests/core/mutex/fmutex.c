/* Fast and spin mutexes: states, do-not-wait, contention between threads and between processes. */
#include <os2.h>
#include <sys/fmutex.h>
#include <sys/smutex.h>
#include "harness.h"
#include "../spawn_self.h"

/* Checks the mutex states from a single thread, then lets threads and processes compete for one
   mutex around shared counters. contend is the critical section for both cases; run_threads resets
   the counters, releases its workers through fGo and checks the totals once they have ended. For
   the process case the program starts itself with the argument "child", and parent and children
   meet in named shared memory. Exclusion is judged by two results: no more than one contender
   inside at a time, and no round missing from the count. */
int _beginthread(void (*pfnStart)(void *), void *pvStack, unsigned cbStack, void *pvArg);

#define THREADS 4
/* Four threads must count to 4 * 3000 = 12000; the parent and two children to 9000. */
#define ROUNDS  3000

/* What the contenders share; in named shared memory for the process case. */
typedef struct {
    _fmutex      mtx;
    _smutex      smtx;
    /* cInside is changed atomically, while the other two rely on the tested mutex for protection,
       so a mutex that lets two in can show up in them. */
    volatile int cInside, cMaxInside, cCount;
    volatile int fGo;
} SHARED;

static const char g_szShared[] = "\\SHAREMEM\\CORE_MUTEX_TEST";

static void contend(SHARED *p, int fSpin, int *pcFailed)
{
    int i;
    for (i = 0; i < ROUNDS; i++) {
        int c;
        if (fSpin)
            _smutex_request(&p->smtx);
        else if (_fmutex_request(&p->mtx, 0) != 0) {
            (*pcFailed)++;
            continue;
        }
        /* Atomic, so that if two contenders were inside together, one of them would get 2 and
           record it as the maximum. */
        c = __atomic_increment_s32(&p->cInside);
        if (c > p->cMaxInside)
            p->cMaxInside = c;
        /* Deliberately a plain read and write: two owners at once could lose an update. */
        p->cCount++;
        /* Gives up the time slice while holding the mutex, in rounds 0, 64, 128 and so on, so that
           the others run into an owned mutex and have to wait. */
        if ((i & 63) == 0)
            DosSleep(0);
        /* Must come before the release, or the next owner could still find this one counted and
           see 2. */
        __atomic_decrement_s32(&p->cInside);
        if (fSpin)
            _smutex_release(&p->smtx);
        else if (_fmutex_release(&p->mtx) != 0)
            (*pcFailed)++;
    }
}

typedef struct {
    SHARED *p;
    int fSpin;
    /* Each thread counts its failures in its own record, so the count needs no lock and is read
       after the thread has ended. */
    int cFailed;
} WORKER;

static void worker(void *pv)
{
    WORKER *pw = (WORKER *)pv;
    /* Holds the early threads back until all exist, so that they compete from the first round. */
    while (!pw->p->fGo)
        DosSleep(0);
    contend(pw->p, pw->fSpin, &pw->cFailed);
}

static void run_threads(SHARED *p, int fSpin, const char *pszKind)
{
    WORKER aw[THREADS];
    TID atid[THREADS];
    int i, cFailed = 0;
    p->cInside = p->cMaxInside = p->cCount = 0;
    p->fGo = 0;
    for (i = 0; i < THREADS; i++) {
        aw[i].p = p;
        aw[i].fSpin = fSpin;
        aw[i].cFailed = 0;
        atid[i] = (TID)_beginthread(worker, 0, 0, &aw[i]);
        CHECK((int)atid[i] > 0);
    }
    p->fGo = 1;
    /* The workers use aw on this stack frame, so the function may not return before they have all
       ended. */
    for (i = 0; i < THREADS; i++) {
        APIRET rc = DosWaitThread(&atid[i], DCWW_WAIT);
        CHECK(rc == NO_ERROR || rc == ERROR_INVALID_THREADID);     /* or gone already */
        cFailed += aw[i].cFailed;
    }
    /* The single | evaluates all three checks, so each failure is reported, where || would stop at
       the first. */
    if (!CHECK_EQ(p->cCount, THREADS * ROUNDS) | !CHECK_EQ(p->cMaxInside, 1) | !CHECK_EQ(cFailed, 0)) {
        test_write("    kind: ");
        test_write(pszKind);
        test_write("\n");
    }
}

static void test_states(void)
{
    static _fmutex s_mtx = _FMUTEX_INITIALIZER;
    _fmutex mtx;
    int self = __fmutex_self();

    /* Statically initialised: available, not owned, semaphore made at the first request. */
    CHECK_EQ(s_mtx.fs, _FMS_STATIC_INIT);
    CHECK_MEM(s_mtx.padding, "BB", 2);
    CHECK(_fmutex_available(&s_mtx));
    CHECK(!_fmutex_is_owner(&s_mtx));
    CHECK_EQ(_fmutex_request(&s_mtx, 0), 0);
    CHECK(s_mtx.hev != 0);
    CHECK_EQ(s_mtx.Owner, self);
    CHECK(_fmutex_is_owner(&s_mtx));
    CHECK(!_fmutex_available(&s_mtx));
    /* Do-not-wait on an owned mutex fails and leaves the owner in place. */
    CHECK_EQ(_fmutex_request(&s_mtx, _FMR_NOWAIT), ERROR_MUTEX_OWNED);
    CHECK_EQ(s_mtx.Owner, self);
    CHECK_EQ(s_mtx.fs, _FMS_OWNED_SIMPLE);
    CHECK_EQ(_fmutex_release(&s_mtx), 0);
    CHECK(_fmutex_available(&s_mtx));
    CHECK_EQ(s_mtx.Owner, 0);
    /* Do-not-wait fails only because of an owner; on a free mutex it succeeds like a normal
       request. */
    CHECK_EQ(_fmutex_request(&s_mtx, _FMR_NOWAIT), 0);
    CHECK_EQ(_fmutex_release(&s_mtx), 0);

    /* Created: private and shared semaphores; the description is kept. */
    CHECK_EQ(_fmutex_create2(&mtx, 0, "test mutex"), NO_ERROR);
    CHECK(mtx.hev != 0);
    CHECK_EQ(mtx.fs, _FMS_AVAILABLE);
    CHECK_MEM(mtx.padding, "fm", 2);
    CHECK_STR(mtx.pszDesc, "test mutex");
    CHECK_EQ(_fmutex_close(&mtx), NO_ERROR);
    CHECK_EQ(_fmutex_create(&mtx, _FMC_SHARED), NO_ERROR);
    CHECK(mtx.pszDesc == 0);
    CHECK_EQ(mtx.flags, _FMC_SHARED);
    CHECK_EQ(_fmutex_close(&mtx), NO_ERROR);

    /* A dummy has no semaphore. */
    _fmutex_dummy(&mtx);
    CHECK_EQ(mtx.hev, 0);
    CHECK_EQ(mtx.flags, _FMC_DUMMY);
    CHECK_STR(mtx.pszDesc, "dummy");
    CHECK_EQ(_fmutex_request(&mtx, 0), 0);
    CHECK_EQ(_fmutex_release(&mtx), 0);

    /* Never created: requests fail, and keep failing. */
    {
        _fmutex bad = {0};
        CHECK_EQ(_fmutex_request(&bad, 0), ERROR_INVALID_HANDLE);
        /* Repeated to show that the failed request did not leave the mutex looking usable. */
        CHECK_EQ(_fmutex_request(&bad, 0), ERROR_INVALID_HANDLE);
        CHECK(!_fmutex_is_owner(&bad));
    }

    /* Must-complete: OS/2's must-complete state is held while it is owned. */
    {
        ULONG cNesting = 0;
        CHECK_EQ(_fmutex_create(&mtx, _FMC_MUST_COMPLETE), NO_ERROR);
        CHECK_EQ(_fmutex_request(&mtx, 0), 0);
        DosEnterMustComplete(&cNesting);
        /* The call reports the nesting depth: one level from the owned mutex plus this one gives
           2. After the release only this call's own level is left, so it reports 1. */
        CHECK_EQ(cNesting, 2);
        DosExitMustComplete(&cNesting);
        CHECK_EQ(_fmutex_release(&mtx), 0);
        DosEnterMustComplete(&cNesting);
        CHECK_EQ(cNesting, 1);
        DosExitMustComplete(&cNesting);
        CHECK_EQ(cNesting, 0);
        CHECK_EQ(_fmutex_close(&mtx), NO_ERROR);
    }
}

static void test_thread_contention(void)
{
    static SHARED s;
    static const _fmutex s_static = _FMUTEX_INITIALIZER;
    /* A static mutex taken by all at once: exactly one may own it. */
    s.mtx = s_static;
    run_threads(&s, 0, "static");
    CHECK(s.mtx.hev != 0);
    CHECK(_fmutex_available(&s.mtx));
    CHECK_EQ(_fmutex_create(&s.mtx, 0), NO_ERROR);
    run_threads(&s, 0, "created");
    _fmutex_close(&s.mtx);
    /* A dummy (no semaphore yet) used by several threads after all. */
    _fmutex_dummy(&s.mtx);
    run_threads(&s, 0, "dummy");
    CHECK_EQ(_fmutex_create(&s.mtx, _FMC_MUST_COMPLETE), NO_ERROR);
    run_threads(&s, 0, "must-complete");
    _fmutex_close(&s.mtx);
    /* Zero is the free state of a spin mutex; it needs no create or close. */
    s.smtx = 0;
    run_threads(&s, 1, "spin");
}

static int child_contend(void)
{
    SHARED *p;
    int cFailed = 0;
    if (DosGetNamedSharedMem((PPVOID)&p, g_szShared, PAG_READ | PAG_WRITE) != NO_ERROR)
        return 2;
    /* The child has to open the shared semaphore in its own process before it may wait on it. */
    if (_fmutex_open(&p->mtx) != NO_ERROR)
        return 3;
    while (!p->fGo)
        DosSleep(1);
    contend(p, 0, &cFailed);
    _fmutex_close(&p->mtx);
    /* Each exit code names the step that failed; the parent accepts only 0. */
    return cFailed ? 4 : 0;
}

static void test_process_contention(void)
{
    SHARED *p;
    RESULTCODES res;
    PID apid[2];
    int i, cFailed = 0;
    CHECK_EQ(DosAllocSharedMem((PPVOID)&p, g_szShared, 4096, PAG_COMMIT | PAG_READ | PAG_WRITE), NO_ERROR);
    CHECK_EQ(_fmutex_create(&p->mtx, _FMC_SHARED), NO_ERROR);
    p->cInside = p->cMaxInside = p->cCount = 0;
    p->fGo = 0;
    for (i = 0; i < 2; i++)
        CHECK_EQ(spawn_self("child", 0, 1, &res, &apid[i]), NO_ERROR);
    /* Gives the children time to reach their wait, for more contention. The totals do not depend
       on it: a late child finds fGo set and still does all its rounds. */
    DosSleep(100);
    p->fGo = 1;
    contend(p, 0, &cFailed);
    for (i = 0; i < 2; i++) {
        PID pid;
        /* Both children must have ended before the counters are read and the mutex is closed. */
        CHECK_EQ(DosWaitChild(DCWA_PROCESS, DCWW_WAIT, &res, &pid, apid[i]), NO_ERROR);
        CHECK_EQ(res.codeTerminate, TC_EXIT);
        CHECK_EQ(res.codeResult, 0);
    }
    CHECK_EQ(cFailed, 0);
    CHECK_EQ(p->cCount, 3 * ROUNDS);
    CHECK_EQ(p->cMaxInside, 1);
    _fmutex_close(&p->mtx);
}

int main(void)
{
    /* Comes first, or a child would run the whole test and start children of its own. */
    if (self_arg_is("child"))
        return child_contend();
    test_states();
    test_thread_contention();
    test_process_contention();
    return test_done();
}
