// Broken-down dates to seconds: the Gregorian day number, local seconds
// without a zone (file dates), and mktime.
#include "time_impl.h"

using namespace timeimpl;

namespace {

constexpr long long kFirstYear = 1582, kLastYear = 5883515;

bool yearInRange(long long y)
{
    return y >= kFirstYear && y <= kLastYear;
}

// The day number (1970-01-01 = 719528) of day d of month m of year y, y in
// range.  Linear in d, so days outside the month count on into the next
// or previous ones.  64-bit, so no day or month value can overflow it.
long long dayNumber(long long y, long long m, long long d)
{
    long long n = 365 * y + d + 31 * (m - 1);
    if (m <= 2)
        y--;
    else
        n -= (4 * m + 23) / 10;
    return n + y / 4 - ((y / 100 + 1) * 3) / 4;
}

// Local seconds of the fields as they stand; fOk false when the year is
// outside the calendar (the value is then that of day number -1).
long long localSeconds(const tm *pTm, bool &fOk)
{
    const long long y = (long long)pTm->tm_year + 1900;
    fOk = yearInRange(y);
    const long long n = fOk ? dayNumber(y, (long long)pTm->tm_mon + 1, pTm->tm_mday) : -1;
    // In 64 bits: large hour or minute fields must not wrap round.
    const long long s = pTm->tm_sec + 60LL * pTm->tm_min + 3600LL * pTm->tm_hour;
    return (n - kDaysTo1970) * 86400 + s;
}

}  // namespace

extern "C" {

int _day(int iYear, int iMonth, int iDay)
{
    if (!yearInRange(iYear))
        return -1;
    const long long n = dayNumber(iYear, iMonth, iDay);
    // Near the last year the number no longer fits the result.
    return n >= -0x7fffffffLL - 1 && n <= 0x7fffffff ? int(n) : -1;
}

time_t _mktime(struct tm *pTm)
{
    if (!pTm)
        return -1;
    bool fOk;
    const long long v = localSeconds(pTm, fOk);
    if (!fOk || v < 0 || v > 4294967295LL)
        return -1;
    return time_t((unsigned long)v);
}

long long __mktime64(struct tm *pTm)
{
    bool fOk;
    return localSeconds(pTm, fOk);
}

long long _mktime64(struct tm *pTm)
{
    if (!pTm)
        return -1;
    tzsetOnce();
    long long llYear = pTm->tm_year, llMon = pTm->tm_mon;
    if (llMon < 0) {
        llYear += llMon / 12 - 1;
        llMon = 12 - (-llMon) % 12;
    }
    if (llMon > 11) {
        llYear += llMon / 12;
        llMon %= 12;
    }
    if (llYear != int(llYear))
        return -1;
    pTm->tm_year = int(llYear);
    pTm->tm_mon = int(llMon);
    // Only a year outside the calendar fails here: local -1 is a valid
    // time (one second before 1970 local), not a failure.
    bool fOk;
    long long t = localSeconds(pTm, fOk);
    if (!fOk)
        return -1;
    if (_loc2gmt64(&t, pTm->tm_isdst) < 0)
        return -1;
    long long u = t;
    const int r = _gmt2loc64(&u);
    if (r < 0)
        return -1;
    struct tm tmNorm;
    if (!_gmtime64_r(&u, &tmNorm))
        return -1;
    *pTm = tmNorm;
    pTm->tm_isdst = r;
    return t;
}

time_t _std_mktime(struct tm *pTm)
{
    const long long t = _mktime64(pTm);
    if (t == -1 || t < -2147483647LL - 1 || t > 2147483647LL)
        return -1;
    return time_t(t);
}

}  // extern "C"
