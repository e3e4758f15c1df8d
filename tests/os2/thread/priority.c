/* DosSetPriority: class and level in TIB2 and the local information segment, and its errors. */
#include <os2.h>
#include "harness.h"

static HEV g_hev, g_hevSeen;
static volatile ULONG g_aulSeen[2];

/* Reports its own priority once before and once after the process change. */
static void waits(ULONG ul)
{
    PTIB ptib;
    DosGetInfoBlocks(&ptib, 0);
    DosWaitEventSem(g_hev, SEM_INDEFINITE_WAIT);
    g_aulSeen[0] = ptib->tib_ptib2->tib2_ulpri;
    DosPostEventSem(g_hevSeen);
    DosSleep(100);
    g_aulSeen[1] = ptib->tib_ptib2->tib2_ulpri;
}

int main(void)
{
    PTIB ptib;
    LINFOSEG *pLis = (LINFOSEG *)OS2_SEL2FLAT(DosLocalSeg);
    DosGetInfoBlocks(&ptib, 0);
    CHECK_EQ(ptib->tib_ptib2->tib2_ulpri, 0x200);
    CHECK_EQ(DosCreateEventSem(0, &g_hev, 0, FALSE), NO_ERROR);
    CHECK_EQ(DosCreateEventSem(0, &g_hevSeen, 0, FALSE), NO_ERROR);

    /* Steps on thread 1, each from the state the one before left. */
    static const struct { ULONG scope, cls; LONG delta; ULONG id; APIRET rc; ULONG ulPri; } s_a[] = {
        {PRTYS_THREAD, PRTYC_TIMECRITICAL, 0, 0, NO_ERROR, 0x300},
        {PRTYS_THREAD, PRTYC_NOCHANGE, 5, 0, NO_ERROR, 0x305},
        {PRTYS_THREAD, PRTYC_NOCHANGE, 30, 1, NO_ERROR, 0x31f},      /* level stops at 31 */
        {PRTYS_THREAD, PRTYC_NOCHANGE, -31, 0, NO_ERROR, 0x300},     /* ... and at 0 */
        {PRTYS_THREAD, PRTYC_IDLETIME, 7, 0, NO_ERROR, 0x107},
        {PRTYS_PROCESS, PRTYC_REGULAR, 0, 0, NO_ERROR, 0x200},
        {PRTYS_PROCESSTREE, PRTYC_FOREGROUNDSERVER, 2, 0, NO_ERROR, 0x402},
        {PRTYS_THREAD, 5, 0, 0, ERROR_INVALID_PCLASS, 0x402},
        {PRTYS_THREAD, PRTYC_REGULAR, 32, 0, ERROR_INVALID_PDELTA, 0x402},
        {PRTYS_THREAD, PRTYC_REGULAR, -32, 0, ERROR_INVALID_PDELTA, 0x402},
        {3, PRTYC_REGULAR, 0, 0, ERROR_INVALID_SCOPE, 0x402},
        {PRTYS_THREAD, PRTYC_REGULAR, 0, 99, ERROR_INVALID_THREADID, 0x402},
        {PRTYS_PROCESS, PRTYC_REGULAR, 0, 0xfff0, ERROR_INVALID_PROCID, 0x402},
        {PRTYS_PROCESS, PRTYC_REGULAR, 0, 0, NO_ERROR, 0x200},
    };
    for (unsigned i = 0; i < sizeof(s_a) / sizeof(s_a[0]); i++) {
        CHECK_EQ(DosSetPriority(s_a[i].scope, s_a[i].cls, s_a[i].delta, s_a[i].id), s_a[i].rc);
        CHECK_EQ(ptib->tib_ptib2->tib2_ulpri, s_a[i].ulPri);
        CHECK_EQ(pLis->prtyCurrent, s_a[i].ulPri);
    }

    /* Another thread: its own priority, and the process scope reaches it. */
    TID tid;
    CHECK_EQ(DosCreateThread(&tid, waits, 0, 0, 65536), NO_ERROR);
    CHECK_EQ(DosSetPriority(PRTYS_THREAD, PRTYC_TIMECRITICAL, 3, tid), NO_ERROR);
    CHECK_EQ(ptib->tib_ptib2->tib2_ulpri, 0x200);
    DosPostEventSem(g_hev);
    DosWaitEventSem(g_hevSeen, SEM_INDEFINITE_WAIT);
    CHECK_EQ(g_aulSeen[0], 0x303);
    CHECK_EQ(DosSetPriority(PRTYS_PROCESS, PRTYC_IDLETIME, 1, 0), NO_ERROR);
    CHECK_EQ(ptib->tib_ptib2->tib2_ulpri, 0x101);
    CHECK_EQ(DosWaitThread(&tid, DCWW_WAIT), NO_ERROR);
    CHECK_EQ(g_aulSeen[1], 0x101);
    DosCloseEventSem(g_hevSeen);
    DosCloseEventSem(g_hev);
    return test_done();
}
