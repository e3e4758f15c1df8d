/* The clocks of the system and the host's.  Run with "now", the program
   prints its real-time and monotonic clocks for clocks.sh, which brackets
   them with the host's.  Run without arguments, it moves the system's
   clock and checks that a child sees the change, looks at the zone of
   ftime on a summer date, and checks an interrupted sleep and alarm's
   remaining time. */
#include "harness.h"
#include "../core/spawn_self.h"
#include "compare.h"
#include <errno.h>
#include <semaphore.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/time.h>
#include <sys/timeb.h>
#include <time.h>
#include <unistd.h>

static void printClock(const char *pszName, int iClock)
{
    struct timespec ts;
    char ach[10];
    long l;
    int i;
    clock_gettime(iClock, &ts);
    for (i = 8, l = ts.tv_nsec; i >= 0; i--, l /= 10)
        ach[i] = (char)('0' + l % 10);
    ach[9] = '\0';
    out_str(pszName);
    out_str(" ");
    out_int(ts.tv_sec);
    out_str(".");
    out_str(ach);
    out_nl();
}

static long long monoMs(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}

/* Another process of the system sees a clock that was set: the child
   exits with the hours its clock is ahead of the time given. */
static void test_set_seen(void)
{
    struct timeval tv;
    char szArg[32] = "ahead ";
    RESULTCODES res;
    PID pid;
    time_t t0 = time(NULL);
    CHECK_EQ(gettimeofday(&tv, NULL), 0);
    tv.tv_sec += 24 * 3600;
    CHECK_EQ(settimeofday(&tv, NULL), 0);
    CHECK(time(NULL) - t0 >= 24 * 3600 - 60 && time(NULL) - t0 <= 24 * 3600 + 60);
    {
        char *p = szArg + 6;
        unsigned long ul = (unsigned long)t0;
        char ach[16];
        int i = 0;
        do
            ach[i++] = (char)('0' + ul % 10);
        while (ul /= 10);
        while (i)
            *p++ = ach[--i];
        *p = '\0';
    }
    CHECK_EQ(spawn_self(szArg, NULL, 0, &res, &pid), NO_ERROR);
    CHECK_EQ(res.codeResult, 24);
    /* The monotonic clock is not moved. */
    {
        struct timespec ts;
        CHECK_EQ(clock_gettime(CLOCK_MONOTONIC, &ts), 0);
        CHECK(ts.tv_sec < t0);
    }
    tv.tv_sec -= 24 * 3600;
    CHECK_EQ(settimeofday(&tv, NULL), 0);
    CHECK(time(NULL) - t0 < 60);
}

/* ftime on a summer date of a zone with daylight time. */
static void test_zone(void)
{
    struct timeval tvSaved, tv = {1751371200, 0};   /* 2025-07-01 12:00 GMT */
    struct timeb tb;
    gettimeofday(&tvSaved, NULL);
    setenv("TZ", "EST5EDT", 1);
    tzset();
    CHECK_EQ(settimeofday(&tv, NULL), 0);
    ftime(&tb);
    CHECK_EQ(tb.timezone, 300);
    CHECK_EQ(tb.dstflag, 1);
    CHECK(tb.time - tv.tv_sec >= 0 && tb.time - tv.tv_sec < 60);
    CHECK_EQ(settimeofday(&tvSaved, NULL), 0);
    unsetenv("TZ");
    tzset();
}

static volatile int g_cAlarm;
/* Each setting of the clock is the time read right after it, while the
   segment's clock ticks on beside: its tick never puts back the time from
   before the setting. */
