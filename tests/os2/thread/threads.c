/* Thread creation, tids, per-thread blocks and words, DosWaitThread, DosExit. */
#include <os2.h>
#include <sys/os2tls.h>
#include "harness.h"

struct Seen {
    ULONG tid, tidTib, tidAccessor, ulTlm;
    PVOID pvChain;
    ULONG uStackVar, uStackLo, uStackHi;
    HEV hevGo;
};

static PULONG g_pulTlm;
static unsigned long g_tidHost1;        /* thread 1's host number */

static void seeThread(ULONG ul)
{
    struct Seen *p = (struct Seen *)ul;
    PTIB ptib;
    ULONG uVar;
    EXCEPTIONREGISTRATIONRECORD rec = {0, 0};
    DosGetInfoBlocks(&ptib, 0);
    p->tidTib = ptib->tib_ptib2->tib2_ultid;
    p->tidAccessor = __os2_tid();
    p->pvChain = ptib->tib_pexchain;
    p->uStackVar = (ULONG)&uVar;
    p->uStackLo = (ULONG)ptib->tib_pstack;
    p->uStackHi = (ULONG)ptib->tib_pstacklimit;
    /* The thread's word starts at zero and is its own. */
    p->ulTlm = __os2_tlm_get(g_pulTlm);
    __os2_tlm_set(g_pulTlm, 0x1000 + __os2_tid());
    (void)rec;
    if (p->hevGo)
        DosWaitEventSem(p->hevGo, SEM_INDEFINITE_WAIT);
}

static ULONG returnsCode(ULONG ul)
{
    return ul;
}

/* Ends once thread 1 waits (for it, by then). */
static void endsWhenWaitedFor(ULONG ul)
{
    (void)ul;
    test_host_thread_asleep(g_tidHost1);
}

static void startRet(PTID ptid, ULONG ul)
{
    CHECK_EQ(DosCreateThread(ptid, (PFNTHREAD)(PVOID)returnsCode, ul, 0, 65536), NO_ERROR);
}

static void exitsCode(ULONG ul)
{
    DosExit(EXIT_THREAD, ul);
    *(volatile int *)0 = 1;     /* never reached */
}

static void waitsForEvent(ULONG hev)
{
    DosWaitEventSem((HEV)hev, SEM_INDEFINITE_WAIT);
}

/* Ends once its event is posted and its poster, thread 1, waits (for an
 * end, by then). */
static void endsAfterEvent(ULONG hev)
{
    DosWaitEventSem((HEV)hev, SEM_INDEFINITE_WAIT);
    test_host_thread_asleep(g_tidHost1);
}

/* Polls until the thread has ended, without waiting for it. */
static void pollEnd(TID tid)
{
    while (DosWaitThread(&tid, DCWW_NOWAIT) == ERROR_THREAD_NOT_TERMINATED)
        DosSleep(1);
}

