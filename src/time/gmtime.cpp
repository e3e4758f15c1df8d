// gmtime and localtime: seconds to broken-down time, in GMT or in the
// local zone; the plain forms use the calling thread's buffer.
#include "time_impl.h"
#include "thread.h"

using namespace timeimpl;

namespace {

// Days beyond the calendar tables: 1 January 2059 is the last day served.
constexpr long long kFirstDay = -25567, kLastDay = 32507;

// _std_gmtime and _std_localtime share this buffer, so a later call of either on the same thread
// overwrites the earlier result.
tm *threadBuffer()
{
    return reinterpret_cast<tm *>(&__libc_threadCurrent()->GmTimeAndLocalTimeBuf);
}
// The cast above needs room for a whole tm in the thread's record.
static_assert(sizeof(__libc_thread_tm) == sizeof(tm));

}  // namespace

extern "C" {

struct tm *_gmtime64_r(const long long *pt, struct tm *pTm)
{
    if (!pt || !pTm)
        return nullptr;
    long long llDays = *pt / 86400;
    int s = int(*pt % 86400);
    // Division truncates toward zero, so times before 1970 leave a negative remainder: -1 gives
    // day 0 and second -1, which becomes day -1 at 23:59:59.
    if (s < 0) {
        s += 86400;
        llDays--;
    }
    pTm->tm_hour = s / 3600;
    pTm->tm_min = s % 3600 / 60;
    pTm->tm_sec = s % 60;
    pTm->tm_wday = mod7(llDays + 4);
    // The time of day and weekday are already stored here, so a null return leaves *pTm partly
    // written.
    if (llDays > kLastDay || llDays < kFirstDay)
        return nullptr;
    const int iDays = int(llDays);
    int lo = 0, hi = kYears - 1;
    while (lo < hi) {
        // Rounding up lets lo = mid advance: with lo 3 and hi 4, rounding down would pick 3 for
        // ever.
        const int mid = (lo + hi + 1) / 2;
        if (_year_day[mid] <= iDays)
            lo = mid;
        else
            hi = mid - 1;
    }
    pTm->tm_year = lo;
    pTm->tm_yday = iDays - _year_day[lo];
    const unsigned short *pMonths = isLeap(1900 + lo) ? _month_day_leap : _month_day_non_leap;
    int c = 0;
    while (pTm->tm_yday >= pMonths[c + 1])
        c++;
    pTm->tm_mon = c;
    pTm->tm_mday = pTm->tm_yday - pMonths[c] + 1;
    pTm->tm_isdst = -1;
    return pTm;
}

struct tm *_std_gmtime_r(const time_t *pt, struct tm *pTm)
{
    if (!pt)
        return nullptr;
    const long long t = *pt;
    return _gmtime64_r(&t, pTm);
}

struct tm *_std_gmtime(const time_t *pt)
{
    return _std_gmtime_r(pt, threadBuffer());
}

struct tm *_localtime64_r(const long long *pt, struct tm *pTm)
{
    if (!pt || !pTm)
        return nullptr;
    tzsetOnce();
    long long u = *pt;
    // Works on the copy u, so the caller's *pt stays unchanged; r becomes tm_isdst, replacing the
    // -1 that _gmtime64_r stores.
    const int r = _gmt2loc64(&u);
    if (!_gmtime64_r(&u, pTm))
        return nullptr;
    pTm->tm_isdst = r;
    return pTm;
}

struct tm *_std_localtime_r(const time_t *pt, struct tm *pTm)
{
    if (!pt)
        return nullptr;
    const long long t = *pt;
    return _localtime64_r(&t, pTm);
}

struct tm *_std_localtime(const time_t *pt)
{
    return _std_localtime_r(pt, threadBuffer());
}

}  // extern "C"
