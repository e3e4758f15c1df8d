/* Semaphores between threads: wake-all posts, mutex hand-over, owner death, busy closes, pokes and must-complete. */
#include <os2.h>
#include "harness.h"

static HEV g_hev;
static HMTX g_hmtx;
static volatile ULONG g_cWoken, g_cArrived;
static volatile APIRET g_arc[8];
static volatile ULONG g_atidHost[8];    /* the waiters' host numbers */

static void waitForPost(ULONG i)
{
    g_atidHost[i] = test_host_tid();
    __atomic_add_fetch(&g_cArrived, 1, __ATOMIC_SEQ_CST);
    g_arc[i] = DosWaitEventSem(g_hev, 30000);  /* a lost wake-up fails, late starters do not */
    __atomic_add_fetch(&g_cWoken, 1, __ATOMIC_SEQ_CST);
}

static TID start(PFNTHREAD pfn, ULONG ulArg)
{
    TID tid = 0;
    CHECK_EQ(DosCreateThread(&tid, pfn, ulArg, CREATE_READY, 0x10000), NO_ERROR);
    return tid;
}

/* Waits for a thread to end (one that has ended already is no thread any more). */
static void join(TID tid)
{
    APIRET rc = DosWaitThread(&tid, DCWW_WAIT);
    CHECK(rc == NO_ERROR || rc == ERROR_INVALID_THREADID);
}

/* Every waiter present at a post wakes, also when the event is reset at once. */
static void testWakeAll(void)
{
    static const struct { ULONG flAttr; int fResetAtOnce; } s_aCases[] = {
        {0, 0}, {0, 1}, {DC_SEM_SHARED, 0}, {DC_SEM_SHARED, 1},
    };
    for (unsigned i = 0; i < sizeof(s_aCases) / sizeof(s_aCases[0]); i++) {
        TID atid[4];
        ULONG ul;
        CHECK_EQ(DosCreateEventSem(0, &g_hev, s_aCases[i].flAttr, FALSE), NO_ERROR);
        g_cWoken = g_cArrived = 0;
        for (unsigned j = 0; j < 4; j++)
            atid[j] = start(waitForPost, j);
        /* A thread made under load may take long to run: the post must find
           all four waiting, so wait until each is about to wait, then until
           each sleeps in its wait. */
        for (unsigned cMs = 0; g_cArrived < 4 && cMs < 10000; cMs++)
            DosSleep(1);
        for (unsigned j = 0; j < 4; j++)
            CHECK(test_host_thread_asleep(g_atidHost[j]));
        CHECK_EQ(g_cWoken, 0);
        CHECK_EQ(DosCloseEventSem(g_hev), ERROR_SEM_BUSY);     /* waiters */
        CHECK_EQ(DosPostEventSem(g_hev), NO_ERROR);
        if (s_aCases[i].fResetAtOnce)
            CHECK_EQ(DosResetEventSem(g_hev, &ul), NO_ERROR);
        for (unsigned j = 0; j < 4; j++) {
            join(atid[j]);
            CHECK_EQ(g_arc[j], NO_ERROR);
        }
        CHECK_EQ(g_cWoken, 4);
        CHECK_EQ(DosCloseEventSem(g_hev), NO_ERROR);
    }
}

static volatile int g_fRequesting;     /* thread 1 goes on to request the mutex */
static unsigned long g_tidHost1;        /* thread 1's host number */

static void holdMutex(ULONG fRelease)
{
    g_arc[0] = DosRequestMutexSem(g_hmtx, 0);
    g_arc[1] = DosRequestMutexSem(g_hmtx, 0);
    DosPostEventSem(g_hev);
    /* fRelease 0: ends holding it twice */
    if (fRelease) {
        /* Let go once thread 1 waits for it: it is handed over. */
        while (!g_fRequesting)
            DosSleep(1);
        test_host_thread_asleep(g_tidHost1);
        DosReleaseMutexSem(g_hmtx);
        DosReleaseMutexSem(g_hmtx);
    }
}

