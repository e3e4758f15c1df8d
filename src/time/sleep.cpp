// sleep, usleep, alarm and ualarm over nanosleep and the interval timer.
#include "libc.h"
#include <errno.h>
#include <sys/time.h>

extern "C" {
int _std_nanosleep(const struct timespec *pReq, struct timespec *pRem);
int _std_setitimer(int iWhich, const struct itimerval *pValue, struct itimerval *pOld);
}

extern "C" {

unsigned _std_sleep(unsigned cSecs)
{
    // Sleeps at most 2147483647 seconds and reports the excess as unslept: 2147483650 returns 3
    // after a full sleep.
    if (cSecs > 2147483647u)
        return cSecs - 2147483647u + _std_sleep(2147483647u);
    struct timespec ts = {(long)cSecs, 0}, tsLeft = {0, 0};
    if (_std_nanosleep(&ts, &tsLeft) == 0)
        return 0;
    // Only an interrupted sleep has a remaining time to report; after another error the whole
    // count is returned.
    if (*_errno() != EINTR)
        return cSecs;
    return (unsigned)tsLeft.tv_sec + (tsLeft.tv_nsec ? 1u : 0u);
}

int _std_usleep(unsigned cMicros)
{
    // Splitting keeps tv_nsec below one second: 2500000 becomes 2 s and 500000000 ns.
    struct timespec ts = {(long)(cMicros / 1000000u), (long)(cMicros % 1000000u) * 1000};
    return _std_nanosleep(&ts, nullptr);
}

unsigned _std_alarm(unsigned cSecs)
{
    // The zero interval makes the timer fire once; cSecs of 0 disarms it.
    struct itimerval itv = {{0, 0}, {(long)cSecs, 0}}, old;
    if (_std_setitimer(ITIMER_REAL, &itv, &old) != 0)
        return (unsigned)-1;
    // Rounds up, so an old alarm with under a second left gives 1, not 0.
    return (unsigned)old.it_value.tv_sec + (old.it_value.tv_usec ? 1u : 0u);
}

unsigned _std_ualarm(unsigned cMicros, unsigned cInterval)
{
    // The repeat interval comes first, then the first delay. This is the timer _std_alarm sets, so
    // each call replaces the other's setting.
    struct itimerval itv = {{(long)(cInterval / 1000000u), (long)(cInterval % 1000000u)},
                            {(long)(cMicros / 1000000u), (long)(cMicros % 1000000u)}},
                     old;
    if (_std_setitimer(ITIMER_REAL, &itv, &old) != 0)
        return (unsigned)-1;
    return (unsigned)old.it_value.tv_sec * 1000000u + (unsigned)old.it_value.tv_usec;
}

}  // extern "C"
