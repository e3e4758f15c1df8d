/*
 * ftime: the time of day in milliseconds.
 */
#ifndef _SYS_TIMEB_H_
#define _SYS_TIMEB_H_

#include <sys/types.h>

#ifdef __cplusplus
extern "C" {
#endif

struct timeb {
    time_t         time;        /* GMT seconds since 1970 */
    unsigned short millitm;     /* 0..999 */
    short          timezone;    /* minutes west of GMT of standard time */
    short          dstflag;     /* 1 while daylight time is in force */
};

void ftime(struct timeb *__ptb) __asm__("_std_ftime");

#ifdef __cplusplus
}
#endif

#endif /* _SYS_TIMEB_H_ */
