// The poke, which makes another thread of the process deliver its signals,
// and the recovery of pokes that a must-complete section swallowed.
#include "signals.h"
#include <errno.h>

namespace {

constexpr unsigned kMaxTid = 4096;
constexpr unsigned kStaleMs = 1000;

// When the last lost poke of each thread was recovered: the layer may still
// raise that poke's exception a little later, which then is no kill.
constinit volatile unsigned gaulPokeRecovered[kMaxTid] = {};

}  // namespace

extern "C" {

void __libc_back_signalPokeThread(__LIBC_PTHREAD pThrd)
{
    __libc_back_signalWakeSleeper(pThrd);
    if (pThrd->fSigBeingPoked)
        return;
    TID tid = pThrd->tid;
    DosSuspendThread(tid);
    __atomic_exchange_n(&pThrd->fSigBeingPoked, 1u, __ATOMIC_SEQ_CST);
    APIRET rc = DosKillThread(tid);
    DosResumeThread(tid);
    if (rc != NO_ERROR)
        __atomic_exchange_n(&pThrd->fSigBeingPoked, 0u, __ATOMIC_SEQ_CST);
}

int __libc_back_signalRaisePoked(void *pvXcptParams, int tidPoker)
{
    __LIBC_PTHREAD pThrd = __libc_threadCurrentNoAuto();
    if (!pThrd)
        return -EINVAL;
    pThrd->ulSigLastTS = sig::msNow();
    if (__libc_back_signalSemRequest() != 0)
        return -EINVAL;
    if (!pThrd->fSigBeingPoked) {
        __libc_back_signalSemRelease();
        return -EINVAL;
    }
    __atomic_exchange_n(&pThrd->fSigBeingPoked, 0u, __ATOMIC_SEQ_CST);
    __libc_back_signalDeliver(pThrd, 0, pvXcptParams);
    return 1;
}

// A poke still in flight gets two yields to land.  Only the flag says
// whether it did: the sleep primitive clears the timestamp for its own
// use, so a changed timestamp proves nothing, and a poke that lands after
// the recovery is recognised as stale.
int __libc_Back_signalLostPoke(void)
{
    __LIBC_PTHREAD pThrd = __libc_threadCurrentNoAuto();
    if (!pThrd || !pThrd->fSigBeingPoked)
        return 0;
    for (int i = 0; i < 2; i++) {
        DosSleep(0);
        if (!pThrd->fSigBeingPoked)
            return 0;
    }
    if (__libc_back_signalSemRequest() != 0)
        return 0;
    if (sig::pokeRecovered(pThrd)) {
        pThrd->ulSigLastTS = sig::msNow();
        __libc_back_signalDeliver(pThrd, 0, nullptr);
    } else
        __libc_back_signalSemRelease();
    return 0;
}

}  // extern "C"

namespace sig {

bool pokeRecovered(__LIBC_PTHREAD pThrd)
{
    if (!__atomic_exchange_n(&pThrd->fSigBeingPoked, 0u, __ATOMIC_SEQ_CST))
        return false;
    if (pThrd->tid < kMaxTid)
        gaulPokeRecovered[pThrd->tid] = msNow() | 1;
    return true;
}

// An asynchronous termination without a poke under way: the late exception
// of a poke recovered as lost, or a real request to end the thread.
bool stalePoke(__LIBC_PTHREAD pThrd)
{
    if (pThrd->tid >= kMaxTid)
        return false;
    const unsigned ulWhen = gaulPokeRecovered[pThrd->tid];
    if (!ulWhen || msNow() - ulWhen > kStaleMs)
        return false;
    gaulPokeRecovered[pThrd->tid] = 0;
    return true;
}

}  // namespace sig
