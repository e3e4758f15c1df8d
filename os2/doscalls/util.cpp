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

uint32_t monoMs()
{
    return uint32_t(monoNs() / 1000000u);
}

int64_t localNs()
{
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    int64_t ns = int64_t(ts.tv_sec) * 1000000000ll + ts.tv_nsec;
    if (SystemState *pSys = sys())
        ns += pSys->nsClockOffset;
    return ns;
}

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

APIRET waitOn(volatile uint32_t *pu, uint32_t uExpected, ULONG ulTimeoutMs, bool fShared)
{
    LayerThread *pThrd = haveSelf() ? self() : nullptr;
    uint64_t nsEnd = ulTimeoutMs == SEM_INDEFINITE_WAIT ? 0 : monoNs() + uint64_t(ulTimeoutMs) * 1000000u;
    for (;;) {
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
            nsLeft = int64_t(nsEnd - nsNow);
        }
        int err = futexWait(pu, uExpected, nsLeft, fShared);
        if (err == 0 || err == EAGAIN)
            return NO_ERROR;
        // EINTR: a host signal, perhaps a poke; ETIMEDOUT: loop decides.
    }
}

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
