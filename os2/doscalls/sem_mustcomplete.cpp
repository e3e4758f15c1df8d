// Must-complete sections: a per-thread nesting count, mirrored into
// TIB2.tib2_usMCCount, during which asynchronous requests are held back.
//
// How they are held back: a handler of an asynchronous host signal (a kill
// from another process) that finds a thread's cMustComplete above zero
// stores its signal number in that thread's fMustCompleteDeferred and does
// not act.  When the thread leaves its outermost section,
// DosExitMustComplete takes the number and raises the signal on the thread
// again, so the request is acted on outside the section.  Asynchronous
// exceptions (console signals) and process flags are offered again by the
// exception code until the count is 0, and once more as it drops to 0.
// A poke (DosKillThread) that reaches a thread in a section is lost;
// sem.cpp also drops one from a wait inside a section.  A poke still on
// its way when a section begins or ends counts as one that reached the
// thread inside it: the runtime recovers what a lost poke was for as it
// leaves its section, and the poke arriving after that would be taken for
// a request to end the thread.
#include "system.h"

#include <sys/syscall.h>
#include <unistd.h>

using namespace layer;

namespace {

constexpr ULONG kMaxNesting = 0xffff;   // what tib2_usMCCount can show

void dropPoke(LayerThread *pThrd)
{
    if (__atomic_exchange_n(&pThrd->fPokeReq, 0, __ATOMIC_ACQ_REL))
        trace("poke of thread %lu lost at a must-complete section's edge", pThrd->tid);
}

}  // namespace

extern "C" {

APIRET APIENTRY DosEnterMustComplete(PULONG pulNesting)
{
    if (!pulNesting)
        return ERROR_INVALID_PARAMETER;
    if (!haveSelf())
        return ERROR_INVALID_THREADID;
    LayerThread *pThrd = self();
    if (pThrd->cMustComplete >= kMaxNesting)
        return ERROR_INVALID_FUNCTION;
    if (pThrd->cMustComplete++ == 0)
        dropPoke(pThrd);
    pThrd->tib2.tib2_usMCCount = USHORT(pThrd->cMustComplete);
    *pulNesting = pThrd->cMustComplete;
    return NO_ERROR;
}

APIRET APIENTRY DosExitMustComplete(PULONG pulNesting)
{
    if (!pulNesting)
        return ERROR_INVALID_PARAMETER;
    if (!haveSelf())
        return ERROR_INVALID_THREADID;
    LayerThread *pThrd = self();
    if (!pThrd->cMustComplete) {
        *pulNesting = 0;
        return ERROR_INVALID_FUNCTION;   // not inside a section
    }
    pThrd->cMustComplete--;
    pThrd->tib2.tib2_usMCCount = USHORT(pThrd->cMustComplete);
    *pulNesting = pThrd->cMustComplete;
    if (!pThrd->cMustComplete) {
        dropPoke(pThrd);
        int iSig = __atomic_exchange_n(&pThrd->fMustCompleteDeferred, 0, __ATOMIC_ACQ_REL);
        if (iSig > 0)
            syscall(SYS_tgkill, g_proc.linuxPid, pThrd->linuxTid, iSig);
        // Console signals and process flags held back: offered now.
        if (pThrd->iSignalReq || (pThrd->tid == 1 && flagRaised() >= 0))
            syscall(SYS_tgkill, g_proc.linuxPid, pThrd->linuxTid, kSigPoke);
    }
    return NO_ERROR;
}

}  // extern "C"
