// The clock interfaces: the OS/2 clock runs in local time; readings are
// turned into GMT with the zone rules, settings go the other way.
//
// The repeated hour at the end of daylight time: a local reading there
// names two instants, and the zone rules take the daylight one.  Once the
// process has read a later instant, a reading of the repeated hour is the
// second pass (standard time), so the clock never steps back within a
// process.
#include "time_impl.h"
#include <errno.h>
#include <sys/time.h>
#include <sys/timeb.h>
#include <sys/times.h>

namespace {

constinit volatile long glLastGmt = 0;

int fail(int iErrNo)
{
    *_errno() = iErrNo;
    return -1;
}

// GMT seconds of a local reading and whether DST is in force.
int localToGmt(long *plTime)
{
    const long lLocal = *plTime;
    int fDst = _loc2gmt(plTime, -1);
    if (fDst > 0 && _tzi.dst) {
        long lStd = lLocal;
        _loc2gmt(&lStd, 0);
        long lStdBack = lStd;
        // Ambiguous: the standard reading maps back onto the same local time.
        if (lStd != *plTime && _gmt2loc(&lStdBack) == 0 && lStdBack == lLocal && glLastGmt > *plTime) {
            *plTime = lStd;
            fDst = 0;
        }
    }
    if (*plTime > glLastGmt)
        glLastGmt = *plTime;
    return fDst;
}

}  // namespace

extern "C" {

void _std_ftime(struct timeb *ptb)
{
    if (!_tzset_flag)
        _std_tzset();
    struct __libc_timeb tb;
    __ftime(&tb);
    long lTime = tb.time;
    ptb->dstflag = (short)(localToGmt(&lTime) > 0 ? 1 : 0);
    ptb->time = lTime;
    ptb->millitm = (unsigned short)tb.millitm;
    ptb->timezone = (short)(_tzi.tz / 60);
}

time_t _std_time(time_t *pt)
{
    struct timeb tb;
    _std_ftime(&tb);
    if (pt)
        *pt = tb.time;
    return tb.time;
}

int _std_gettimeofday(struct timeval *ptv, void *pvTz)
{
    struct timeb tb;
    _std_ftime(&tb);
    if (ptv) {
        ptv->tv_sec = tb.time;
        ptv->tv_usec = (long)tb.millitm * 1000;
    }
    if (pvTz) {
        struct timezone *pTz = (struct timezone *)pvTz;
        pTz->tz_minuteswest = tb.timezone;
        pTz->tz_dsttime = tb.dstflag;
    }
    return 0;
}

int _std_settimeofday(const struct timeval *ptv, const struct timezone *pTz)
{
    if (pTz || !ptv)
        return fail(EINVAL);
    if (!_tzset_flag)
        _std_tzset();
    long lLocal = ptv->tv_sec;
    _gmt2loc(&lLocal);
    struct __libc_timeval tv = {lLocal, ptv->tv_usec};
    return __settime(&tv);
}

clock_t _std_times(struct tms *pTms)
{
    if (pTms) {
        pTms->tms_utime = _std_clock();
        pTms->tms_stime = pTms->tms_cutime = pTms->tms_cstime = 0;
    }
    struct timeval tv;
    _std_gettimeofday(&tv, nullptr);
    return (clock_t)((unsigned long)tv.tv_sec * 100u + (unsigned long)tv.tv_usec / 10000u);
}

int _std_clock_getres(clockid_t id, struct timespec *pts)
{
    if (id != CLOCK_REALTIME && id != CLOCK_MONOTONIC)
        return fail(EINVAL);
    if (pts) {
        pts->tv_sec = 0;
        pts->tv_nsec = id == CLOCK_REALTIME ? 1000000 : 1;
    }
    return 0;
}

int _std_clock_gettime(clockid_t id, struct timespec *pts)
{
    if (id == CLOCK_REALTIME) {
        if (pts) {
            struct timeval tv;
            _std_gettimeofday(&tv, nullptr);
            pts->tv_sec = tv.tv_sec;
            pts->tv_nsec = tv.tv_usec * 1000;
        }
        return 0;
    }
    if (id == CLOCK_MONOTONIC) {
        if (pts) {
            unsigned long long ns = __libc_Back_timeHighResNano();
            pts->tv_sec = (long)(ns / 1000000000u);
            pts->tv_nsec = (long)(ns % 1000000000u);
        }
        return 0;
    }
    return fail(EINVAL);
}

int _std_clock_settime(clockid_t id, const struct timespec *pts)
{
    if (id == CLOCK_MONOTONIC)
        return fail(EPERM);
    if (id != CLOCK_REALTIME)
        return fail(EINVAL);
    if (!pts)
        return 0;
    if (pts->tv_nsec < 0 || pts->tv_nsec > 999999999)
        return fail(EINVAL);
    struct timeval tv = {pts->tv_sec, pts->tv_nsec / 1000};
    return _std_settimeofday(&tv, nullptr);
}

}  // extern "C"
