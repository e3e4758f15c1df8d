/* DosKillThread: the poke, XCPT_ASYNC_PROCESS_TERMINATE, interrupted waits, lost pokes. */
#include <os2.h>
#include <sys/os2tls.h>
#include "harness.h"

enum { kWaitSleep, kWaitEvent, kSpin, kMustComplete };

struct Case {
    const char *pszName;
    int enmWait;
    int fHandler;           /* registers a handler ... */
    ULONG ulDisposition;    /* ... that returns this */
    int fProtocol;          /* suspend, kill, resume as the library pokes */
    APIRET rcWait;          /* the wait's result, when the thread goes on */
    int fEnds;              /* the thread ends */
    int cHandled;           /* times the handler saw the poke */
};

static const struct Case s_aCases[] = {
    {"sleep, continued", kWaitSleep, 1, XCPT_CONTINUE_EXECUTION, 0, ERROR_INTERRUPT, 0, 1},
    {"sleep, suspend-kill-resume", kWaitSleep, 1, XCPT_CONTINUE_EXECUTION, 1, ERROR_INTERRUPT, 0, 1},
    {"event wait, continued", kWaitEvent, 1, XCPT_CONTINUE_EXECUTION, 0, ERROR_INTERRUPT, 0, 1},
    {"event wait, suspend-kill-resume", kWaitEvent, 1, XCPT_CONTINUE_EXECUTION, 1, ERROR_INTERRUPT, 0, 1},
    {"spinning, continued", kSpin, 1, XCPT_CONTINUE_EXECUTION, 1, NO_ERROR, 0, 1},
    {"sleep, handler searches on", kWaitSleep, 1, XCPT_CONTINUE_SEARCH, 0, 0, 1, 1},
    {"sleep, no handler", kWaitSleep, 0, 0, 0, 0, 1, 0},
    {"spinning, no handler", kSpin, 0, 0, 1, 0, 1, 0},
    {"must-complete: lost", kMustComplete, 1, XCPT_CONTINUE_EXECUTION, 1, NO_ERROR, 0, 0},
};

static const struct Case *g_pCase;
static HEV g_hev, g_hevGo;
static volatile ULONG g_tidHost;        /* the poked thread's host number */
static volatile int g_fStop, g_fReady, g_fDone;
static volatile APIRET g_rcWait;
static volatile int g_cHandled, g_cOther;
static volatile ULONG g_ulNum, g_ulInfo0, g_cParams, g_tidIn, g_fOnStack;

static ULONG handler(PEXCEPTIONREPORTRECORD pRep, PEXCEPTIONREGISTRATIONRECORD pRec, PCONTEXTRECORD pCtx, PVOID pv)
{
    PTIB ptib;
    ULONG uLocal;
    if (pRep->fHandlerFlags & (EH_UNWINDING | EH_EXIT_UNWIND))
        return XCPT_CONTINUE_SEARCH;
    if (pRep->ExceptionNum != XCPT_ASYNC_PROCESS_TERMINATE) {
        g_cOther++;
        return XCPT_CONTINUE_SEARCH;
    }
    DosGetInfoBlocks(&ptib, 0);
    g_cHandled++;
    g_ulNum = pRep->ExceptionNum;
    g_cParams = pRep->cParameters;
    g_ulInfo0 = pRep->ExceptionInfo[0];
    g_tidIn = __os2_tid();
    g_fOnStack = (ULONG)&uLocal > (ULONG)ptib->tib_pstack && (ULONG)&uLocal < (ULONG)ptib->tib_pstacklimit;
    return g_pCase->ulDisposition;
}

