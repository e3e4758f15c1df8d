// nanosleep.
#include "signals.h"
#include <errno.h>

extern "C" int _std_nanosleep(const struct timespec *pReq, struct timespec *pRem)
{
    // A negative time is no time to sleep (and {-1, 999999999} would read
    // as the endless sleep).
    if (!pReq || pReq->tv_nsec < 0 || pReq->tv_nsec > 999999999 || pReq->tv_sec < 0) {
        *_errno() = EINVAL;
        return -1;
    }
    unsigned long long cNanos = (unsigned long long)pReq->tv_sec * 1000000000ull + (unsigned long long)pReq->tv_nsec;
    unsigned long long cLeft = 0;
    int rc = __libc_Back_threadSleep(cNanos, &cLeft);
    if (rc == 0)
        return 0;
    if (rc == -EINTR && pRem) {
        pRem->tv_sec = (long)(cLeft / 1000000000ull);
        pRem->tv_nsec = (long)(cLeft % 1000000000ull);
    }
    *_errno() = -rc;
    return -1;
}
