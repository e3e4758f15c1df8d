// Time: sleeping, the high-resolution timer and the date and time.
//
// One clock source serves the system: local time is host UTC plus the
// system's offset, and DosSetDateTime moves the offset, never the host clock.
#include "strict.h"
#include "system.h"

#include <sched.h>
#include <time.h>

using namespace layer;

namespace {

constexpr ULONG kTmrFreq = 1193182;     // ticks per second of the timer

}  // namespace

extern "C" {

APIRET APIENTRY DosSleep(ULONG msec)
{
    if (msec == 0) {
        sched_yield();
        return NO_ERROR;
    }
    // A word nobody changes: only the time-out or a poke ends the wait.
    static volatile uint32_t s_uNever;
    APIRET rc = waitOn(&s_uNever, 0, msec, false);
    gisCatchUp();
    return rc == ERROR_TIMEOUT ? NO_ERROR : rc;
}

APIRET APIENTRY DosTmrQueryFreq(PULONG pulTmrFreq)
{
    if (!pulTmrFreq)
        return ERROR_INVALID_PARAMETER;
    *pulTmrFreq = kTmrFreq;
    return NO_ERROR;
}

APIRET APIENTRY DosTmrQueryTime(PQWORD pqwTmrTime)
{
    if (!pqwTmrTime)
        return ERROR_INVALID_PARAMETER;
    uint64_t ns = monoNs();
    gisCatchUp();
    uint64_t uTicks = (ns / 1000000000u) * kTmrFreq + (ns % 1000000000u) * kTmrFreq / 1000000000u;
    pqwTmrTime->ulLo = ULONG(uTicks);
    pqwTmrTime->ulHi = ULONG(uTicks >> 32);
    return NO_ERROR;
}

APIRET APIENTRY DosGetDateTime(PDATETIME pdt)
{
    if (!pdt)
        return ERROR_INVALID_PARAMETER;
    int64_t ns = localNs();
    gisCatchUp();
    Civil c = civilFromSeconds(ns / 1000000000ll);
    pdt->hours = UCHAR(c.uHour);
    pdt->minutes = UCHAR(c.uMinute);
    pdt->seconds = UCHAR(c.uSecond);
    pdt->hundredths = UCHAR((ns / 10000000ll) % 100);
    pdt->day = UCHAR(c.uDay);
    pdt->month = UCHAR(c.uMonth);
    pdt->year = USHORT(c.iYear);
    pdt->timezone = SHORT(-(sys()->nsClockOffset / 60000000000ll));
    pdt->weekday = UCHAR(c.uWeekday);
    return NO_ERROR;
}

APIRET APIENTRY DosSetDateTime(PDATETIME pdt)
{
    if (strictHigh(pdt))
        return ERROR_INVALID_ADDRESS;
    if (!pdt)
        return ERROR_INVALID_PARAMETER;
    if (pdt->month < 1 || pdt->month > 12 || pdt->day < 1 || pdt->day > 31 || pdt->hours > 23
        || pdt->minutes > 59 || pdt->seconds > 59 || pdt->hundredths > 99 || pdt->year < 1980 || pdt->year > 2079)
        return ERROR_INVALID_PARAMETER;
    static const unsigned char s_acDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool fLeap = (pdt->year % 4 == 0 && pdt->year % 100 != 0) || pdt->year % 400 == 0;
    if (pdt->day > s_acDays[pdt->month - 1] || (pdt->month == 2 && pdt->day == 29 && !fLeap))
        return ERROR_INVALID_PARAMETER;
    Civil c = {pdt->year, pdt->month, pdt->day, pdt->hours, pdt->minutes, pdt->seconds, 0};
    int64_t nsWanted = secondsFromCivil(c) * 1000000000ll + int64_t(pdt->hundredths) * 10000000ll;
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    int64_t nsUtc = int64_t(ts.tv_sec) * 1000000000ll + ts.tv_nsec;
    {
        SysLock lock;
        sys()->nsClockOffset = nsWanted - nsUtc;
    }
    // The caller reads the new time at once (other processes with their
    // segments' next tick).
    gisUpdate(gis());
    return NO_ERROR;
}

}  // extern "C"