static void target(ULONG ul)
{
    EXCEPTIONREGISTRATIONRECORD rec = {0, handler};
    ULONG cNest;
    if (g_pCase->fHandler)
        DosSetExceptionHandler(&rec);
    g_tidHost = test_host_tid();
    switch (g_pCase->enmWait) {
    case kWaitSleep:
        g_fReady = 1;
        g_rcWait = DosSleep(SEM_INDEFINITE_WAIT);
        break;
    case kWaitEvent:
        g_fReady = 1;
        g_rcWait = DosWaitEventSem(g_hev, SEM_INDEFINITE_WAIT);
        break;
    case kSpin:
        g_fReady = 1;
        while (!g_fStop)
            ;
        /* Nothing is left over for the next wait. */
        g_rcWait = DosSleep(20);
        break;
    case kMustComplete:
        /* Inside the section until the poke has come. */
        DosEnterMustComplete(&cNest);
        g_fReady = 1;
        g_rcWait = DosWaitEventSem(g_hevGo, 30000);
        DosExitMustComplete(&cNest);
        break;
    }
    g_fDone = 1;
    if (g_pCase->fHandler)
        DosUnsetExceptionHandler(&rec);
}

/* Whether the poke has shown within 30 s: handled as often as the case
   says, or (when it ends the thread) the thread gone. */
static int pokeShown(const struct Case *pc, TID tid)
{
    for (unsigned i = 0; i < 30000; i++) {
        TID t = tid;
        if (pc->fEnds ? DosWaitThread(&t, DCWW_NOWAIT) != ERROR_THREAD_NOT_TERMINATED : g_cHandled >= pc->cHandled)
            return 1;
        DosSleep(1);
    }
    return 0;
}

int main(void)
{
    CHECK_EQ(DosKillThread(1), ERROR_INVALID_THREADID);      /* the caller itself */
    CHECK_EQ(DosKillThread(0), ERROR_INVALID_THREADID);
    CHECK_EQ(DosKillThread(77), ERROR_INVALID_THREADID);
    CHECK_EQ(DosCreateEventSem(0, &g_hev, 0, FALSE), NO_ERROR);
    CHECK_EQ(DosCreateEventSem(0, &g_hevGo, 0, FALSE), NO_ERROR);

    for (unsigned i = 0; i < sizeof(s_aCases) / sizeof(s_aCases[0]); i++) {
        const struct Case *pc = g_pCase = &s_aCases[i];
        TID tid;
        ULONG ulPosts;
        g_fStop = g_fReady = g_fDone = 0;
        g_cHandled = g_cOther = 0;
        g_rcWait = 12345;
        g_ulNum = g_ulInfo0 = g_tidIn = g_fOnStack = g_cParams = 0;
        DosResetEventSem(g_hevGo, &ulPosts);
        test_write(pc->pszName);
        test_write("\n");
        if (!CHECK_EQ(DosCreateThread(&tid, target, 0, STACK_COMMITTED, 128 * 1024), NO_ERROR))
            continue;
        while (!g_fReady)
            DosSleep(1);
        /* A waiting thread is poked inside its wait: once its host thread sleeps. */
        if (pc->enmWait != kSpin)
            CHECK(test_host_thread_asleep(g_tidHost));
        if (pc->fProtocol)
            CHECK_EQ(DosSuspendThread(tid), NO_ERROR);
        CHECK_EQ(DosKillThread(tid), NO_ERROR);
        if (pc->fProtocol)
            CHECK_EQ(DosResumeThread(tid), NO_ERROR);
        CHECK(pokeShown(pc, tid));
        g_fStop = 1;
        DosPostEventSem(g_hevGo);
        while (DosWaitThread(&tid, DCWW_NOWAIT) == ERROR_THREAD_NOT_TERMINATED)
            DosSleep(1);
        CHECK_EQ(g_fDone, !pc->fEnds);
        CHECK_EQ(g_cHandled, pc->cHandled);
        CHECK_EQ(g_cOther, 0);
        if (!pc->fEnds)
            CHECK_EQ(g_rcWait, pc->rcWait);
        if (pc->cHandled) {
            CHECK_EQ(g_ulNum, XCPT_ASYNC_PROCESS_TERMINATE);
            CHECK_EQ(g_cParams, 1);
            CHECK_EQ(g_ulInfo0, 1);         /* the poking thread */
            CHECK_EQ(g_tidIn, tid);         /* run on the poked thread ... */
            CHECK_EQ(g_fOnStack, 1);        /* ... on its own stack */
        }
    }
    DosCloseEventSem(g_hev);
    DosCloseEventSem(g_hevGo);
    return test_done();
}
