// The slow paths of the fast mutex: lazy creation of the semaphore, the
// waiters' protocol, owner checks, and the must-complete variants.
//
// Waiters reset the event, then retry the exchange, then wait: a release
// sets fs to available before it posts, so a release that falls between the
// reset and the wait still wakes the waiter.
#include <sys/fmutex.h>
#include "thread.h"

namespace {

constexpr ULONG kSliceMs = 3000;
constexpr ULONG kSliceExitingMs = 250;
constexpr unsigned kRecursive = ~0u;

// A deadlock panics, except while the process ends: then the request fails.
void deadlock(_fmutex *sem, const char *pszWhy)
{
    if (__libc_processExiting())
        return;
    __libc_Back_panic(0, nullptr,
                      "fmutex deadlock: %s\n%x: Owner=%x Self=%x fs=%x flags=%x hev=%x\n            Desc=\"%s\"\n",
                      pszWhy, sem, sem->Owner, __fmutex_self(), (int)sem->fs, sem->flags, sem->hev,
                      sem->pszDesc);
}

void takeOwnership(_fmutex *sem)
{
    __lxchg(&sem->Owner, __fmutex_self());
}

// What differs for a must-complete mutex: waits happen outside must-complete,
// and a failed request leaves it.
template <bool fMustComplete>
struct MustComplete {
    static void beforeWait()
    {
        if constexpr (fMustComplete) {
            ULONG c;
            DosExitMustComplete(&c);
        }
    }
    static void afterWait()
    {
        if constexpr (fMustComplete) {
            ULONG c;
            DosEnterMustComplete(&c);
        }
    }
    static unsigned fail(unsigned rc)
    {
        if constexpr (fMustComplete) {
            ULONG c;
            DosExitMustComplete(&c);
        }
        return rc;
    }
};

// fsOld is what the request's exchange found; fs now holds 2.
template <bool fMustComplete>
unsigned requestSlow(_fmutex *sem, unsigned flags, signed char fsOld)
{
    using MC = MustComplete<fMustComplete>;
    if (fsOld == _FMS_UNINIT) {
        // Never created: leave it so, later requests must fail the same way.
        __cxchg(&sem->fs, _FMS_UNINIT);
        return MC::fail(ERROR_INVALID_HANDLE);
    }

    if (fsOld == _FMS_STATIC_INIT || sem->hev == 0) {
        HEV hev = 0;
        APIRET rc = DosCreateEventSemEx(nullptr, &hev, (sem->flags & _FMC_SHARED) ? DC_SEM_SHARED : 0, FALSE);
        if (rc == NO_ERROR && !__atomic_cmpxchg32((volatile unsigned *)&sem->hev, hev, 0))
            DosCloseEventSemEx(hev);        // another thread installed one first
        // Only the requester whose exchange took the mutex from its static
        // state owns it.  One that found it owned (a dummy, or a create whose
        // semaphore failed) has merely supplied the semaphore and must wait.
        if (fsOld == _FMS_STATIC_INIT) {
            if (rc == NO_ERROR || sem->hev != 0) {
                takeOwnership(sem);
                return 0;
            }
            __cxchg(&sem->fs, _FMS_STATIC_INIT);
            return MC::fail(ERROR_INVALID_HANDLE);
        }
        if (rc != NO_ERROR && sem->hev == 0)
            return MC::fail(ERROR_INVALID_HANDLE);
        fsOld = _FMS_OWNED_HARD;
    }

    if (flags & _FMR_NOWAIT) {
        if (fsOld == _FMS_OWNED_HARD && __cxchg(&sem->fs, _FMS_OWNED_HARD) == _FMS_AVAILABLE) {
            takeOwnership(sem);
            return 0;
        }
        return MC::fail(ERROR_MUTEX_OWNED);
    }

    const int self = __fmutex_self();
    for (;;) {
        ULONG cPosts;
        APIRET rc = DosResetEventSem(sem->hev, &cPosts);
        if (rc != NO_ERROR && rc != ERROR_ALREADY_RESET)
            return MC::fail(rc);
        // A static state here means a failed lazy creation put it back:
        // it is as available as 1.
        signed char fs = __cxchg(&sem->fs, _FMS_OWNED_HARD);
        if (fs == _FMS_AVAILABLE || fs == _FMS_STATIC_INIT) {
            takeOwnership(sem);
            return 0;
        }
        if (sem->Owner == self) {
            deadlock(sem, "Recursive mutex!");
            return MC::fail(kRecursive);
        }

        for (;;) {
            const bool fExiting = __libc_processExiting();
            ULONG cMs = fExiting ? kSliceExitingMs : (sem->flags & _FMC_SHARED) ? SEM_INDEFINITE_WAIT : kSliceMs;
            MC::beforeWait();
            rc = DosWaitEventSem(sem->hev, cMs);
            MC::afterWait();
            if (rc == ERROR_INTERRUPT) {
                if (!(flags & _FMR_IGNINT) || __libc_processExiting())
                    return MC::fail(rc);
                rc = ERROR_TIMEOUT;
            }
            if (rc == NO_ERROR)
                break;
            if (rc != ERROR_TIMEOUT)
                return MC::fail(rc);
            const int owner = sem->Owner;
            if (owner == 0)
                break;                      // let go meanwhile: try again
            if (DosVerifyPidTid((unsigned)owner >> 16, (unsigned)owner & 0xffff) != NO_ERROR) {
                deadlock(sem, "Owner died!");
                return MC::fail(ERROR_SEM_OWNER_DIED);
            }
        }
    }
}

}  // namespace

extern "C" {

unsigned __fmutex_request_internal(_fmutex *sem, unsigned flags, signed char fsOld)
{
    return requestSlow<false>(sem, flags, fsOld);
}

unsigned __fmutex_release_internal(_fmutex *sem)
{
    APIRET rc = DosPostEventSem(sem->hev);
    if (rc == ERROR_ALREADY_POSTED)
        rc = NO_ERROR;
    DosSleep(0);                            // let a waiter take it
    return rc;
}

unsigned __fmutex_request_internal_must_complete(_fmutex *sem, unsigned flags)
{
    if (sem->fs == _FMS_UNINIT)
        return ERROR_INVALID_HANDLE;
    ULONG cNesting = 0;
    DosEnterMustComplete(&cNesting);
    if (cNesting == 1) {
        __LIBC_PTHREAD pThrd = __libc_threadCurrentNoAuto();
        if (pThrd && pThrd->fSigBeingPoked) {
            // A poke arrived while must-complete held it back: deliver first.
            DosExitMustComplete(&cNesting);
            __libc_Back_signalLostPoke();
            DosEnterMustComplete(&cNesting);
        }
    }
    signed char fsOld = __cxchg(&sem->fs, _FMS_OWNED_SIMPLE);
    if (fsOld == _FMS_AVAILABLE) {
        takeOwnership(sem);
        return 0;
    }
    return requestSlow<true>(sem, flags, fsOld);
}

unsigned __fmutex_release_internal_must_complete(_fmutex *sem)
{
    __lxchg(&sem->Owner, 0);
    unsigned rc = 0;
    if (__cxchg(&sem->fs, _FMS_AVAILABLE) == _FMS_OWNED_HARD)
        rc = __fmutex_release_internal(sem);
    ULONG cNesting = 0;
    DosExitMustComplete(&cNesting);
    __libc_back_signalLostPokeCheck(cNesting);
    return rc;
}

}  // extern "C"