static void testMutexes(void)
{
    static const ULONG s_aflAttr[] = {0, DC_SEM_SHARED};
    PPIB ppib;
    PTIB ptib;
    DosGetInfoBlocks(&ptib, &ppib);
    g_tidHost1 = test_host_tid();
    for (unsigned i = 0; i < 2; i++) {
        PID pid;
        TID tid, tidOwner;
        ULONG c, ul;
        CHECK_EQ(DosCreateMutexSem(0, &g_hmtx, s_aflAttr[i], FALSE), NO_ERROR);
        CHECK_EQ(DosCreateEventSem(0, &g_hev, 0, FALSE), NO_ERROR);

        /* Held by another thread: time-outs, no release, then the hand-over. */
        g_fRequesting = 0;
        tidOwner = start(holdMutex, 1);
        CHECK_EQ(DosWaitEventSem(g_hev, 30000), NO_ERROR);
        CHECK_EQ(DosQueryMutexSem(g_hmtx, &pid, &tid, &c), NO_ERROR);
        CHECK_EQ(pid, ppib->pib_ulpid);
        CHECK_EQ(tid, tidOwner);
        CHECK_EQ(c, 2);
        CHECK_EQ(DosRequestMutexSem(g_hmtx, SEM_IMMEDIATE_RETURN), ERROR_TIMEOUT);
        CHECK_EQ(DosRequestMutexSem(g_hmtx, 30), ERROR_TIMEOUT);
        CHECK_EQ(DosReleaseMutexSem(g_hmtx), ERROR_NOT_OWNER);
        CHECK_EQ(DosCloseMutexSem(g_hmtx), ERROR_SEM_BUSY);
        g_fRequesting = 1;
        CHECK_EQ(DosRequestMutexSem(g_hmtx, 30000), NO_ERROR);
        join(tidOwner);
        CHECK_EQ(g_arc[0], NO_ERROR);
        CHECK_EQ(DosQueryMutexSem(g_hmtx, &pid, &tid, &c), NO_ERROR);
        CHECK_EQ(tid, 1);
        CHECK_EQ(c, 1);
        CHECK_EQ(DosReleaseMutexSem(g_hmtx), NO_ERROR);

        /* The owner ends holding it: a waiter takes it over with 105, once. */
        CHECK_EQ(DosResetEventSem(g_hev, &ul), NO_ERROR);
        tidOwner = start(holdMutex, 0);
        CHECK_EQ(DosWaitEventSem(g_hev, 30000), NO_ERROR);
        CHECK_EQ(DosRequestMutexSem(g_hmtx, 30000), ERROR_SEM_OWNER_DIED);
        join(tidOwner);
        CHECK_EQ(DosQueryMutexSem(g_hmtx, &pid, &tid, &c), NO_ERROR);
        CHECK_EQ(tid, 1);
        CHECK_EQ(c, 1);
        CHECK_EQ(DosRequestMutexSem(g_hmtx, 0), NO_ERROR);
        CHECK_EQ(DosReleaseMutexSem(g_hmtx), NO_ERROR);
        CHECK_EQ(DosReleaseMutexSem(g_hmtx), NO_ERROR);

        /* ...and with nobody waiting, the next request is told. */
        CHECK_EQ(DosResetEventSem(g_hev, &ul), NO_ERROR);
        tidOwner = start(holdMutex, 0);
        join(tidOwner);
        CHECK_EQ(DosQueryMutexSem(g_hmtx, &pid, &tid, &c), ERROR_SEM_OWNER_DIED);
        CHECK_EQ(DosRequestMutexSem(g_hmtx, 0), ERROR_SEM_OWNER_DIED);
        CHECK_EQ(DosReleaseMutexSem(g_hmtx), NO_ERROR);
        CHECK_EQ(DosRequestMutexSem(g_hmtx, 0), NO_ERROR);
        CHECK_EQ(DosReleaseMutexSem(g_hmtx), NO_ERROR);

        CHECK_EQ(DosCloseMutexSem(g_hmtx), NO_ERROR);
        CHECK_EQ(DosCloseEventSem(g_hev), NO_ERROR);
    }
}

/* A poke ends a wait with ERROR_INTERRUPT; inside must-complete it is lost
   and only the time-out ends the wait.  Outside must-complete the wait has
   no time-out, so a late poke under load cannot look like a lost one. */
static ULONG APIENTRY keepGoing(PEXCEPTIONREPORTRECORD pRep, PEXCEPTIONREGISTRATIONRECORD pReg,
                                PCONTEXTRECORD pCtx, PVOID pv)
{
    if (pRep->ExceptionNum == XCPT_ASYNC_PROCESS_TERMINATE)
        return XCPT_CONTINUE_EXECUTION;
    return XCPT_CONTINUE_SEARCH;
}

