/*
 * Time zones and calendar conversion.
 *
 * TZ uses this library's own syntax, not the POSIX one:
 *   NAME[OFFSET[DSTNAME[,sm,sw,sd,st,em,ew,ed,et,shift]]]
 * OFFSET is [+|-]hh[:mm[:ss]], positive west of GMT (EST5, CET-1).  A DST
 * name without rules means the first Sunday of April 01:00 to the last
 * Sunday of October 02:00, one hour.  Rules: month 1..12, week -4..4
 * (0: sd is a day of the month; otherwise sd is a weekday counted from the
 * w-th, or for negative w the last, Sunday of the month), time of day in
 * seconds (st local standard time, et local daylight time), shift in
 * seconds.  Unset or empty: "UCT".
 */
#ifndef _TIME_H_
#define _TIME_H_

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

#ifndef _TIME_T_DECLARED
#define _TIME_T_DECLARED
typedef long time_t;
#endif

/* clock() counts hundredths of a second of wall time since the runtime
   started in the process (OS/2 keeps no processor time per process). */
#ifndef _CLOCK_T_DECLARED
#define _CLOCK_T_DECLARED
typedef long clock_t;
#endif
#define CLOCKS_PER_SEC  100
clock_t clock(void) __asm__("_std_clock");

struct tm {
    int tm_sec;     /* 0..59 */
    int tm_min;     /* 0..59 */
    int tm_hour;    /* 0..23 */
    int tm_mday;    /* 1..31 */
    int tm_mon;     /* 0..11 */
    int tm_year;    /* years since 1900 */
    int tm_wday;    /* 0..6, Sunday = 0 */
    int tm_yday;    /* 0..365 */
    int tm_isdst;   /* > 0 DST, 0 standard time, < 0 unknown (gmtime) */
};

/* GMT seconds since 1970 (the clock's resolution is one millisecond). */
time_t time(time_t *__pt) __asm__("_std_time");

#include <sys/_nstime.h>
typedef int clockid_t;
#define CLOCK_REALTIME  0
#define CLOCK_MONOTONIC 4           /* nanoseconds since the system started; cannot be set */
int clock_getres(clockid_t __id, struct timespec *__pts) __asm__("_std_clock_getres");
int clock_gettime(clockid_t __id, struct timespec *__pts) __asm__("_std_clock_gettime");
int clock_settime(clockid_t __id, const struct timespec *__pts) __asm__("_std_clock_settime");
/* EINVAL for a negative or malformed time; an interrupted sleep stores what is left. */
int nanosleep(const struct timespec *__req, struct timespec *__rem) __asm__("_std_nanosleep");

void tzset(void) __asm__("_std_tzset");
extern char *tzname[2] __asm__("_std_tzname");
extern long timezone __asm__("_std_timezone");
extern int daylight __asm__("_std_daylight");

struct tm *gmtime(const time_t *__pt) __asm__("_std_gmtime");
struct tm *gmtime_r(const time_t *__pt, struct tm *__ptm) __asm__("_std_gmtime_r");
struct tm *localtime(const time_t *__pt) __asm__("_std_localtime");
struct tm *localtime_r(const time_t *__pt, struct tm *__ptm) __asm__("_std_localtime_r");
time_t mktime(struct tm *__ptm) __asm__("_std_mktime");

/*
 * Extensions.  "Local seconds" count from 1970-01-01 00:00 in local time,
 * as the OS/2 clock and file dates do.  The 64-bit forms cover 1900 to
 * 1 January 2059.
 */
/* GMT to local seconds in place: 1 DST, 0 standard time, -1 no fit. */
int _gmt2loc(time_t *__pt) __asm__("_gmt2loc");
__extension__ int _gmt2loc64(long long *__pt) __asm__("_gmt2loc64");
/* Local seconds to GMT in place; fDst > 0 DST, 0 standard, < 0 decide
   (a repeated hour takes its DST reading, a skipped one the standard). */
int _loc2gmt(time_t *__pt, int __fDst) __asm__("_loc2gmt");
__extension__ int _loc2gmt64(long long *__pt, int __fDst) __asm__("_loc2gmt64");
/* Day number of a Gregorian date, 1970-01-01 = 719528; -1 before 1582. */
int _day(int __year, int __month, int __mday) __asm__("_day");
/* Local seconds of a tm taken as it stands (no zone, no normalising);
   -1 outside 0..4294967295 (the low 32 bits are returned). */
time_t _mktime(struct tm *__ptm) __asm__("_mktime");
__extension__ long long __mktime64(struct tm *__ptm) __asm__("__mktime64");
/* mktime in 64 bits: GMT seconds, the tm normalised; -1 on failure. */
__extension__ long long _mktime64(struct tm *__ptm) __asm__("_mktime64");
__extension__ struct tm *_gmtime64_r(const long long *__pt, struct tm *__ptm) __asm__("_gmtime64_r");
__extension__ struct tm *_localtime64_r(const long long *__pt, struct tm *__ptm) __asm__("_localtime64_r");

/* Days from 1970-01-01 to 1 January of 1900 + i (i = 0..159), then 32767;
   days before each month, then 0xFFFF. */
extern const short _year_day[161] __asm__("_year_day");
extern const unsigned short _month_day_leap[13] __asm__("_month_day_leap");
extern const unsigned short _month_day_non_leap[13] __asm__("_month_day_non_leap");

/* ---- Text ------------------------------------------------------------------ */

/* "Www Mmm dd hh:mm:ss yyyy\n" in 26 bytes with the NUL; each two-digit
   field shows its value modulo 100, the year modulo 10000, and a weekday
   or month outside its range shows as "???".  asctime and ctime use a
   buffer of the calling thread; ctime is NULL when the time cannot be
   converted to local time. */
char *asctime(const struct tm *__ptm) __asm__("_std_asctime");
char *asctime_r(const struct tm *__ptm, char *__buf) __asm__("_std_asctime_r");
char *ctime(const time_t *__pt) __asm__("_std_ctime");
char *ctime_r(const time_t *__pt, char *__buf) __asm__("_std_ctime_r");
/* Conversions a A b h B c x X C d D e F H I j m M n t p r S T U W w y Y Z %,
   after the modifiers E and O; the flag 1 (%1d) leaves leading zeros out.
   Other conversions print nothing.  A number needs room for all its
   digits, a name one byte to spare; the length without the NUL, or 0 when
   the text and its NUL do not fit. */
size_t strftime(char *__buf, size_t __size, const char *__fmt, const struct tm *__ptm) __asm__("_std_strftime");
/* The conversions of strftime (without Z) and k l P R; %y 69-99 are
   1969-1999, 00-68 2000-2068.  Fields the format does not set stay as they
   are; the day of the year, month, day and weekday are derived from what
   was read.  The position behind the text read, or NULL. */
char *strptime(const char *__s, const char *__fmt, struct tm *__ptm) __asm__("_std_strptime");
double difftime(time_t __t1, time_t __t0) __asm__("_std_difftime");

#ifdef __cplusplus
}
#endif

#endif /* _TIME_H_ */
