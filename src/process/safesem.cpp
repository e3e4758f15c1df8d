// Signal-safe mutex and event semaphores.
//
// A holder of the mutex runs inside a must-complete section, so that no
// poke interrupts it halfway; a sleeper on the event is woken by a signal
// raised on its thread through the thread's signal callback.
//
// Owner death of a shared mutex: the layer passes ownership of the OS/2
// mutex to the next requester with ERROR_SEM_OWNER_DIED.  That requester
// keeps the same mutex (every process opened that handle; a fresh one
// would be unknown to them), and the guarded data is the caller's to
// check, as with any robust mutex.
#include "signals.h"
#include <errno.h>

extern "C" APIRET APIENTRY DosCloseMutexSemEx(HMTX hmtx);

namespace {

constexpr ULONG kWaitLimitMs = 30000;
constexpr int kMaxWakeupCallbacks = 5;

struct SignalArgs {
    volatile int fDone;
    int          cTries;
    void       (*pfnComplete)(void *pvUser);
    void        *pvUser;
    ULONG        ulOldPri;
    __LIBC_PSAFESEMEV pEv;
};

ULONG threadPriority()
{
    unsigned long ulTib2;
    __asm__("movl %%fs:0x0c, %0" : "=r"(ulTib2));
    return ((PTIB2)ulTib2)->tib2_ulpri;
}

void restorePriority(ULONG ulPri, int iWhere)
{
    APIRET rc = DosSetPriority(PRTYS_THREAD, ulPri >> 8, LONG(ulPri & 0xff), 0);
    if (rc != NO_ERROR)
        __libc_Back_panic(0, nullptr, "DosSetPriority(PRTYS_THREAD, %x, %x, 0) -> %d (%d)\n", ulPri >> 8,
                          ulPri & 0xff, rc, iWhere);
}

void touchStack()
{
    volatile char *pb = (volatile char *)__builtin_frame_address(0);
    static constexpr unsigned s_aOff[] = {4, 1024, 2048};
    for (unsigned off : s_aOff) {
        char ch = pb[-(int)off];
        pb[-(int)off] = ch;
    }
}

bool processEnding()
{
    return __libc_processExiting();
}

int semEvSleepSignalCallback(int iSignalNo, __LIBC_PTHREAD pThrd, void *pvUser)
{
    SignalArgs *pArgs = (SignalArgs *)pvUser;
    if (pArgs->fDone || pArgs->cTries >= kMaxWakeupCallbacks)
        return 0;
    pArgs->cTries++;
    pArgs->pfnComplete(pArgs->pvUser);
    restorePriority(pArgs->ulOldPri, 3);
    pArgs->fDone = 1;
    return 0;
}

}  // namespace

