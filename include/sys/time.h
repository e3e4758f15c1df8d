/*
 * Times with microseconds: the time of day, the interval timers, and
 * setting a file's access and modification times.
 */
#ifndef _SYS_TIME_H_
#define _SYS_TIME_H_

#include <sys/types.h>
#include <sys/_nstime.h>

#ifdef __cplusplus
extern "C" {
#endif

#ifndef _TIMEVAL_DECLARED
#define _TIMEVAL_DECLARED
struct timeval {
    time_t      tv_sec;
    suseconds_t tv_usec;
};
#endif

/* Sets the access (tv[0]) and modification (tv[1]) times, UTC; NULL: now.
   File dates keep even seconds from 1980 on (earlier times give
   1980-01-01 00:00:00); the microseconds are dropped.  0, or -1 with errno;
   lutimes changes a link itself. */
int utimes(const char *__path, const struct timeval *__tv) __asm__("_std_utimes");
int lutimes(const char *__path, const struct timeval *__tv) __asm__("_std_lutimes");
int futimes(int __fd, const struct timeval *__tv) __asm__("_std_futimes");

/* The zone record of gettimeofday. */
struct timezone {
    int tz_minuteswest;     /* of standard time, west of GMT */
    int tz_dsttime;         /* 1 when daylight time is in force */
};

struct itimerval {
    struct timeval it_interval;
    struct timeval it_value;
};

/* Only ITIMER_REAL works (in steps of 16 ms); the others fail with ENOSYS. */
#define ITIMER_REAL     0
#define ITIMER_VIRTUAL  1
#define ITIMER_PROF     2

/* The clock has a resolution of one millisecond: tv_usec is a multiple of 1000. */
int gettimeofday(struct timeval *__tv, void *__tz) __asm__("_std_gettimeofday");
/* __tz must be NULL (EINVAL otherwise); the system's clock moves, never the host's. */
int settimeofday(const struct timeval *__tv, const struct timezone *__tz) __asm__("_std_settimeofday");
int setitimer(int __which, const struct itimerval *__value, struct itimerval *__ovalue) __asm__("_std_setitimer");
int getitimer(int __which, struct itimerval *__value) __asm__("_std_getitimer");

#define timerisset(tvp)     ((tvp)->tv_sec || (tvp)->tv_usec)
#define timerclear(tvp)     ((tvp)->tv_sec = (tvp)->tv_usec = 0)
#define timercmp(a, b, cmp) \
    (((a)->tv_sec == (b)->tv_sec) ? ((a)->tv_usec cmp (b)->tv_usec) : ((a)->tv_sec cmp (b)->tv_sec))

/* Nanoseconds of the high-resolution clock, which only moves forwards. */
__extension__ typedef long long hrtime_t;
hrtime_t gethrtime(void) __asm__("_std_gethrtime");

#ifdef __cplusplus
}
#endif

#endif /* _SYS_TIME_H_ */
