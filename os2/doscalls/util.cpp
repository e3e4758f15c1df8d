// Small services every area of the layer uses: diagnostics, clocks, futexes.
#include "system.h"

#include <errno.h>
#include <linux/futex.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

namespace layer {

// Gives the layer its diagnostics on stderr, its clocks, futex waits, calendar conversion and name
// comparison. The waits build on each other: waitOn turns a relative time-out into a monotonic
// deadline and calls futexWait until the word changes, the time is up or the thread is poked. The
// two calendar functions are inverses that count days in years starting in March, so that a leap
// day comes last. A fatal message leaves room for its newline, goes out in one write, and the
// process then ends without running exit handlers.
void fatal(const char *pszFmt, ...)
{
    char szBuf[512];
    va_list va;
    va_start(va, pszFmt);
    int cch = snprintf(szBuf, sizeof(szBuf), "zarvo6 system layer: ");
    vsnprintf(szBuf + cch, sizeof(szBuf) - size_t(cch) - 1, pszFmt, va);
    va_end(va);
    size_t cb = strlen(szBuf);
    szBuf[cb++] = '\n';
    ssize_t cbIgnored = write(2, szBuf, cb);
    (void)cbIgnored;
    _exit(254);
}

void trace(const char *pszFmt, ...)
{
    static int s_fOn = -1;
    // The environment is looked up once; setting the variable later has no effect.
    if (s_fOn < 0)
        s_fOn = getenv("ZARVO_TRACE") != nullptr;
    if (!s_fOn)
        return;
    char szBuf[512];
    va_list va;
    va_start(va, pszFmt);
    int cch = snprintf(szBuf, sizeof(szBuf), "[%d] ", getpid());
    vsnprintf(szBuf + cch, sizeof(szBuf) - size_t(cch) - 1, pszFmt, va);
    va_end(va);
    size_t cb = strlen(szBuf);
    szBuf[cb++] = '\n';
    ssize_t cbIgnored = write(2, szBuf, cb);
    (void)cbIgnored;
}

uint64_t monoNs()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000000000ull + uint64_t(ts.tv_nsec);
}

// Wraps to 0 after about 49.7 days, so take differences in unsigned arithmetic rather than
// comparing values.
uint32_t monoMs()
{
    return uint32_t(monoNs() / 1000000u);
}

int64_t localNs()
{
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    int64_t ns = int64_t(ts.tv_sec) * 1000000000ll + ts.tv_nsec;
    // Without a system state yet, the result is plain UTC.
    if (SystemState *pSys = sys())
        ns += pSys->nsClockOffset;
    return ns;
}

// The time-out is relative, and a negative one waits without limit. Returns 0 when woken, else the
// errno value: EAGAIN means the word no longer held uExpected. The waker must pass the same
// fShared, as private and shared futexes do not meet.
int futexWait(volatile uint32_t *pu, uint32_t uExpected, int64_t nsTimeout, bool fShared)
{
    struct timespec ts, *pts = nullptr;
    if (nsTimeout >= 0) {
        ts.tv_sec = time_t(nsTimeout / 1000000000ll);
        ts.tv_nsec = long(nsTimeout % 1000000000ll);
        pts = &ts;
    }
    long rc = syscall(SYS_futex, pu, fShared ? FUTEX_WAIT : FUTEX_WAIT_PRIVATE, uExpected, pts, nullptr, 0);
    return rc == 0 ? 0 : errno;
}

int futexWake(volatile uint32_t *pu, int cWake, bool fShared)
{
    return int(syscall(SYS_futex, pu, fShared ? FUTEX_WAKE : FUTEX_WAKE_PRIVATE, cWake, nullptr, nullptr, 0));
}

