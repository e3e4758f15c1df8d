// Packed OS/2 file dates and times and time_t.  The packed form counts
// from 1980 in two-second steps and holds local time.
#include "timeprim.h"
#include <time.h>

// The packed form and time_t both count local time without a zone here:
// _mktime and gmtime_r convert between them unchanged.
extern "C" {

long _sys_p2t(FTIME ftime, FDATE fdate)
{
    struct tm tm = {};
    tm.tm_sec = ftime.twosecs * 2;
    tm.tm_min = ftime.minutes;
    tm.tm_hour = ftime.hours;
    tm.tm_mday = fdate.day;
    tm.tm_mon = fdate.month - 1;
    tm.tm_year = fdate.year + 1980 - 1900;
    tm.tm_isdst = -1;
    return _mktime(&tm);
}

void __libc_back_timeUnix2FileTime(long t, PFTIME pFTime, PFDATE pFDate)
{
    if (!_tzset_flag)
        tzset();
    time_t tt = t;
    struct tm tm;
    // Before 1980 (or no date at all): the first instant the form holds.
    if (!gmtime_r(&tt, &tm) || tm.tm_year < 1980 - 1900) {
        tm = {};
        tm.tm_mday = 1;
        tm.tm_year = 1980 - 1900;
    }
    pFTime->twosecs = USHORT(tm.tm_sec / 2);
    pFTime->minutes = USHORT(tm.tm_min);
    pFTime->hours = USHORT(tm.tm_hour);
    pFDate->day = USHORT(tm.tm_mday);
    pFDate->month = USHORT(tm.tm_mon + 1);
    pFDate->year = USHORT(tm.tm_year - (1980 - 1900));
}

}  // extern "C"
