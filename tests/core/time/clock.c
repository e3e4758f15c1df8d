/* clock(), the nanosecond timer, the millisecond sleep and __ftime, alone and across threads. */
#include <os2.h>
#include "harness.h"
#include "time_api.h"

#define THREADS 4
#define CALLS   20000

static volatile unsigned long long g_ullLastNanos;
static volatile long long g_llLastFtime;    /* seconds * 1000 + ms, the latest any thread saw */
static volatile unsigned g_cBackwards, g_cTimerBackwards, g_cBadMs, g_cDone;

static long long ftime_ms(void)
{
    struct zv_timeb tb;
    if (zv_ftime(&tb) != 0 || tb.millitm >= 1000)
        g_cBadMs++;
    return (long long)tb.time * 1000 + tb.millitm;
}

static void raise_to(volatile long long *pll, long long ll)
{
    long long llOld = __atomic_load_n(pll, __ATOMIC_ACQUIRE);
    while (llOld < ll && !__atomic_compare_exchange_n(pll, &llOld, ll, 0, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE))
        ;
}

/* Every value must be at least what any thread saw before the call began. */
static void hammer(ULONG ul)
{
    unsigned i;
    for (i = 0; i < CALLS; i++) {
        long long llSeen = __atomic_load_n(&g_llLastFtime, __ATOMIC_ACQUIRE);
        unsigned long long ullSeen = __atomic_load_n(&g_ullLastNanos, __ATOMIC_ACQUIRE);
        long long llNow = ftime_ms();
        unsigned long long ullNow = zv_nanos();
        if (llNow < llSeen)
            __atomic_add_fetch(&g_cBackwards, 1, __ATOMIC_RELAXED);
        if (ullNow < ullSeen)
            __atomic_add_fetch(&g_cTimerBackwards, 1, __ATOMIC_RELAXED);
        raise_to(&g_llLastFtime, llNow);
        unsigned long long ullOld = __atomic_load_n(&g_ullLastNanos, __ATOMIC_ACQUIRE);
        while (ullOld < ullNow
               && !__atomic_compare_exchange_n(&g_ullLastNanos, &ullOld, ullNow, 0, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE))
            ;
    }
    __atomic_add_fetch(&g_cDone, 1, __ATOMIC_RELEASE);
}

int main(void)
{
    PGINFOSEG pGis = (PGINFOSEG)OS2_SEL2FLAT(DosGlobalSeg);
    long lClock0 = zv_clock();
    ULONG ms0 = pGis->msecs;
    struct zv_timeb tb;
    DATETIME dt;
    TID atid[THREADS];
    unsigned i;

    /* Right after start-up clock() is small; it counts hundredths. */
    CHECK(lClock0 >= 0 && lClock0 < 100);
    {
        unsigned long long ull0 = zv_nanos();
        CHECK_EQ(zv_sleep2(200), 0);
        /* clock and timer first, so that the counter's interval holds theirs */
        long lClock = zv_clock();
        unsigned long long cNs = zv_nanos() - ull0;
        ULONG cMs = pGis->msecs - ms0;
        CHECK(cMs >= 195);
        CHECK(lClock - lClock0 >= 19 && lClock - lClock0 <= (long)cMs / 10 + 2);
        /* The timer runs at the rate of the millisecond counter. */
        CHECK(cNs >= 195000000ull && cNs <= (unsigned long long)(cMs + 5) * 1000000ull);
    }

    /* __ftime agrees with the OS/2 clock and reports no zone: its time lies
       between two readings of the clock and of the information segment
       (a loaded machine may take seconds between them). */
    {
        DATETIME dtAfter;
        CHECK_EQ(DosGetDateTime(&dt), NO_ERROR);
        ULONG ulGisBefore = pGis->time;
        CHECK_EQ(zv_ftime(&tb), 0);
        ULONG ulGisAfter = pGis->time;
        CHECK_EQ(DosGetDateTime(&dtAfter), NO_ERROR);
        CHECK((long long)tb.time >= dt_seconds(&dt) && (long long)tb.time <= dt_seconds(&dtAfter) + 1);
        CHECK((ULONG)tb.time - ulGisBefore <= ulGisAfter - ulGisBefore);
    }
    CHECK(tb.millitm < 1000);
    CHECK_EQ(tb.timezone, 0);
    CHECK_EQ(tb.dstflag, 0);
    /* Its milliseconds follow the clock's hundredths: the same instant to within a tick or two. */
    {
        DATETIME dt2;
        long long llFt, llDt;
        int iTry;
        for (iTry = 0; iTry < 5; iTry++) {
            CHECK_EQ(DosGetDateTime(&dt2), NO_ERROR);
            llFt = ftime_ms();
            llDt = dt_seconds(&dt2) * 1000 + dt2.hundredths * 10;
            if (llFt - llDt >= -30 && llFt - llDt <= 60)
                break;
        }
        CHECK(llFt - llDt >= -30 && llFt - llDt <= 60);
    }
    CHECK_EQ(zv_ftime(0), -1);
    CHECK_EQ(*zv_errno(), 22);

    /* Never backwards, from several threads at once. */
    for (i = 0; i < THREADS; i++)
        CHECK_EQ(DosCreateThread(&atid[i], hammer, i, STACK_COMMITTED, 65536), NO_ERROR);
    hammer(THREADS);
    for (i = 0; i < THREADS; i++)
        DosWaitThread(&atid[i], DCWW_WAIT);
    CHECK_EQ(g_cDone, THREADS + 1);
    CHECK_EQ(g_cBackwards, 0);
    CHECK_EQ(g_cTimerBackwards, 0);
    CHECK_EQ(g_cBadMs, 0);
    return test_done();
}