static void test_set_then_read(void)
{
    struct timeval tvSaved, tv;
    gettimeofday(&tvSaved, NULL);
    int cStale = 0;
    for (int i = 0; i < 20000 && !cStale; i++) {
        tv.tv_sec = (i & 1) ? 1751371200 : 1262304000;     /* 2025-07-01, 2010-01-01 */
        tv.tv_usec = 0;
        settimeofday(&tv, NULL);
        long lDelta = (long)(time(NULL) - tv.tv_sec);
        if (lDelta < 0 || lDelta >= 60) {
            cStale++;
            test_write("    a reading right after a setting was off by ");
            test_write_num(lDelta, 0, 10);
            test_write(" s\n");
        }
    }
    CHECK_EQ(cStale, 0);
    CHECK_EQ(settimeofday(&tvSaved, NULL), 0);
}

static void onAlarm(int iSig)
{
    (void)iSig;
    g_cAlarm++;
}

/* An interrupted sleep returns the seconds left, rounded up; alarm(0)
   returns what the cancelled alarm had left, rounded up.  Both are checked
   against the time that actually passed. */
static void test_sleep_alarm(void)
{
    struct itimerval it = {{0, 0}, {2, 500000}};
    long long ms;
    unsigned uLeft;
    signal(SIGALRM, onAlarm);
    CHECK_EQ(setitimer(ITIMER_REAL, &it, NULL), 0);
    ms = monoMs();
    uLeft = sleep(10);
    ms = monoMs() - ms;
    CHECK_EQ(g_cAlarm, 1);
    CHECK(uLeft >= 1 && uLeft <= 10);
    CHECK_EQ(uLeft, (unsigned)((10000 - ms + 999) / 1000));
    CHECK_EQ(alarm(5), 0);
    ms = monoMs();
    uLeft = alarm(0);
    ms = monoMs() - ms;
    CHECK(uLeft >= 1 && uLeft <= 5);
    CHECK_EQ(uLeft, (unsigned)((5000 - ms + 999) / 1000));
    DosSleep(100);
    CHECK_EQ(g_cAlarm, 1);
    signal(SIGALRM, SIG_DFL);
}

/* A sem_timedwait deadline just across a wrap of the millisecond count
   since 1970 (every 2^32 ms) is met neither at once nor never: the clock
   is set to 60 ms before a wrap and the deadline lies 200 ms on. */
static void test_sem_wrap(void)
{
    struct timeval tvSaved, tv;
    struct timespec ts;
    sem_t sem;
    long long msStart, ms;
    unsigned long long ullWrap;
    gettimeofday(&tvSaved, NULL);
    ullWrap = ((unsigned long long)tvSaved.tv_sec * 1000 / 4294967296ull) * 4294967296ull;
    tv.tv_sec = (long)((ullWrap - 60) / 1000);
    tv.tv_usec = (long)((ullWrap - 60) % 1000 * 1000);
    CHECK_EQ(sem_init(&sem, 0, 0), 0);
    CHECK_EQ(settimeofday(&tv, NULL), 0);
    gettimeofday(&tv, NULL);
    ts.tv_sec = tv.tv_sec;
    ts.tv_nsec = tv.tv_usec * 1000L + 200000000L;
    if (ts.tv_nsec > 999999999) {
        ts.tv_sec++;
        ts.tv_nsec -= 1000000000;
    }
    msStart = monoMs();
    errno = 0;
    CHECK_EQ(sem_timedwait(&sem, &ts), -1);
    ms = monoMs() - msStart;
    CHECK_EQ(errno, ETIMEDOUT);
    CHECK(ms >= 150);
    CHECK(ms < 10000);
    sem_destroy(&sem);
    CHECK_EQ(settimeofday(&tvSaved, NULL), 0);
}

int main(int argc, char **argv)
{
    if (argc > 1 && !strcmp(argv[1], "now")) {
        printClock("realtime", CLOCK_REALTIME);
        printClock("monotonic", CLOCK_MONOTONIC);
        return 0;
    }
    if (argc > 2 && !strcmp(argv[1], "ahead"))
        return (int)((time(NULL) - atol(argv[2]) + 1800) / 3600);
    test_set_seen();
    test_zone();
    test_set_then_read();
    test_sleep_alarm();
    test_sem_wrap();
    return test_done();
}