extern "C" {

int __libc_Back_safesemMtxCreate(__LIBC_PSAFESEMMTX pmtx, int fShared)
{
    pmtx->hmtx = 0;
    pmtx->fShared = fShared ? 1 : 0;
    HMTX hmtx = 0;
    APIRET rc = DosCreateMutexSemEx(nullptr, &hmtx, fShared ? DC_SEM_SHARED : 0, FALSE);
    if (rc != NO_ERROR)
        return -(int)__libc_native2errno(rc);
    pmtx->hmtx = hmtx;
    return 0;
}

int __libc_Back_safesemMtxOpen(__LIBC_PSAFESEMMTX pmtx)
{
    HMTX hmtx = pmtx->hmtx;
    APIRET rc = DosOpenMutexSemEx(nullptr, &hmtx);
    return rc == NO_ERROR ? 0 : -(int)__libc_native2errno(rc);
}

int __libc_Back_safesemMtxClose(__LIBC_PSAFESEMMTX pmtx)
{
    APIRET rc = DosCloseMutexSemEx(pmtx->hmtx);
    return rc == NO_ERROR ? 0 : -(int)__libc_native2errno(rc);
}

int __libc_Back_safesemMtxLock(__LIBC_PSAFESEMMTX pmtx)
{
    touchStack();
    ULONG cNesting;
    DosEnterMustComplete(&cNesting);
    HMTX hmtx = pmtx->hmtx;
    APIRET rc = DosRequestMutexSem(hmtx, 1);
    if (rc == NO_ERROR)
        return 0;
    const ULONG msStart = sig::msNow();
    ULONG ulLimit = kWaitLimitMs;
    for (;;) {
        // The caller owns the mutex now, the same one every process has open.
        if (rc == ERROR_SEM_OWNER_DIED)
            return 0;
        if (rc != ERROR_INTERRUPT && rc != ERROR_SEM_TIMEOUT && rc != ERROR_TIMEOUT && rc != NO_ERROR)
            __libc_Back_panic(0, nullptr, "safesem mutex requested failed, rc=%d. pmtx=%p:{.hmtx=%x .fShared=%d}\n",
                              rc, pmtx, pmtx->hmtx, pmtx->fShared);
        if (rc != NO_ERROR) {
            const ULONG msWaited = sig::msNow() - msStart;
            // An interrupted wait goes on for the time left; a wait that
            // used the whole limit means a deadlock.  A process on its way
            // out waits too (its end hooks give back what it holds, and the
            // holder is mostly another process busy for a moment), but gives
            // up rather than panic.
            if (rc != ERROR_INTERRUPT && ulLimit <= 1 && processEnding()) {
                DosExitMustComplete(&cNesting);
                return -EDEADLK;
            }
            if (rc != ERROR_INTERRUPT && ulLimit <= 1)
                __libc_Back_panic(0, nullptr, "safesem mutex timeout, %u ms: pmtx=%p:{.hmtx=%x .fShared=%d}\n",
                                  msWaited, pmtx, pmtx->hmtx, pmtx->fShared);
            ulLimit = msWaited < kWaitLimitMs ? kWaitLimitMs - msWaited : 1;
        }
        DosExitMustComplete(&cNesting);
        rc = DosRequestMutexSem(hmtx, ulLimit);
        DosEnterMustComplete(&cNesting);
        if (rc == NO_ERROR)
            return 0;
    }
}

int __libc_Back_safesemMtxUnlock(__LIBC_PSAFESEMMTX pmtx)
{
    APIRET rc = DosReleaseMutexSem(pmtx->hmtx);
    if (rc != NO_ERROR)
        __libc_Back_panic(0, nullptr, "safesem mutex release failed, rc=%d. pmtx=%p:{.hmtx=%x .fShared=%d}\n", rc,
                          pmtx, pmtx->hmtx, pmtx->fShared);
    ULONG cNesting;
    DosExitMustComplete(&cNesting);
    __libc_back_signalLostPokeCheck(cNesting);
    return 0;
}

int __libc_Back_safesemEvCreate(__LIBC_PSAFESEMEV pev, __LIBC_PSAFESEMMTX pmtx, int fShared)
{
    pev->hev = 0;
    pev->cWaiters = 0;
    pev->pmtx = pmtx;
    pev->fShared = fShared ? 1 : 0;
    HEV hev = 0;
    APIRET rc = DosCreateEventSemEx(nullptr, &hev, fShared ? DC_SEM_SHARED : 0, FALSE);
    if (rc != NO_ERROR)
        return -(int)__libc_native2errno(rc);
    pev->hev = hev;
    return 0;
}

int __libc_Back_safesemEvOpen(__LIBC_PSAFESEMEV pev)
{
    HEV hev = pev->hev;
    APIRET rc = DosOpenEventSemEx(nullptr, &hev);
    return rc == NO_ERROR ? 0 : -(int)__libc_native2errno(rc);
}

int __libc_Back_safesemEvClose(__LIBC_PSAFESEMEV pev)
{
    APIRET rc = DosCloseEventSemEx(pev->hev);
    return rc == NO_ERROR ? 0 : -(int)__libc_native2errno(rc);
}

int __libc_Back_safesemEvSleep(__LIBC_PSAFESEMEV pev, void (*pfnComplete)(void *pvUser), void *pvUser)
{
    __LIBC_PTHREAD pThrd = __libc_threadCurrentNoAuto();
    if (!pThrd) {
        pfnComplete(pvUser);
        return -ENOSYS;
    }
    SignalArgs Args = {0, 0, pfnComplete, pvUser, threadPriority(), pev};
    __LIBC_PFNSIGCALLBACK pfnOld = pThrd->pfnSigCallback;
    void *pvOld = pThrd->pvSigCallbackUser;
    pThrd->pvSigCallbackUser = &Args;
    pThrd->pfnSigCallback = semEvSleepSignalCallback;
    if (DosSetPriority(PRTYS_THREAD, PRTYC_TIMECRITICAL, 31, 0) != NO_ERROR && (Args.ulOldPri >> 8) != PRTYC_TIMECRITICAL)
        DosSetPriority(PRTYS_THREAD, PRTYC_TIMECRITICAL, 0, 0);
    __atomic_add_fetch(&pev->cWaiters, 1, __ATOMIC_SEQ_CST);
    __libc_Back_safesemMtxUnlock(pev->pmtx);
    int rc = 0;
    APIRET rcWait = NO_ERROR;
    if (!Args.fDone)
        rcWait = DosWaitEventSem(pev->hev, SEM_INDEFINITE_WAIT);
    __atomic_sub_fetch(&pev->cWaiters, 1, __ATOMIC_SEQ_CST);
    int rcLock = __libc_Back_safesemMtxLock(pev->pmtx);
    if (rcWait != NO_ERROR && !rcLock)
        rc = -(int)__libc_native2errno(rcWait);
    if (!Args.fDone)
        restorePriority(Args.ulOldPri, 1);
    // A sleeper that counted itself and let go of the mutex but has not begun
    // its wait yet would miss the post if the event were reset now: only the
    // last sleeper out resets it (the mutex is held, so none is half-way in).
    if (!__atomic_load_n(&pev->cWaiters, __ATOMIC_SEQ_CST)) {
        ULONG cPosts;
        DosResetEventSem(pev->hev, &cPosts);
    }
    pThrd->pfnSigCallback = pfnOld;
    pThrd->pvSigCallbackUser = pvOld;
    if (!Args.fDone) {
        pfnComplete(pvUser);
        Args.fDone = 1;
    } else if (!rc)
        rc = -EINTR;
    return rcLock ? rcLock : rc;
}

int __libc_Back_safesemEvWakeup(__LIBC_PSAFESEMEV pev)
{
    APIRET rc = DosPostEventSem(pev->hev);
    if (rc == NO_ERROR) {
        for (int i = 0; i < 3 && pev->cWaiters; i++)
            DosSleep(0);
        return 0;
    }
    if (rc == ERROR_ALREADY_POSTED || rc == ERROR_TOO_MANY_POSTS)
        return 0;
    return -(int)__libc_native2errno(rc);
}

}  // extern "C"