int main(void)
{
    TID tid;
    g_tidHost1 = test_host_tid();
    /* Argument checks. */
    static const struct { int fTid, fPfn; ULONG fl, cb; APIRET rc; } s_aBad[] = {
        {0, 1, 0, 65536, ERROR_INVALID_PARAMETER},
        {1, 0, 0, 65536, ERROR_INVALID_PARAMETER},
        {1, 1, 4, 65536, ERROR_INVALID_PARAMETER},
        {1, 1, 0, 0, ERROR_INVALID_PARAMETER},
        {1, 1, STACK_COMMITTED, 0x7ff00000, ERROR_NOT_ENOUGH_MEMORY},
    };
    for (unsigned i = 0; i < sizeof(s_aBad) / sizeof(s_aBad[0]); i++)
        CHECK_EQ(DosCreateThread(s_aBad[i].fTid ? &tid : 0, s_aBad[i].fPfn ? waitsForEvent : 0, 0,
                                 s_aBad[i].fl, s_aBad[i].cb), s_aBad[i].rc);

    CHECK_EQ(DosAllocThreadLocalMemory(1, &g_pulTlm), NO_ERROR);
    __os2_tlm_set(g_pulTlm, 0xabcd);

    /* Three threads at once: tids 2, 3, 4, each with its own block. */
    struct Seen aSeen[3] = {{0}};
    HEV hevGo;
    CHECK_EQ(DosCreateEventSem(0, &hevGo, 0, FALSE), NO_ERROR);
    static const ULONG s_afl[3] = {STACK_COMMITTED, STACK_SPARSE, STACK_COMMITTED};
    for (int i = 0; i < 3; i++) {
        aSeen[i].hevGo = hevGo;
        CHECK_EQ(DosCreateThread(&aSeen[i].tid, seeThread, (ULONG)&aSeen[i], s_afl[i], 64 * 1024), NO_ERROR);
        CHECK_EQ(aSeen[i].tid, i + 2);
    }
    DosSleep(100);
    /* A running thread has not ended. */
    tid = aSeen[1].tid;
    CHECK_EQ(DosWaitThread(&tid, DCWW_NOWAIT), ERROR_THREAD_NOT_TERMINATED);
    tid = 0;
    CHECK_EQ(DosWaitThread(&tid, DCWW_NOWAIT), ERROR_THREAD_NOT_TERMINATED);
    CHECK_EQ(DosPostEventSem(hevGo), NO_ERROR);
    for (int i = 0; i < 3; i++) {
        pollEnd(aSeen[i].tid);
        CHECK_EQ(aSeen[i].tidTib, aSeen[i].tid);
        CHECK_EQ(aSeen[i].tidAccessor, aSeen[i].tid);
        CHECK_EQ((ULONG)aSeen[i].pvChain, (ULONG)END_OF_CHAIN);
        CHECK_EQ(aSeen[i].ulTlm, 0);
        CHECK(aSeen[i].uStackHi <= 0x20000000);
        CHECK(aSeen[i].uStackHi - aSeen[i].uStackLo >= 64 * 1024);
        CHECK(aSeen[i].uStackVar > aSeen[i].uStackLo && aSeen[i].uStackVar < aSeen[i].uStackHi);
        /* As on OS/2, a thread that has ended is no thread to wait for. */
        tid = aSeen[i].tid;
        CHECK_EQ(DosWaitThread(&tid, DCWW_NOWAIT), ERROR_INVALID_THREADID);
    }
    CHECK_EQ(__os2_tlm_get(g_pulTlm), 0xabcd);
    CHECK_EQ(__os2_tid(), 1);
    /* The lowest free tid is reused: with 2 and 4 taken, the next is 3.
     * Each thread ends once its event is posted. */
    HEV ahev[4];
    for (int i = 0; i < 4; i++)
        CHECK_EQ(DosCreateEventSem(0, &ahev[i], 0, FALSE), NO_ERROR);
    TID tid2, tid3, tid4, tidNew;
    CHECK_EQ(DosCreateThread(&tid2, endsAfterEvent, (ULONG)ahev[0], 0, 65536), NO_ERROR);
    CHECK_EQ(DosCreateThread(&tid3, waitsForEvent, (ULONG)ahev[1], 0, 65536), NO_ERROR);
    CHECK_EQ(DosCreateThread(&tid4, endsAfterEvent, (ULONG)ahev[2], 0, 65536), NO_ERROR);
    CHECK_EQ(tid2, 2);
    CHECK_EQ(tid3, 3);
    CHECK_EQ(tid4, 4);
    CHECK_EQ(DosPostEventSem(ahev[1]), NO_ERROR);
    CHECK_EQ(test_join(tid3), NO_ERROR);
    CHECK_EQ(DosCreateThread(&tidNew, endsAfterEvent, (ULONG)ahev[3], 0, 65536), NO_ERROR);
    CHECK_EQ(tidNew, 3);
    /* Waiting for any thread reports the one that ends, the others still
     * running: 3, 4, then 2. */
    static const struct { TID tid; int iHev; } s_aOrder[] = {{3, 3}, {4, 2}, {2, 0}};
    for (int i = 0; i < 3; i++) {
        CHECK_EQ(DosPostEventSem(ahev[s_aOrder[i].iHev]), NO_ERROR);
        tid = 0;
        CHECK_EQ(DosWaitThread(&tid, DCWW_WAIT), NO_ERROR);
        CHECK_EQ(tid, s_aOrder[i].tid);
    }
    tid = 0;
    CHECK_EQ(DosWaitThread(&tid, DCWW_WAIT), ERROR_INVALID_THREADID);    /* nobody left */

    /* Waiting for one thread returns when it ends. */
    CHECK_EQ(DosCreateThread(&tid, endsWhenWaitedFor, 0, 0, 65536), NO_ERROR);
    CHECK_EQ(DosWaitThread(&tid, DCWW_WAIT), NO_ERROR);
    CHECK_EQ(DosWaitThread(&tid, DCWW_WAIT), ERROR_INVALID_THREADID);

    /* Bad waits. */
    static const struct { TID tid; ULONG ulOpt; APIRET rc; } s_aWait[] = {
        {1, DCWW_WAIT, ERROR_INVALID_THREADID},         /* itself */
        {77, DCWW_WAIT, ERROR_INVALID_THREADID},        /* no such thread */
        {100000, DCWW_NOWAIT, ERROR_INVALID_THREADID},
        {2, 7, ERROR_INVALID_PARAMETER},
    };
    for (unsigned i = 0; i < sizeof(s_aWait) / sizeof(s_aWait[0]); i++) {
        tid = s_aWait[i].tid;
        CHECK_EQ(DosWaitThread(&tid, s_aWait[i].ulOpt), s_aWait[i].rc);
    }
    CHECK_EQ(DosWaitThread(0, DCWW_WAIT), ERROR_INVALID_PARAMETER);

    /* Many threads one after another, ending by return and by DosExit:
     * ended threads give back their stacks and tids. */
    for (int i = 0; i < 300; i++) {
        if (i & 1)
            startRet(&tid, i);
        else
            CHECK_EQ(DosCreateThread(&tid, exitsCode, i, STACK_COMMITTED, 256 * 1024), NO_ERROR);
        if (!CHECK_EQ(tid, 2))
            break;
        pollEnd(tid);
    }
    DosCloseEventSem(hevGo);
    for (int i = 0; i < 4; i++)
        DosCloseEventSem(ahev[i]);
    return test_done();
}
