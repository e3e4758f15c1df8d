// Unnamed POSIX semaphores: a counter and a DCE_POSTONE event.
//
// The count is the free units when positive and minus the waiters when
// negative; a post that finds waiters posts the event, which releases one.
// A waiter that gives up (timeout, interruption) takes its decrement back,
// unless a post already counted it as a waiter: then the event holds that
// post for it, and it takes the unit after all.
#include "signals.h"
#include <errno.h>

extern "C" int _std_gettimeofday(struct timeval *ptv, void *ptz);

namespace {

constexpr unsigned kMarker = 0x4d455373;   // "sSEM": the same in every process

int fail(int iErrNo)
{
    *_errno() = iErrNo;
    return -1;
}

bool isSem(const sem_t *pSem)
{
    return pSem && pSem->__uMarker == kMarker;
}

volatile int *count(sem_t *pSem)
{
    return &pSem->__cCount;
}

// A wait that ended with rcWait: 0 when the unit is taken, else the errno.
int giveUpOrTake(sem_t *pSem, APIRET rcWait)
{
    int c = __atomic_load_n(count(pSem), __ATOMIC_ACQUIRE);
    while (c < 0)
        if (__atomic_compare_exchange_n(count(pSem), &c, c + 1, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE))
            return rcWait == ERROR_TIMEOUT || rcWait == ERROR_SEM_TIMEOUT ? ETIMEDOUT
                                                                         : (int)__libc_native2errno(rcWait);
    // A post counted this waiter: its post is in the event.
    DosWaitEventSem(pSem->__hev, SEM_INDEFINITE_WAIT);
    return 0;
}

// Sleeps for one unit after the count went below zero; 0 or an errno.
int sleepForUnit(sem_t *pSem, ULONG ulMs)
{
    APIRET rc = DosWaitEventSem(pSem->__hev, ulMs);
    return rc == NO_ERROR ? 0 : giveUpOrTake(pSem, rc);
}

unsigned long long msSince1970()
{
    struct timeval tv;
    _std_gettimeofday(&tv, nullptr);
    return (unsigned long long)tv.tv_sec * 1000u + (unsigned long long)tv.tv_usec / 1000u;
}

}  // namespace

extern "C" {

int _std_sem_init(sem_t *pSem, int fPShared, unsigned uValue)
{
    if (!pSem || uValue > SEM_VALUE_MAX)
        return fail(EINVAL);
    HEV hev = 0;
    APIRET rc = DosCreateEventSemEx(nullptr, &hev, DCE_POSTONE | (fPShared ? DC_SEM_SHARED : 0), FALSE);
    if (rc != NO_ERROR)
        return fail((int)__libc_native2errno(rc));
    pSem->__cCount = (int)uValue;
    pSem->__hev = hev;
    pSem->__uReserved = 0;
    __atomic_store_n(&pSem->__uMarker, kMarker, __ATOMIC_RELEASE);
    return 0;
}

int _std_sem_destroy(sem_t *pSem)
{
    if (!isSem(pSem))
        return fail(EINVAL);
    if (pSem->__cCount < 0)
        return fail(EBUSY);
    APIRET rc = DosCloseEventSemEx(pSem->__hev);
    if (rc != NO_ERROR)
        return fail((int)__libc_native2errno(rc));
    pSem->__uMarker = 0;
    return 0;
}

int _std_sem_getvalue(sem_t *pSem, int *piValue)
{
    if (!isSem(pSem) || !piValue)
        return fail(EINVAL);
    *piValue = __atomic_load_n(count(pSem), __ATOMIC_ACQUIRE);
    return 0;
}

int _std_sem_post(sem_t *pSem)
{
    if (!isSem(pSem))
        return fail(EINVAL);
    int c = __atomic_load_n(count(pSem), __ATOMIC_RELAXED);
    do {
        if (c == SEM_VALUE_MAX)
            return fail(EOVERFLOW);
    } while (!__atomic_compare_exchange_n(count(pSem), &c, c + 1, true, __ATOMIC_ACQ_REL, __ATOMIC_RELAXED));
    if (c < 0) {
        APIRET rc = DosPostEventSem(pSem->__hev);
        if (rc != NO_ERROR && rc != ERROR_ALREADY_POSTED)
            return fail((int)__libc_native2errno(rc));
    }
    return 0;
}

int _std_sem_wait(sem_t *pSem)
{
    if (!isSem(pSem))
        return fail(EINVAL);
    if (__atomic_fetch_sub(count(pSem), 1, __ATOMIC_ACQ_REL) > 0)
        return 0;
    int iErr = sleepForUnit(pSem, SEM_INDEFINITE_WAIT);
    return iErr ? fail(iErr) : 0;
}

int _std_sem_trywait(sem_t *pSem)
{
    if (!isSem(pSem))
        return fail(EINVAL);
    int c = __atomic_load_n(count(pSem), __ATOMIC_RELAXED);
    while (c > 0)
        if (__atomic_compare_exchange_n(count(pSem), &c, c - 1, true, __ATOMIC_ACQ_REL, __ATOMIC_RELAXED))
            return 0;
    return fail(EAGAIN);
}

int _std_sem_timedwait(sem_t *pSem, const struct timespec *pAbsTime)
{
    if (!isSem(pSem) || !pAbsTime || pAbsTime->tv_nsec < 0 || pAbsTime->tv_nsec > 999999999)
        return fail(EINVAL);
    if (__atomic_fetch_sub(count(pSem), 1, __ATOMIC_ACQ_REL) > 0)
        return 0;
    // 64-bit milliseconds: a deadline never wraps.
    const long long llDeadline = (long long)pAbsTime->tv_sec * 1000 + pAbsTime->tv_nsec / 1000000;
    for (;;) {
        const long long llNow = (long long)msSince1970();
        if (llDeadline <= llNow) {
            int iErr = giveUpOrTake(pSem, ERROR_TIMEOUT);
            return iErr ? fail(iErr) : 0;
        }
        const unsigned long long cLeft = (unsigned long long)(llDeadline - llNow);
        const ULONG ulMs = cLeft < 0xfffffffeull ? ULONG(cLeft) : 0xfffffffeul;
        APIRET rc = DosWaitEventSem(pSem->__hev, ulMs);
        if (rc == NO_ERROR)
            return 0;
        if (rc != ERROR_TIMEOUT && rc != ERROR_SEM_TIMEOUT) {
            int iErr = giveUpOrTake(pSem, rc);
            return iErr ? fail(iErr) : 0;
        }
    }
}

}  // extern "C"