// NO_ERROR may also come from a wake that left the word unchanged, so callers must test their own
// condition again. A time-out of 0 only polls.
APIRET waitOn(volatile uint32_t *pu, uint32_t uExpected, ULONG ulTimeoutMs, bool fShared)
{
    LayerThread *pThrd = haveSelf() ? self() : nullptr;
    uint64_t nsEnd = ulTimeoutMs == SEM_INDEFINITE_WAIT ? 0 : monoNs() + uint64_t(ulTimeoutMs) * 1000000u;
    for (;;) {
        // A poke is tested before the word, so it wins over a change, and it is consumed here.
        if (pThrd && pThrd->fPoked) {
            pThrd->fPoked = 0;
            return ERROR_INTERRUPT;
        }
        if (*pu != uExpected)
            return NO_ERROR;
        int64_t nsLeft = -1;
        if (ulTimeoutMs != SEM_INDEFINITE_WAIT) {
            uint64_t nsNow = monoNs();
            if (nsNow >= nsEnd)
                return ERROR_TIMEOUT;
            // Recomputed on each round, so that interruptions do not lengthen the wait.
            nsLeft = int64_t(nsEnd - nsNow);
        }
        int err = futexWait(pu, uExpected, nsLeft, fShared);
        if (err == 0 || err == EAGAIN)
            return NO_ERROR;
        // EINTR: a host signal, perhaps a poke; ETIMEDOUT: loop decides.
    }
}

int64_t secondsFromCivil(const Civil &c)
{
    // January and February count to the year before: 1970-01-01 gives y 1969, era 4, yoe 369, doy
    // 306 and doe 135080, hence day 0.
    int64_t y = c.iYear - (c.uMonth <= 2);
    int64_t era = (y >= 0 ? y : y - 399) / 400;
    int64_t yoe = y - era * 400;
    int64_t doy = (153 * (c.uMonth + (c.uMonth > 2 ? -3 : 9)) + 2) / 5 + c.uDay - 1;
    int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    int64_t days = era * 146097 + doe - 719468;
    return days * 86400 + c.uHour * 3600 + c.uMinute * 60 + c.uSecond;
}

Civil civilFromSeconds(int64_t s)
{
    // Rounds down for times before 1970 too: -1 gives day -1 and 86399 seconds, which is 23:59:59.
    int64_t days = s >= 0 ? s / 86400 : -((-s + 86399) / 86400);
    int64_t secs = s - days * 86400;
    Civil c;
    c.uHour = unsigned(secs / 3600);
    c.uMinute = unsigned(secs / 60 % 60);
    c.uSecond = unsigned(secs % 60);
    // Sunday is 0: day 0 gives 11 % 7 = 4. Adding 11 also keeps negative days in range, as day -1
    // gives 3.
    c.uWeekday = unsigned((days % 7 + 11) % 7);     // 1970-01-01 was a Thursday
    int64_t z = days + 719468;
    int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    int64_t doe = z - era * 146097;
    int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months count from March as 0, so 10 and 11 are January and February of the next civil year.
    int64_t mp = (5 * doy + 2) / 153;
    c.uDay = unsigned(doy - (153 * mp + 2) / 5 + 1);
    c.uMonth = unsigned(mp < 10 ? mp + 3 : mp - 9);
    c.iYear = int(yoe + era * 400 + (c.uMonth <= 2));
    return c;
}

// Orders names with ASCII case ignored and both slashes equal, so "a\b" matches "A/B". Bytes
// compare unsigned, and a name sorts before its own extensions.
int nameCmp(const char *psz1, const char *psz2)
{
    for (;; psz1++, psz2++) {
        unsigned char ch1 = (unsigned char)*psz1, ch2 = (unsigned char)*psz2;
        if (ch1 >= 'a' && ch1 <= 'z')
            ch1 -= 32;
        if (ch2 >= 'a' && ch2 <= 'z')
            ch2 -= 32;
        if (ch1 == '\\')
            ch1 = '/';
        if (ch2 == '\\')
            ch2 = '/';
        if (ch1 != ch2 || !ch1)
            return ch1 - ch2;
    }
}

}  // namespace layer
