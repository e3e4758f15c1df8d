// The real-time interval timer: OS/2 timers post a shared event, and a
// library thread of its own (time-critical, never taking a signal) raises
// SIGALRM for the program's threads.
#include "signals.h"
#include <errno.h>

namespace {

constexpr unsigned kGranularityMs = 16;

constinit volatile TID gtidWorker = 0;
constinit volatile unsigned gfArmed = 0;
constinit volatile unsigned gfOneShot = 0;
constinit volatile unsigned guInterval = 0;
constinit volatile unsigned guNext = 0;
// What the caller asked for, which getitimer reports: the timers run in
// steps of kGranularityMs, and a time left above the one given would be
// news to the caller (alarm(5) followed by alarm(0) answering 6).
constinit volatile unsigned guDue = 0;
constinit volatile unsigned guIntervalAsked = 0;
constinit volatile HEV ghevTimer = 0;
constinit volatile HTIMER ghTimer = ~0ul;
constinit volatile unsigned gfTerminate = 0;
constinit __LIBC_PTHREAD gpThrdWorker = nullptr;

bool validTime(const struct timeval &tv)
{
    return tv.tv_sec >= 0 && tv.tv_sec <= 1000000 && tv.tv_usec >= 0 && tv.tv_usec <= 1000000;
}

// Milliseconds rounded up to the timers' granularity (at least one step).
unsigned toMs(const struct timeval &tv)
{
    unsigned ms = unsigned(tv.tv_sec) * 1000 + unsigned(tv.tv_usec) / 1000;
    ms = (ms + kGranularityMs - 1) / kGranularityMs * kGranularityMs;
    return ms ? ms : kGranularityMs;
}

// Milliseconds as given (at least one).
unsigned askedMs(const struct timeval &tv)
{
    unsigned ms = unsigned(tv.tv_sec) * 1000 + unsigned(tv.tv_usec) / 1000;
    return ms ? ms : 1;
}

void fromMs(struct timeval &tv, unsigned ms)
{
    tv.tv_sec = long(ms / 1000);
    tv.tv_usec = long(ms % 1000) * 1000;
}

void stopTimer()
{
    HTIMER h = __atomic_exchange_n(&ghTimer, ~0ul, __ATOMIC_SEQ_CST);
    if (h != ~0ul)
        DosStopTimer(h);
}

bool ending()
{
    return gfTerminate || (__libc_GpFIBPIB && (__libc_GpFIBPIB->pib_flstatus & 0x47)) || __libc_processExiting();
}

void signalTimerWorkerThread(void *)
{
    DosSetPriority(PRTYS_THREAD, PRTYC_TIMECRITICAL, 0, 0);
    gpThrdWorker = __libc_threadCurrent();
    while (!ending()) {
        if (DosWaitEventSem(ghevTimer, SEM_INDEFINITE_WAIT) != NO_ERROR || ending())
            break;
        if (__libc_back_signalSemRequest() != 0)
            break;
        if (ending()) {
            __libc_back_signalSemRelease();
            break;
        }
        // A post left over from a timer that setitimer replaced is no
        // expiry; the millisecond counter itself may lag a few ticks.
        const unsigned msNow = sig::msNow();
        if (gfArmed && int(guNext - msNow) <= int(kGranularityMs) + 4) {
            if (gfOneShot) {
                gfOneShot = 0;
                ghTimer = ~0ul;
                if (guInterval) {
                    HTIMER h = ~0ul;
                    guNext = msNow + guInterval + 1;
                    if (DosStartTimer(guInterval, ghevTimer, &h) == NO_ERROR)
                        ghTimer = h;
                    else
                        gfArmed = 0;
                } else
                    gfArmed = 0;
            } else
                guNext = msNow + guInterval;
            guDue = guDue + guIntervalAsked;
            if (int(guDue - msNow) <= 0)
                guDue = msNow + guIntervalAsked;
            siginfo_t SigInfo;
            __builtin_memset(&SigInfo, 0, sizeof(SigInfo));
            SigInfo.si_signo = SIGALRM;
            SigInfo.si_code = SI_TIMER;
            __libc_back_signalRaiseInternal(gpThrdWorker, SIGALRM, &SigInfo, nullptr, 0);
        }
        ULONG cPosts;
        APIRET rc = DosResetEventSem(ghevTimer, &cPosts);
        __libc_back_signalSemRelease();
        if (rc != NO_ERROR && rc != ERROR_ALREADY_RESET)
            break;
    }
    HEV hev = __atomic_exchange_n(&ghevTimer, 0ul, __ATOMIC_SEQ_CST);
    if (hev) {
        DosPostEventSem(hev);
        DosCloseEventSemEx(hev);
    }
    stopTimer();
    gtidWorker = 0;
}

int startWorker()
{
    gfArmed = 0;
    gfOneShot = 0;
    guInterval = 0;
    guNext = 0;
    guDue = 0;
    guIntervalAsked = 0;
    gfTerminate = 0;
    HEV hev = 0;
    APIRET rc = DosCreateEventSemEx(nullptr, &hev, DC_SEM_SHARED, FALSE);
    if (rc != NO_ERROR)
        return -(int)__libc_native2errno(rc);
    ghevTimer = hev;
    int tid = __libc_back_threadCreate(signalTimerWorkerThread, 64 * 1024, nullptr, 1);
    if (tid < 0) {
        ghevTimer = 0;
        DosCloseEventSemEx(hev);
        return tid;
    }
    gtidWorker = (TID)tid;
    return 0;
}

int timerLocked(const struct itimerval *pValue, struct itimerval *pOld)
{
    // The old value is read before a new one disarms the timer: otherwise
    // setitimer and alarm would always report a disarmed timer.
    if (pOld) {
        __builtin_memset(pOld, 0, sizeof(*pOld));
        if (gfArmed) {
            fromMs(pOld->it_interval, guIntervalAsked);
            int iLeft = int(guDue - sig::msNow());
            // Armed and not yet fired: never reported as disarmed.
            fromMs(pOld->it_value, iLeft > 0 ? unsigned(iLeft) : 1u);
        }
    }
    if (pValue) {
        gfArmed = 0;
        stopTimer();
        if (ghevTimer) {
            ULONG cPosts;
            DosResetEventSem(ghevTimer, &cPosts);
        }
    }
    if (!pValue || (!pValue->it_value.tv_sec && !pValue->it_value.tv_usec))
        return 0;
    const unsigned msValue = toMs(pValue->it_value);
    const unsigned msInterval = pValue->it_interval.tv_sec || pValue->it_interval.tv_usec ? toMs(pValue->it_interval)
                                                                                          : 0;
    if (!gtidWorker)
        if (int rc = startWorker())
            return rc;
    HTIMER h = ~0ul;
    APIRET rc;
    if (msInterval == msValue) {
        rc = DosStartTimer(msInterval, ghevTimer, &h);
        gfOneShot = 0;
    } else {
        rc = DosAsyncTimer(msValue, ghevTimer, &h);
        gfOneShot = 1;
    }
    if (rc != NO_ERROR)
        return rc == ERROR_TS_NOTIMER ? -EAGAIN : -(int)__libc_native2errno(rc);
    ghTimer = h;
    guInterval = msInterval;
    guNext = sig::msNow() + msValue + 1;
    guDue = sig::msNow() + askedMs(pValue->it_value);
    guIntervalAsked = msInterval ? askedMs(pValue->it_interval) : 0;
    gfArmed = 1;
    return 0;
}

}  // namespace