static void pokedWait(ULONG fMustComplete)
{
    EXCEPTIONREGISTRATIONRECORD reg = {0, keepGoing};
    ULONG ul;
    DosSetExceptionHandler(&reg);
    if (fMustComplete)
        DosEnterMustComplete(&ul);
    g_atidHost[0] = test_host_tid();
    DosPostEventSem(g_hev);
    g_arc[0] = DosRequestMutexSem(g_hmtx, fMustComplete ? 600 : SEM_INDEFINITE_WAIT);
    if (fMustComplete)
        DosExitMustComplete(&ul);
    DosUnsetExceptionHandler(&reg);
}

static void testPokes(void)
{
    for (ULONG fMustComplete = 0; fMustComplete < 2; fMustComplete++) {
        CHECK_EQ(DosCreateMutexSem(0, &g_hmtx, 0, TRUE), NO_ERROR);
        CHECK_EQ(DosCreateEventSem(0, &g_hev, 0, FALSE), NO_ERROR);
        TID tid = start(pokedWait, fMustComplete);
        CHECK_EQ(DosWaitEventSem(g_hev, 30000), NO_ERROR);
        /* Poked inside its wait (one poked before would wait for good). */
        CHECK(test_host_thread_asleep(g_atidHost[0]));
        CHECK_EQ(DosKillThread(tid), NO_ERROR);
        join(tid);
        CHECK_EQ(g_arc[0], fMustComplete ? ERROR_TIMEOUT : ERROR_INTERRUPT);
        CHECK_EQ(DosReleaseMutexSem(g_hmtx), NO_ERROR);
        CHECK_EQ(DosCloseMutexSem(g_hmtx), NO_ERROR);
        CHECK_EQ(DosCloseEventSem(g_hev), NO_ERROR);
    }
}

/* A handler that posts the event its own thread waits on (it runs above
   that wait) still wakes the other waiters; waits without a time-out, so
   that a lost wake-up hangs the test. */
static HEV g_hevReady;

static ULONG APIENTRY postOnPoke(PEXCEPTIONREPORTRECORD pRep, PEXCEPTIONREGISTRATIONRECORD pReg,
                                 PCONTEXTRECORD pCtx, PVOID pv)
{
    if (pRep->ExceptionNum != XCPT_ASYNC_PROCESS_TERMINATE)
        return XCPT_CONTINUE_SEARCH;
    DosPostEventSem(g_hev);
    return XCPT_CONTINUE_EXECUTION;
}

static void waitPostingOnPoke(ULONG i)
{
    EXCEPTIONREGISTRATIONRECORD reg = {0, postOnPoke};
    DosSetExceptionHandler(&reg);
    DosPostEventSem(g_hevReady);
    g_arc[i] = DosWaitEventSem(g_hev, SEM_INDEFINITE_WAIT);
    DosUnsetExceptionHandler(&reg);
}

static void waitEver(ULONG i)
{
    g_arc[i] = DosWaitEventSem(g_hev, SEM_INDEFINITE_WAIT);
}

static void testPostFromHandler(void)
{
    static const ULONG s_acOthers[] = {0, 2};
    for (unsigned i = 0; i < sizeof(s_acOthers) / sizeof(s_acOthers[0]); i++) {
        TID atid[3];
        ULONG j;
        CHECK_EQ(DosCreateEventSem(0, &g_hev, 0, FALSE), NO_ERROR);
        CHECK_EQ(DosCreateEventSem(0, &g_hevReady, 0, FALSE), NO_ERROR);
        for (j = 1; j <= s_acOthers[i]; j++)
            atid[j] = start(waitEver, j);
        atid[0] = start(waitPostingOnPoke, 0);
        CHECK_EQ(DosWaitEventSem(g_hevReady, 30000), NO_ERROR);
        DosSleep(100);
        CHECK_EQ(DosKillThread(atid[0]), NO_ERROR);
        for (j = 0; j <= s_acOthers[i]; j++) {
            join(atid[j]);
            CHECK_EQ(g_arc[j], NO_ERROR);
        }
        CHECK_EQ(DosCloseEventSem(g_hevReady), NO_ERROR);
        CHECK_EQ(DosCloseEventSem(g_hev), NO_ERROR);
    }
}

int main(void)
{
    testWakeAll();
    testMutexes();
    testPokes();
    testPostFromHandler();
    return test_done();
}
