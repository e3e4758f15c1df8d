/* DosSuspendThread and DosResumeThread: counted, immediate, invisible to waits. */
#include <os2.h>
#include "harness.h"

static volatile ULONG g_cSpins;
static volatile int g_fStop;

static void spins(ULONG ul)
{
    while (!g_fStop)
        g_cSpins++;
}

/* Whether the spinner moves past c0 within 10 s: a resumed thread runs
 * again, though a loaded machine may give it a processor late. */
static int movesPast(ULONG c0)
{
    for (int i = 0; i < 1000 && g_cSpins == c0; i++)
        DosSleep(10);
    return g_cSpins != c0;
}

static volatile APIRET g_rcSleep = 12345;
static volatile ULONG g_msSlept;

static void sleeper(ULONG ms)
{
    ULONG ul0, ul1;
    DosQuerySysInfo(QSV_MS_COUNT, QSV_MS_COUNT, &ul0, sizeof(ul0));
    g_rcSleep = DosSleep(ms);
    DosQuerySysInfo(QSV_MS_COUNT, QSV_MS_COUNT, &ul1, sizeof(ul1));
    g_msSlept = ul1 - ul0;
}

int main(void)
{
    TID tid;
    CHECK_EQ(DosCreateThread(&tid, spins, 0, 0, 65536), NO_ERROR);
    DosSleep(20);
    /* Stopped at once: the count no longer moves while suspended, also
     * when suspended twice and resumed once. */
    CHECK_EQ(DosSuspendThread(tid), NO_ERROR);
    ULONG c0 = g_cSpins;
    DosSleep(50);
    CHECK_EQ(g_cSpins, c0);
    CHECK_EQ(DosSuspendThread(tid), NO_ERROR);
    CHECK_EQ(DosResumeThread(tid), NO_ERROR);
    DosSleep(50);
    CHECK_EQ(g_cSpins, c0);
    CHECK_EQ(DosResumeThread(tid), NO_ERROR);
    CHECK(movesPast(c0));
    CHECK_EQ(DosResumeThread(tid), ERROR_NOT_FROZEN);

    /* Errors. */
    static const struct { TID tid; APIRET rc; } s_a[] = {
        {1, ERROR_INVALID_THREADID},        /* the caller itself */
        {0, ERROR_INVALID_THREADID},
        {99, ERROR_INVALID_THREADID},
        {5000, ERROR_INVALID_THREADID},
    };
    for (unsigned i = 0; i < sizeof(s_a) / sizeof(s_a[0]); i++) {
        CHECK_EQ(DosSuspendThread(s_a[i].tid), s_a[i].rc);
        CHECK_EQ(DosResumeThread(s_a[i].tid), s_a[i].rc);
    }
    g_fStop = 1;
    CHECK_EQ(test_join(tid), NO_ERROR);

    /* Created suspended: runs only once resumed. */
    g_fStop = 0;
    g_cSpins = 0;
    CHECK_EQ(DosCreateThread(&tid, spins, 0, CREATE_SUSPENDED | STACK_COMMITTED, 65536), NO_ERROR);
    DosSleep(50);
    CHECK_EQ(g_cSpins, 0);
    CHECK_EQ(DosSuspendThread(tid), NO_ERROR);
    CHECK_EQ(DosResumeThread(tid), NO_ERROR);
    DosSleep(50);
    CHECK_EQ(g_cSpins, 0);
    CHECK_EQ(DosResumeThread(tid), NO_ERROR);
    CHECK(movesPast(0));
    g_fStop = 1;
    CHECK_EQ(test_join(tid), NO_ERROR);

    /* Resumed from its creation and suspended again at once, before it got
     * going: the suspension still takes hold and returns. */
    g_fStop = 0;
    for (int i = 0; i < 20; i++) {
        CHECK_EQ(DosCreateThread(&tid, spins, 0, CREATE_SUSPENDED, 65536), NO_ERROR);
        DosSleep(5);
        CHECK_EQ(DosResumeThread(tid), NO_ERROR);
        CHECK_EQ(DosSuspendThread(tid), NO_ERROR);
        c0 = g_cSpins;
        DosSleep(2);
        CHECK_EQ(g_cSpins, c0);
        CHECK_EQ(DosResumeThread(tid), NO_ERROR);
        g_fStop = 1;
        CHECK_EQ(test_join(tid), NO_ERROR);
        g_fStop = 0;
    }

    /* A suspension during a sleep neither interrupts it nor loses time.
     * Five suspensions must come while it sleeps; where a loaded machine
     * is too slow for that, the sleep is made twice as long. */
    int cDuring = 0;
    for (ULONG ms = 300; cDuring < 5 && ms <= 19200; ms *= 2) {
        g_rcSleep = 12345;
        CHECK_EQ(DosCreateThread(&tid, sleeper, ms, 0, 65536), NO_ERROR);
        DosSleep(50);
        for (cDuring = 0; cDuring < 5; cDuring++) {
            if (DosSuspendThread(tid) != NO_ERROR)
                break;
            int fAsleep = g_rcSleep == 12345;     /* stopped: it cannot change */
            DosSleep(5);
            if (DosResumeThread(tid) != NO_ERROR || !fAsleep)
                break;
        }
        CHECK_EQ(test_join(tid), NO_ERROR);
        CHECK_EQ(g_rcSleep, NO_ERROR);
        CHECK(g_msSlept >= ms - 5);
    }
    CHECK_EQ(cDuring, 5);
    return test_done();
}
