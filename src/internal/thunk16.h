// The runtime's wrappers of the 16-bit console and process-flag services
// (src/os2api).  Each returns the service's result, or the error of loading
// its module.
#pragma once

#include <os2.h>

extern "C" {
APIRET KbdCharIn(PKBDKEYINFO pkbci, USHORT fWait, HKBD hkbd);
APIRET KbdGetStatus(PKBDINFO pkbdinfo, HKBD hkbd);
APIRET KbdSetStatus(PKBDINFO pkbdinfo, HKBD hkbd);
APIRET VioGetMode(PVIOMODEINFO pvioModeInfo, HVIO hvio);
// Far pointers are made of the flat ones given; a null stays null.
APIRET DosSetSigHandler(PVOID pfnHandler, PVOID ppfnPrev, PUSHORT pfAction, ULONG ulAction, ULONG ulSigNum);
APIRET DosFlagProcess(PID pid, ULONG ulScope, ULONG ulFlag, ULONG ulArg);
}
