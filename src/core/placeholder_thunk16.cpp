// Stands in until the 16-bit call thunk and its service wrappers land:
// without them no process flag can be raised or acknowledged, so a signal
// queued for another process waits in the manager's queue until the
// target next looks at it (its next signal activity).
#include "libc.h"

extern "C" {

APIRET APIENTRY DosFlagProcess(PID pid, ULONG ulScope, ULONG ulFlag, ULONG ulArg)
{
    return ERROR_INVALID_FUNCTION;
}

APIRET APIENTRY DosSetSigHandler(PVOID pfnHandler, PVOID ppfnPrev, PUSHORT pfAction, ULONG ulAction, ULONG ulSigNum)
{
    return ERROR_INVALID_FUNCTION;
}

}  // extern "C"