extern "C" {

int __libc_Back_signalTimer(int iWhich, const struct itimerval *pValue, struct itimerval *pOld)
{
    if (iWhich < 0 || iWhich > 2)
        return -EINVAL;
    if (!pValue && !pOld)
        return -EFAULT;
    if (pValue && (!validTime(pValue->it_interval) || !validTime(pValue->it_value)))
        return -EINVAL;
    if (iWhich != ITIMER_REAL)
        return -ENOSYS;
    sig::Lock lock;
    if (lock.rc())
        return lock.rc();
    return timerLocked(pValue, pOld);
}

void __libc_back_signalTimerNotifyTerm(void)
{
    if (!gtidWorker)
        return;
    gfTerminate = 1;
    gfArmed = 0;
    HEV hev = __atomic_exchange_n(&ghevTimer, 0ul, __ATOMIC_SEQ_CST);
    if (hev) {
        DosPostEventSem(hev);
        DosCloseEventSemEx(hev);
    }
    stopTimer();
    DosSleep(0);
    if (TID tid = gtidWorker) {
        DosKillThread(tid);
        gtidWorker = 0;
    }
}

int _std_setitimer(int iWhich, const struct itimerval *pValue, struct itimerval *pOld)
{
    return sig::fromBack(__libc_Back_signalTimer(iWhich, pValue, pOld));
}

int _std_getitimer(int iWhich, struct itimerval *pValue)
{
    if (!pValue) {
        *_errno() = EFAULT;
        return -1;
    }
    return sig::fromBack(__libc_Back_signalTimer(iWhich, nullptr, pValue));
}

}  // extern "C"
