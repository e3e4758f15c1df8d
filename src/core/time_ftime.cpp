// The time of day with milliseconds, and setting the clock.
//
// The information segment gives whole seconds and a free-running
// millisecond counter that is not aligned with them.  The offset uDiff
// turns the counter into the millisecond of the current second; it is
// calibrated once from the hundredths byte and corrected whenever the
// result would go backwards or the second turned early.
#include "timeprim.h"
#include <errno.h>

using timeprim::gis;
using timeprim::SpinGuard;

namespace {

struct FtimeState {
    _smutex              smtx;
    volatile unsigned    fInited;
    unsigned             uDiff;      // below 1000
    unsigned             uLastTime;
    unsigned             uLastMsecs;
    unsigned short       usLastMs;
};

constinit FtimeState g_Ftime = {};

// The offset from the counter to the millisecond of the second, read from
// a counter value and a hundredths byte of the same tick.
unsigned calcdiff()
{
    unsigned uMsecs = 0, uHundredths = 0;
    for (int i = 0; i < 3; i++) {
        uMsecs = gis()->msecs;
        uHundredths = gis()->hundredths;
        if (uMsecs % 10 || i == 2)
            break;
        DosSleep(1);
    }
    int iDiff = int(uHundredths * 10) - int(uMsecs % 1000);
    if (iDiff < 0)
        iDiff += 1000;
    return unsigned(iDiff + 9) / 10 * 10 % 1000;
}

// Days from 1970-01-01 to January 1st of each year 1900-2060.
constexpr int kFirstYear = 1900;
constexpr int kLastYear = 2060;

constexpr bool isLeap(int iYear)
{
    return (iYear % 4 == 0 && iYear % 100 != 0) || iYear % 400 == 0;
}

struct YearTable {
    long alDays[kLastYear - kFirstYear + 2];
    constexpr YearTable() : alDays()
    {
        long lDays = 0;
        for (int iYear = 1970; iYear > kFirstYear; iYear--)
            lDays -= isLeap(iYear - 1) ? 366 : 365;
        for (int iYear = kFirstYear; iYear <= kLastYear + 1; iYear++) {
            alDays[iYear - kFirstYear] = lDays;
            lDays += isLeap(iYear) ? 366 : 365;
        }
    }
};

constexpr YearTable g_Years;
static_assert(g_Years.alDays[1970 - kFirstYear] == 0 && g_Years.alDays[2000 - kFirstYear] == 10957);

constexpr unsigned short g_ausMonthDayLeap[13] = {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366};
constexpr unsigned short g_ausMonthDayNonLeap[13] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};

// The calendar fields of a local time in seconds since 1970; false outside
// the years of the table.
bool breakDown(long long llSecs, DATETIME &dt)
{
    long long llDays = llSecs / 86400;
    long lSecOfDay = long(llSecs % 86400);
    if (lSecOfDay < 0) {
        lSecOfDay += 86400;
        llDays--;
    }
    if (llDays < g_Years.alDays[0] || llDays >= g_Years.alDays[kLastYear - kFirstYear + 1])
        return false;
    int iLo = 0, iHi = kLastYear - kFirstYear;
    while (iLo < iHi) {
        int iMid = (iLo + iHi + 1) / 2;
        if (g_Years.alDays[iMid] <= llDays)
            iLo = iMid;
        else
            iHi = iMid - 1;
    }
    int iYear = kFirstYear + iLo;
    unsigned uDayOfYear = unsigned(llDays - g_Years.alDays[iLo]);
    const unsigned short *paus = isLeap(iYear) ? g_ausMonthDayLeap : g_ausMonthDayNonLeap;
    unsigned iMonth = 0;
    while (uDayOfYear >= paus[iMonth + 1])
        iMonth++;
    dt.year = USHORT(iYear);
    dt.month = UCHAR(iMonth + 1);
    dt.day = UCHAR(uDayOfYear - paus[iMonth] + 1);
    dt.hours = UCHAR(lSecOfDay / 3600);
    dt.minutes = UCHAR(lSecOfDay / 60 % 60);
    dt.seconds = UCHAR(lSecOfDay % 60);
    return true;
}

}  // namespace

extern "C" {

int __ftime(struct __libc_timeb *ptb)
{
    if (!ptb) {
        errno = EINVAL;
        return -1;
    }
    FtimeState &s = g_Ftime;
    if (!s.fInited) {
        SpinGuard guard(s.smtx);
        if (!s.fInited) {
            s.uDiff = calcdiff();
            s.fInited = 1;
        }
    }
    // One hold of the lock from the read to the store, so that no thread
    // stores an older triple over a newer one; the corrections need no
    // atomics then.
    unsigned uTime, uMs;
    {
        SpinGuard guard(s.smtx);
        uTime = gis()->time;
        unsigned uMsecs = gis()->msecs;
        uMs = (uMsecs + s.uDiff) % 1000;
        // The offset is kept below 1000: the counter's wrap at 2^32 would
        // otherwise shift the milliseconds.
        if (uTime == s.uLastTime && uMs < s.usLastMs) {
            // The clock would go back: the offset runs ahead.
            s.uDiff = (s.uDiff + 1000 - (s.usLastMs - uMs + 1) % 1000) % 1000;
            uMs = s.usLastMs;
        } else {
            if (uTime == s.uLastTime + 1 && (uMsecs - s.uLastMsecs) + 500 < uMs + 1000 - s.usLastMs) {
                // The second turned well before the milliseconds wrapped:
                // the offset lags.
                s.uDiff = (s.uDiff + 1000 - uMs) % 1000;
                uMs = 0;
            }
            s.uLastTime = uTime;
            s.uLastMsecs = uMsecs;
            s.usLastMs = (unsigned short)uMs;
        }
    }
    ptb->time = int(uTime);
    ptb->millitm = uMs;
    ptb->timezone = 0;
    ptb->dstflag = 0;
    return 0;
}

int __settime(const struct __libc_timeval *ptv)
{
    if (!ptv || ptv->tv_usec < 0) {
        errno = EINVAL;
        return -1;
    }
    DATETIME dt;
    APIRET rc = DosGetDateTime(&dt);
    if (rc) {
        _sys_set_errno(rc);
        return -1;
    }
    if (!breakDown((long long)ptv->tv_sec + ptv->tv_usec / 1000000, dt)) {
        errno = EINVAL;
        return -1;
    }
    dt.hundredths = UCHAR(ptv->tv_usec / 10000 % 100);
    dt.weekday = 0;
    rc = SafeDosSetDateTime(&dt);
    if (rc) {
        _sys_set_errno(rc);
        return -1;
    }
    return 0;
}

}  // extern "C"
