// The DST switch table: the instants at which DST starts and ends in every
// year from 1900 to 2059, and the search for the entry holding an instant.
#include "time_impl.h"

using namespace timeimpl;

extern "C" {

// Until a zone is parsed the table says "no DST", which is the initial
// "UCT" zone, so a conversion searching it before any successful parse
// (TZ malformed from the start) finds a valid table.
constinit _dstswitch _dstsw[322] = {{kMin64, 0}, {kMax64, 0}};
constinit int _dstsw_count = 2;

}  // extern "C"

namespace {

long long addSat(long long a, long long b)
{
    long long r;
    if (__builtin_add_overflow(a, b, &r))
        return b < 0 ? kMin64 : kMax64;
    return r;
}

// The 0-based day of the year on which a rule (month, week, day) falls, in
// a year with the month table pMonths whose 1 January is weekday iWday1.
int switchDay(int iMonth, int iWeek, int iDay, const unsigned short *pMonths, int iWday1)
{
    if (iWeek == 0)
        return pMonths[iMonth - 1] + iDay - 1;
    if (iWeek > 0) {
        const int iFirst = pMonths[iMonth - 1];
        const int k = mod7(iWday1 + iFirst);
        const int iSunday = iFirst + (k == 0 ? 0 : 7 - k);
        return iSunday + iDay + 7 * (iWeek - 1);
    }
    // December has no following entry in the table (its slot is the end mark).
    const int iLast = iMonth == 12 ? pMonths[11] + 30 : pMonths[iMonth] - 1;
    const int iSunday = iLast - mod7(iWday1 + iLast);
    return iSunday + iDay + 7 * (iWeek + 1);
}

}  // namespace

extern "C" void _compute_dst_table(void)
{
    if (!_tzi.dst) {
        _dstsw[0] = {kMin64, 0};
        _dstsw[1] = {kMax64, 0};
        _dstsw_count = 2;
        return;
    }
    int c = 1;
    auto append = [&c](long long t, int iShift) {
        // Rules whose switch days spill far enough could put an instant
        // before the previous one; an empty interval keeps the table sorted.
        if (t < _dstsw[c - 1].time)
            t = _dstsw[c - 1].time;
        _dstsw[c++] = {t, iShift};
    };
    for (int y = 0; _year_day[y] != 32767; y++) {
        const long long llDay = _year_day[y];
        const unsigned short *pMonths = isLeap(1900 + y) ? _month_day_leap : _month_day_non_leap;
        const int iWday1 = mod7(llDay + 4);    // 1970-01-01 was a Thursday
        const int s = switchDay(_tzi.sm, _tzi.sw, _tzi.sd, pMonths, iWday1);
        const int e = switchDay(_tzi.em, _tzi.ew, _tzi.ed, pMonths, iWday1);
        const long long llStart = addSat((llDay + s) * 86400, (long long)_tzi.st + _tzi.tz);
        const long long llEnd = addSat((llDay + e) * 86400, (long long)_tzi.et + _tzi.tz - _tzi.shift);
        // DST inside the calendar year when it ends after it starts;
        // otherwise it runs across the turn of the year (southern zones).
        // The instants decide, not the days: a rule ending on its start
        // day before the shifted start time wraps round the year.
        const bool fInYear = llStart <= llEnd;
        if (y == 0)
            _dstsw[0] = {kMin64, fInYear ? 0 : _tzi.shift};
        if (fInYear) {
            append(llStart, _tzi.shift);
            append(llEnd, 0);
        } else {
            append(llEnd, 0);
            append(llStart, _tzi.shift);
        }
    }
    _dstsw[c++] = {kMax64, 2147483647};
    _dstsw_count = c;
}

namespace timeimpl {

// Readers take no lock: while another thread rebuilds the table the
// entries and the count may disagree, so the count is read once and the
// search is bounded (a reader then gets some entry of the table, never a
// hang).  The sentinels make a consistent table's search succeed.
const _dstswitch &findSwitch(long long t)
{
    const int c = __atomic_load_n(&_dstsw_count, __ATOMIC_RELAXED);
    if (c < 2)
        return _dstsw[0];
    if (t == kMax64)
        return _dstsw[c - 2];
    int lo = 0, hi = c - 2;
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        if (_dstsw[mid].time <= t) {
            if (t < _dstsw[mid + 1].time)
                return _dstsw[mid];
            lo = mid + 1;
        } else
            hi = mid - 1;
    }
    return _dstsw[hi < 0 ? 0 : hi];
}

}  // namespace timeimpl
