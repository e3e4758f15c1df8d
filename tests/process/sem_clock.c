/* POSIX semaphores, the interval timer, sleeping and the clocks. */
#include "harness.h"
#include <semaphore.h>
#include <signal.h>
#include <string.h>
#include <errno.h>
#include <time.h>
#include <unistd.h>
#include <sys/time.h>
#include <sys/timeb.h>
#include <sys/times.h>

/* Volatile because onAlarm changes it between two reads of the waiting loops in test_timer. */
static volatile int g_cAlarms;

static void onAlarm(int iSig)
{
    g_cAlarms++;
}

/* Uses the monotonic clock, so a change of the system date can't distort the timeouts and
   durations measured with it. Fractions of a millisecond are dropped. */
static long long nowMs(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (long long)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

static void test_sem(void)
{
    sem_t sem, zero;
    struct timespec ts;
    struct timeval tv;
    int i;
    /* An all-zero semaphore that never went through sem_init has to be refused, not taken for one
       with count 0. */
    memset(&zero, 0, sizeof(zero));
    errno = 0;
    CHECK_EQ(sem_post(&zero), -1);
    CHECK_EQ(errno, EINVAL);
    /* One more than the largest int, which sem_getvalue could not report. */
    CHECK_EQ(sem_init(&sem, 0, 0x80000000u), -1);
    CHECK_EQ(sem_init(&sem, 0, 1), 0);
    CHECK_EQ(sem_trywait(&sem), 0);
    CHECK_EQ(sem_trywait(&sem), -1);
    CHECK_EQ(errno, EAGAIN);
    CHECK_EQ(sem_post(&sem), 0);
    CHECK_EQ(sem_getvalue(&sem, &i), 0);
    CHECK_EQ(i, 1);
    /* Takes the only unit: with the count at 0 the timed waits below can't succeed and have to run
       into their deadlines. */
    CHECK_EQ(sem_wait(&sem), 0);
    /* A deadline in the past fails at once; a waiter that gave up leaves
       the count as it was, so a later post is a free unit. */
    gettimeofday(&tv, NULL);
    ts.tv_sec = tv.tv_sec - 1;
    ts.tv_nsec = 0;
    CHECK_EQ(sem_timedwait(&sem, &ts), -1);
    CHECK_EQ(errno, ETIMEDOUT);
    ts.tv_sec = tv.tv_sec;
    /* 100 ms ahead. The sum can pass a full second: 950000 us gives 1050000000 ns, which the carry
       below turns into one more second and 50000000 ns, as tv_nsec has to stay below 1000000000. */
    ts.tv_nsec = (tv.tv_usec + 100000) * 1000L;
    if (ts.tv_nsec > 999999999) {
        ts.tv_sec++;
        ts.tv_nsec -= 1000000000;
    }
    CHECK_EQ(sem_timedwait(&sem, &ts), -1);
    CHECK_EQ(errno, ETIMEDOUT);
    sem_getvalue(&sem, &i);
    CHECK_EQ(i, 0);
    CHECK_EQ(sem_post(&sem), 0);
    CHECK_EQ(sem_trywait(&sem), 0);
    /* One above the largest valid value. The count is 0 again here, so the call can't succeed
       before it looks at the deadline. */
    ts.tv_nsec = 1000000000;
    CHECK_EQ(sem_timedwait(&sem, &ts), -1);
    CHECK_EQ(errno, EINVAL);
    CHECK_EQ(sem_destroy(&sem), 0);
    CHECK_EQ(sem_post(&sem), -1);
}

static void test_timer(void)
{
    struct itimerval itv, old;
    /* Each entry has one bad field and a zero in the other, so a refusal can only come from that
       field. */
    static const struct { long sec, usec; } aBad[] = {{-1, 0}, {0, -1}, {0, 1000001}, {1000001, 0}};
    unsigned i;
    for (i = 0; i < sizeof(aBad) / sizeof(aBad[0]); i++) {
        memset(&itv, 0, sizeof(itv));
        itv.it_value.tv_sec = aBad[i].sec;
        itv.it_value.tv_usec = aBad[i].usec;
        errno = 0;
        CHECK_EQ(setitimer(ITIMER_REAL, &itv, NULL), -1);
        CHECK_EQ(errno, EINVAL);
    }
    /* A zeroed value is valid by itself, so the error stems from the kind of timer. */
    memset(&itv, 0, sizeof(itv));
    CHECK_EQ(setitimer(ITIMER_VIRTUAL, &itv, NULL), -1);
    CHECK_EQ(errno, ENOSYS);
    CHECK_EQ(setitimer(ITIMER_REAL, NULL, NULL), -1);
    CHECK_EQ(errno, EFAULT);

    /* A one-shot timer reports the time left; zero disarms. */
    itv.it_value.tv_sec = 5;
    CHECK_EQ(setitimer(ITIMER_REAL, &itv, NULL), 0);
    CHECK_EQ(getitimer(ITIMER_REAL, &old), 0);
    /* Some of the 5 seconds may already have passed, which leaves 4 and a fraction. */
    CHECK(old.it_value.tv_sec == 4 || old.it_value.tv_sec == 5);
    CHECK(old.it_value.tv_sec || old.it_value.tv_usec);
    memset(&itv, 0, sizeof(itv));
    CHECK_EQ(setitimer(ITIMER_REAL, &itv, NULL), 0);
    CHECK_EQ(getitimer(ITIMER_REAL, &old), 0);
    CHECK_EQ(old.it_value.tv_sec + old.it_value.tv_usec + old.it_interval.tv_sec + old.it_interval.tv_usec, 0);

    /* SIGALRM arrives: once for a one-shot, repeatedly for an interval. */
    signal(SIGALRM, onAlarm);
    g_cAlarms = 0;
    /* it_interval is still zero from the memset above, which makes this a one-shot timer. */
    itv.it_value.tv_usec = 1;                 /* 16 ms */
    CHECK_EQ(setitimer(ITIMER_REAL, &itv, NULL), 0);
    {
        long long t0 = nowMs();
        while (!g_cAlarms && nowMs() - t0 < 2000)
            usleep(1000);
        CHECK_EQ(g_cAlarms, 1);
    }
    g_cAlarms = 0;
    itv.it_value.tv_usec = 20000;
    itv.it_interval.tv_usec = 20000;
    CHECK_EQ(setitimer(ITIMER_REAL, &itv, NULL), 0);
    {
        long long t0 = nowMs();
        while (g_cAlarms < 3 && nowMs() - t0 < 3000)
            pause();
        CHECK(g_cAlarms >= 3);
    }
    /* Disarms the periodic timer too; the second call finds nothing left. */
    CHECK_EQ(alarm(0), 1);                    /* the periodic timer's 32 ms round up */
    CHECK_EQ(alarm(0), 0);
    /* An alarm interrupts sleep, which reports what is left, rounded up. */
    g_cAlarms = 0;
    CHECK_EQ(alarm(1), 0);
    {
        /* The alarm comes after about 1 of the 3 seconds; the remainder of roughly 2 is reported
           as 2. */
        unsigned uLeft = sleep(3);
        CHECK_EQ(g_cAlarms, 1);
        CHECK_EQ(uLeft, 2);
    }
}

static void test_sleep(void)
{
    /* The nanoseconds are the largest valid value, so only the negative seconds are wrong; the
       next case turns this round. */
    struct timespec ts = {-1, 999999999}, rem;
    long long t0;
    errno = 0;
    CHECK_EQ(nanosleep(&ts, &rem), -1);
    CHECK_EQ(errno, EINVAL);
    ts.tv_sec = 0;
    ts.tv_nsec = 1000000000;
    CHECK_EQ(nanosleep(&ts, &rem), -1);
    CHECK_EQ(errno, EINVAL);
    CHECK_EQ(sleep(0), 0);
    t0 = nowMs();
    CHECK_EQ(usleep(50000), 0);
    /* Allows 1 ms less than the 50 asked for. */
    CHECK(nowMs() - t0 >= 49);
}

static void test_clocks(void)
{
    /* Clock numbers to be refused; CLOCK_REALTIME and CLOCK_MONOTONIC, accepted below, must not be
       among them. */
    static const int aiBad[] = {1, 2, 3, 5, -1};
    struct timespec ts, ts2;
    struct timeval tv;
    struct timezone tz;
    struct timeb tb;
    struct tms t;
    unsigned i;
    for (i = 0; i < sizeof(aiBad) / sizeof(aiBad[0]); i++) {
        errno = 0;
        CHECK_EQ(clock_gettime(aiBad[i], &ts), -1);
        CHECK_EQ(errno, EINVAL);
        CHECK_EQ(clock_getres(aiBad[i], &ts), -1);
    }
    CHECK_EQ(clock_getres(CLOCK_REALTIME, &ts), 0);
    CHECK_EQ(ts.tv_nsec, 1000000);
    CHECK_EQ(clock_getres(CLOCK_MONOTONIC, &ts), 0);
    CHECK_EQ(ts.tv_nsec, 1);
    CHECK_EQ(clock_getres(CLOCK_MONOTONIC, NULL), 0);
    /* A known clock that can't be set gives EPERM, an unknown number EINVAL. */
    CHECK_EQ(clock_settime(CLOCK_MONOTONIC, &ts), -1);
    CHECK_EQ(errno, EPERM);
    CHECK_EQ(clock_settime(7, &ts), -1);
    CHECK_EQ(errno, EINVAL);
    CHECK_EQ(gettimeofday(NULL, NULL), 0);
    CHECK_EQ(gettimeofday(&tv, &tz), 0);
    /* Whole milliseconds, in line with the resolution of CLOCK_REALTIME checked above. */
    CHECK_EQ(tv.tv_usec % 1000, 0);
    CHECK_EQ(settimeofday(&tv, &tz), -1);
    CHECK_EQ(errno, EINVAL);
    ftime(&tb);
    /* ftime is called after gettimeofday, so the second may have moved on by one in between. */
    CHECK(tb.time - tv.tv_sec <= 1 && tb.time >= tv.tv_sec);
    CHECK(time(NULL) >= tv.tv_sec);
    CHECK(times(&t) != (clock_t)-1);
    CHECK_EQ(t.tms_stime, 0);
    clock_gettime(CLOCK_MONOTONIC, &ts);
    clock_gettime(CLOCK_MONOTONIC, &ts2);
    /* Equal readings pass; nanoseconds count only within the same second. */
    CHECK(ts2.tv_sec > ts.tv_sec || (ts2.tv_sec == ts.tv_sec && ts2.tv_nsec >= ts.tv_nsec));
}

int main(void)
{
    test_sem();
    test_timer();
    /* Runs after test_timer has used up its last alarm, as a pending one would cut these sleeps
       short. */
    test_sleep();
    test_clocks();
    return test_done();
}
