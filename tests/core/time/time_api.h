/* The library's primitive clocks as the time tests call them. */
#ifndef CORE_TIME_API_H
#define CORE_TIME_API_H

#include <os2.h>

/* Binds the zv_ names to the library's symbols by assembler labels, with structures whose layout
   must match the library's, and turns a DATETIME into seconds since 1970 to compare their results
   with. */
struct zv_timeb {
    int      time;
    unsigned millitm;
    int      timezone;
    int      dstflag;
};
struct zv_timeval {
    long tv_sec;
    long tv_usec;
};

int  zv_ftime(struct zv_timeb *ptb) __asm__("__ftime");
int  zv_settime(const struct zv_timeval *ptv) __asm__("__settime");
long zv_clock(void) __asm__("_std_clock");
unsigned long long zv_nanos(void) __asm__("__libc_Back_timeHighResNano");
int  zv_sleep2(unsigned long ulMs) __asm__("_sleep2");
long zv_p2t(FTIME ftime, FDATE fdate) __asm__("_sys_p2t");
void zv_t2p(long t, PFTIME pFTime, PFDATE pFDate) __asm__("__libc_back_timeUnix2FileTime");
int *zv_errno(void) __asm__("_errno");

/* Seconds since 1970 of a calendar date and time (proleptic Gregorian). */
static long long days_from_civil(int y, unsigned m, unsigned d)
{
    /* January and February count to the year before, which puts the leap day last. */
    y -= m <= 2;
    long long era = (y >= 0 ? y : y - 399) / 400;
    unsigned yoe = (unsigned)(y - era * 400);
    unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    /* For 1970-01-01 era is 4 and doe is 135080: 584388 + 135080 - 719468 = 0. */
    return era * 146097 + (long long)doe - 719468;
}

static long long dt_seconds(const DATETIME *pdt)
{
    return days_from_civil(pdt->year, pdt->month, pdt->day) * 86400 + pdt->hours * 3600 + pdt->minutes * 60
           + pdt->seconds;
}

#endif
