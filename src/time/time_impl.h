// The time area's shared records: the parsed zone, the DST switch table and
// the calendar helpers.
#pragma once

#include "libc.h"
#include <time.h>

extern "C" {

// The parsed zone; its layout is exported through _tzi.
struct _tzinfo {
    char tzname[16];    // standard time, at most 15 letters
    char dstzname[16];  // daylight time; empty without DST
    int  tz;            // seconds west of GMT: local = GMT - tz
    int  dst;           // 1 when the zone has DST
    int  shift;         // seconds added while DST is in force
    int  sm, sw, sd, st;    // start: month, week, day, local standard time
    int  em, ew, ed, et;    // end: month, week, day, local daylight time
};
static_assert(sizeof(_tzinfo) == 76);

// One entry of the switch table: from `time` (GMT) on, `shift` is in force.
struct _dstswitch {
    long long time;
    int       shift;
};

extern _tzinfo _tzi;
extern char   *_std_tzname[2];
extern long    _std_timezone;
extern int     _std_daylight;

// The switch table, sorted by time, from the least to the greatest
// instant; every instant lies in exactly one [time[i], time[i+1]).
extern _dstswitch _dstsw[322];
extern int        _dstsw_count;

void _std_tzset(void);
void _compute_dst_table(void);

}  // extern "C"

namespace timeimpl {

constexpr long long kMin64 = -0x7fffffffffffffffLL - 1;
constexpr long long kMax64 = 0x7fffffffffffffffLL;
constexpr int       kYears = 160;           // 1900..2059
static_assert(1 + 2 * kYears + 1 == 322);
constexpr int       kDaysTo1970 = 719528;   // _day(1970, 1, 1)

// The entry of the switch table whose interval holds the GMT instant t.
const _dstswitch &findSwitch(long long t);

constexpr bool isLeap(long long y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// x mod 7 in 0..6, also for negative x.
constexpr int mod7(long long x)
{
    int r = int(x % 7);
    return r < 0 ? r + 7 : r;
}

inline void tzsetOnce()
{
    if (!_tzset_flag)
        _std_tzset();
}

}  // namespace timeimpl
