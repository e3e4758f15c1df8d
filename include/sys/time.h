/*
 * Times with microseconds, and setting a file's access and modification
 * times.
 */
#ifndef _SYS_TIME_H_
#define _SYS_TIME_H_

#include <sys/types.h>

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

#ifdef __cplusplus
}
#endif

#endif /* _SYS_TIME_H_ */
