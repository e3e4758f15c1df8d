/* Time while the information segment's clock ticks slowly, as when a loaded
   host holds its ticker up (run with the knob gis.tick at most 999 ms):
   the interval timer's expiries still reach the program, and a sleep or a
   reading of the clock leaves clock() and ftime() no older than it. */
#include <os2.h>
#include "harness.h"
#include "core/time/time_api.h"
#include <errno.h>
#include <signal.h>
#include <sys/time.h>
#include <time.h>

static volatile int g_cAlarms;

static void onAlarm(int iSig)
{
    (void)iSig;
    g_cAlarms++;
}

/* Each expiry ends a sleep far longer than the timer: an expiry taken for a
   post left over from an earlier timer would let the sleep run out. */
static void testExpiries(void)
{
    static const struct { long usValue, usInterval; int cExpiries; } s_aCases[] = {
        {20000, 0, 1},          /* one-shot, shorter than the timers' step */
        {60000, 0, 1},
        {40000, 40000, 3},      /* periodic */
    };
    signal(SIGALRM, onAlarm);
    for (unsigned i = 0; i < sizeof(s_aCases) / sizeof(s_aCases[0]); i++) {
        struct itimerval itv = {{0, s_aCases[i].usInterval}, {0, s_aCases[i].usValue}};
        g_cAlarms = 0;
        CHECK_EQ(setitimer(ITIMER_REAL, &itv, NULL), 0);
        for (int j = 0; j < s_aCases[i].cExpiries; j++) {
            struct timespec ts = {20, 0}, tsLeft;
            errno = 0;
            CHECK_EQ(nanosleep(&ts, &tsLeft), -1);
            CHECK_EQ(errno, EINTR);
        }
        struct itimerval itvOff = {{0, 0}, {0, 0}};
        CHECK_EQ(setitimer(ITIMER_REAL, &itvOff, NULL), 0);
        CHECK(g_cAlarms >= s_aCases[i].cExpiries);
    }
    signal(SIGALRM, SIG_DFL);
}

static void testReadings(void)
{
    static const ULONG s_aulSleepMs[] = {100, 250};
    for (unsigned i = 0; i < sizeof(s_aulSleepMs) / sizeof(s_aulSleepMs[0]); i++) {
        clock_t c0 = clock();
        CHECK_EQ(DosSleep(s_aulSleepMs[i]), NO_ERROR);
        CHECK(clock() - c0 >= (clock_t)(s_aulSleepMs[i] * CLOCKS_PER_SEC / 1000) - 1);
    }
    /* ftime's milliseconds lie between DosGetDateTime's just before and
       just after it (a loaded machine may take long between the calls). */
    DATETIME dt, dtAfter;
    struct zv_timeb tb;
    CHECK_EQ(DosGetDateTime(&dt), NO_ERROR);
    CHECK_EQ(zv_ftime(&tb), 0);
    CHECK_EQ(DosGetDateTime(&dtAfter), NO_ERROR);
    long long llFt = (long long)tb.time * 1000 + tb.millitm;
    CHECK(llFt >= dt_seconds(&dt) * 1000 + dt.hundredths * 10 - 30
          && llFt <= dt_seconds(&dtAfter) * 1000 + dtAfter.hundredths * 10 + 60);
}

int main(void)
{
    testExpiries();
    testReadings();
    return test_done();
}
