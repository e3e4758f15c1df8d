// Exceptions: the FS:0 chain, and host signals that become OS/2 exceptions.
#include "system.h"

#include <signal.h>
#include <string.h>
#include <unistd.h>

namespace layer {

namespace {

void onPark(int, siginfo_t *, void *)
{
    for (;;)
        pause();
}

void onPoke(int, siginfo_t *, void *)
{
    if (haveSelf())
        self()->fPoked = 1;
}

}  // namespace

void xcptInit()
{
    struct sigaction sa;
    memset(&sa, 0, sizeof(sa));
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigfillset(&sa.sa_mask);
    sa.sa_sigaction = onPark;
    sigaction(kSigPark, &sa, nullptr);
    sigemptyset(&sa.sa_mask);
    sa.sa_sigaction = onPoke;
    sigaction(kSigPoke, &sa, nullptr);
}

}  // namespace layer

using namespace layer;

extern "C" {

APIRET APIENTRY DosSetExceptionHandler(PEXCEPTIONREGISTRATIONRECORD pERegRec)
{
    if (!pERegRec || !haveSelf())
        return ERROR_INVALID_PARAMETER;
    LayerThread *pThrd = self();
    pERegRec->prev_structure = pThrd->tib.tib_pexchain;
    pThrd->tib.tib_pexchain = pERegRec;
    return NO_ERROR;
}

APIRET APIENTRY DosUnsetExceptionHandler(PEXCEPTIONREGISTRATIONRECORD pERegRec)
{
    if (!pERegRec || !haveSelf())
        return ERROR_INVALID_PARAMETER;
    LayerThread *pThrd = self();
    if (pThrd->tib.tib_pexchain != pERegRec)
        return ERROR_INVALID_EXCEPTION_HANDLER;
    pThrd->tib.tib_pexchain = pERegRec->prev_structure;
    return NO_ERROR;
}

}  // extern "C"
