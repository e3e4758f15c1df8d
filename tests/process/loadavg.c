/*
 * getloadavg in a system of its own, with known numbers of spinning
 * threads: the first sample, samples within five seconds, the decay of
 * the next sample against the fixed-point formula (also for averages of
 * thousands of threads, whose products need 64 bits), and a child's start
 * that must not refresh the history's time.
 */
#include "harness.h"
#include <errno.h>
#include <math.h>
#include <process.h>
#include <stdlib.h>

typedef struct {
    unsigned au[3];
    unsigned uTimestamp;
} LOADAVG;
int __libc_spmGetLoadAvg(LOADAVG *pAvg, unsigned *puNow);
int __libc_spmSetLoadAvg(const LOADAVG *pAvg);

static const unsigned g_auPeriods[3] = {60000, 300000, 900000};
static volatile int g_fSpin;
static volatile int g_cSpinning;

static void spinner(void *pv)
{
    (void)pv;
    __atomic_add_fetch(&g_cSpinning, 1, __ATOMIC_SEQ_CST);
    while (g_fSpin)
        ;
    __atomic_sub_fetch(&g_cSpinning, 1, __ATOMIC_SEQ_CST);
}

static unsigned factor(unsigned cMs, unsigned uPeriod)
{
    return (unsigned)(exp(-(double)cMs / uPeriod) * 2048);
}

static unsigned fold(unsigned uSample, unsigned cThreads, unsigned f)
{
    return (unsigned)(((unsigned long long)uSample * f + (unsigned long long)cThreads * (2048 - f) * 2048) >> 11);
}

/* After a sample of cThreads taken some time up to the stored timestamp
   after the one before: each average as the formula gives it for one of
   those times. */
static void checkFold(const LOADAVG *pBefore, unsigned cThreads, int iLine)
{
    double ad[3];
    LOADAVG After;
    unsigned uNow;
    CHECK_EQ(getloadavg(ad, 3), 3);
    CHECK_EQ(__libc_spmGetLoadAvg(&After, &uNow), 0);
    unsigned cMsMax = After.uTimestamp - pBefore->uTimestamp;
    for (int i = 0; i < 3; i++) {
        int fFound = 0;
        for (unsigned cMs = cMsMax; cMs + 200 >= cMsMax && cMs >= 5000 && !fFound; cMs--)
            fFound = fold(pBefore->au[i], cThreads, factor(cMs, g_auPeriods[i])) == After.au[i];
        if (!fFound) {
            test_fail_at(__FILE__, iLine, "average folded as the formula says");
            test_write("    period ");
            test_write_num(g_auPeriods[i], 0, 10);
            test_write(" before ");
            test_write_num(pBefore->au[i], 0, 10);
            test_write(" after ");
            test_write_num(After.au[i], 0, 10);
            test_write(" ms ");
            test_write_num(cMsMax, 0, 10);
            test_write("\n");
        } else
            g_cTestPassed++;
        CHECK(ad[i] == After.au[i] / 2048.0);
    }
}

int main(int argc, char **argv)
{
    if (argc > 1)
        return 0;

    /* The factors of a five-second step, truncated. */
    static const struct { unsigned uPeriod, f; } s_aFactors[] = {{60000, 1884}, {300000, 2014}, {900000, 2036}};
    for (unsigned i = 0; i < 3; i++)
        CHECK_EQ(factor(5000, s_aFactors[i].uPeriod), s_aFactors[i].f);

    CHECK(getloadavg(NULL, 3) == -1 && errno == EFAULT);

    /* The system's state: this process with its threads; too small a buffer. */
    {
        static char s_ab[65536];
        PTIB ptib;
        PPIB ppib;
        DosGetInfoBlocks(&ptib, &ppib);
        CHECK_EQ(DosQuerySysState(QS_PROCESS, 0, 0, 0, s_ab, 16), ERROR_BUFFER_OVERFLOW);
        CHECK_EQ(DosQuerySysState(QS_PROCESS, 0, 0, 0, s_ab, sizeof(s_ab)), 0);
        const QSPREC *pRec = (const QSPREC *)s_ab;
        int fSelf = 0;
        while (pRec->RecType == QS_PROCESS) {
            if (pRec->pid == ppib->pib_ulpid) {
                fSelf = 1;
                CHECK(pRec->cTCB >= 1);
                CHECK_EQ(pRec->pThrdRec[0].RecType, QS_THREAD);
                CHECK_EQ(pRec->pThrdRec[0].state, QS_STATE_RUNNING);
            }
            pRec = (const QSPREC *)(pRec->pThrdRec + pRec->cTCB);
        }
        CHECK(fSelf);
    }

    /* A fresh system: the first sample counts this thread alone. */
    double ad[5] = {-1, -1, -1, -1, -1};
    CHECK_EQ(getloadavg(ad, 5), 3);
    for (int i = 0; i < 3; i++)
        CHECK(ad[i] == 1.0);
    CHECK(ad[3] == -1 && ad[4] == -1);
    /* Within five seconds: the same, without a sample. */
    LOADAVG Before, After;
    unsigned uNow;
    CHECK_EQ(__libc_spmGetLoadAvg(&Before, &uNow), 0);
    double ad1[2] = {-1, -1};
    CHECK_EQ(getloadavg(ad1, 1), 1);
    CHECK(ad1[0] == 1.0 && ad1[1] == -1);
    CHECK_EQ(getloadavg(ad1, 0), 0);
    /* A child's start leaves the history's time alone. */
    CHECK_EQ(spawnl(P_WAIT, argv[0], argv[0], "child", NULL), 0);
    CHECK_EQ(__libc_spmGetLoadAvg(&After, &uNow), 0);
    CHECK_EQ(After.uTimestamp, Before.uTimestamp);

    /* Three spinners and this thread. */
    g_fSpin = 1;
    for (int i = 0; i < 3; i++)
        CHECK(_beginthread(spinner, NULL, 65536, NULL) > 0);
    while (g_cSpinning < 3)
        DosSleep(1);
    DosSleep(5300);
    checkFold(&Before, 4, __LINE__);

    /* Averages of 2000 threads, and one thread now. */
    g_fSpin = 0;
    while (g_cSpinning)
        DosSleep(1);
    LOADAVG Big = {{2000 * 2048, 2000 * 2048, 2000 * 2048}, 0};
    CHECK_EQ(__libc_spmSetLoadAvg(&Big), 0);
    CHECK_EQ(__libc_spmGetLoadAvg(&Before, &uNow), 0);
    DosSleep(5300);
    checkFold(&Before, 1, __LINE__);
    return test_done();
}
